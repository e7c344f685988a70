/*
 * Sets up a fresh world for an interface test, with an event system and one canvas that is the
 * default parent of whatever the test builds. Elements come from Rect, which Box reuses to add a
 * centred image. The touch helpers send pointer 0 through the global Input and run a frame after
 * each event, so press, moves and release arrive in separate frames. The screen state is global
 * too, so it is reset both before the canvas is made and after the test.
 */
#pragma once
// A canvas with an event system in a fresh world, and helpers to build elements and touch.
#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/RectTransform.h"

class UIFixture : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Engine::Screen::Reset();
        Engine::GameObject* es = m_world->CreateObject("EventSystem");
        m_events = es->AddComponent<Engine::EventSystem>();
        m_canvasObject = m_world->CreateObject("Canvas");
        m_canvasObject->AddComponent<Engine::RectTransform>();
        m_canvas = m_canvasObject->AddComponent<Engine::Canvas>();
    }
    void TearDown() override {
        Engine::Screen::Reset();
        WorldFixture::TearDown();
    }
    Engine::RectTransform* Rect(const char* name, Engine::Transform* parent, glm::vec2 aMin, glm::vec2 aMax,
                                glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
        Engine::GameObject* go = m_world->CreateObject(name, parent ? parent : m_canvasObject->transform());
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetAnchors(aMin, aMax);
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return rt;
    }
    Engine::UIImage* Box(const char* name, Engine::Transform* parent, glm::vec2 pos, glm::vec2 size) {
        auto* rt = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return rt->gameObject()->AddComponent<Engine::UIImage>();
    }
    // Screen pixel of a canvas point (canvas origin bottom-left).
    glm::vec2 Px(glm::vec2 canvasPoint) const { return canvasPoint * m_canvas->scaleFactor(); }
    void Tap(glm::vec2 screen) {
        Engine::Input::PointerDown(0, screen);
        Frames(1);
        Engine::Input::PointerUp(0, screen);
        Frames(1);
    }
    // Moves in equal steps and reaches the end point before releasing there. Fewer frames mean a
    // faster drag: 300 pixels in 6 frames is 50 per frame. The count must be at least 1 for any
    // move to be sent.
    void Drag(glm::vec2 from, glm::vec2 to, int frames) {
        Engine::Input::PointerDown(0, from);
        Frames(1);
        for (int i = 1; i <= frames; ++i) {
            Engine::Input::PointerMove(0, from + (to - from) * (float(i) / float(frames)));
            Frames(1);
        }
        Engine::Input::PointerUp(0, to);
        Frames(1);
    }
    Engine::EventSystem* m_events = nullptr;
    Engine::GameObject* m_canvasObject = nullptr;
    Engine::Canvas* m_canvas = nullptr;
};
