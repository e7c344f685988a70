#pragma once
// Turns the first touch (the mouse on desktop) into taps, swipes and holds for menus and
// screens. Positions are screen pixels (origin bottom-left, z = 0). It never blocks the UI:
// screens subscribe while they are open.
#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

namespace Veko::Inputs {

enum class HoldType { ScreenPosition = 0, DeltaFromStart = 1, DeltaFromPrevious = 2, VirtualStick = 3 };

class InputManager : public Engine::ComponentT<InputManager, SingletonMB<InputManager>> {
public:
    static constexpr const char* c_TypeName = "InputManager";

    bool m_tapEnabled = true;
    float m_maxTapTime = 0.5f;      // seconds
    float m_maxTapDistance = 10.0f; // pixels
    bool m_swipeEnabled = true;
    bool m_swipeXEnabled = true;
    bool m_swipeYEnabled = true;
    float m_minSwipeAmplitude = 100.0f; // pixels
    float m_maxSwipeTime = 2.0f;        // seconds
    bool m_holdEnabled = false;
    HoldType m_holdType = HoldType::DeltaFromPrevious;
    float m_maxDistanceFromVirtualStick = 50.0f; // pixels

    Engine::Event<glm::vec3> OnInputTapDownEvent;
    Engine::Event<glm::vec3> OnInputHoldStartEvent;
    Engine::Event<glm::vec3> OnInputHoldMoveEvent;
    Engine::Event<glm::vec3> OnInputHoldStopEvent;
    Engine::Event<glm::vec2> OnInputSwipeEvent;
    Engine::Event<> OnInputSwipeLeft, OnInputSwipeRight, OnInputSwipeUp, OnInputSwipeDown;
    Engine::Event<glm::vec3> OnInputTapEvent;

    bool IsDown() const { return m_tapDown; }
    glm::vec3 VirtualStickCentre() const { return m_virtualStickPosition; }

    void Awake() override { RegisterSingleton(); }
    void Update() override;
    static const Engine::FieldTable& FieldList();

    // The recogniser's steps, public for tests of single phases.
    void Down(glm::vec3 p);
    void Hold(glm::vec3 p);
    void Up(glm::vec3 p);
    glm::vec3 HoldValue(glm::vec3 p);

private:
    void SwipeTest(glm::vec3 delta);
    void TapTest(glm::vec3 delta);

    glm::vec3 m_touchStartPosition{0.0f};
    glm::vec3 m_touchPreviousPosition{0.0f};
    glm::vec3 m_virtualStickPosition{0.0f};
    bool m_tapDown = false;
    float m_tapTime = 0.0f;
};

} // namespace Veko::Inputs

using Veko::Inputs::InputManager;
