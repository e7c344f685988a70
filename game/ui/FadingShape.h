#pragma once
// The screen cover used between states: a black rectangle the size of the screen seen around
// a square hole ("Mask", an inverted mask; "Mask/Black" is the cover). The hole at size zero
// covers the screen; larger than the screen it shows the scene. Closing shrinks the hole
// while turning it (real time); opening grows it back while turning the other way (game time).
#include <functional>

#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"
#include "game/core/SingletonMB.h"

namespace Engine {
class RectTransform;
class Canvas;
} // namespace Engine

namespace Veko::UI {

class FadingShape : public Engine::ComponentT<FadingShape, SingletonMB<FadingShape>> {
public:
    static constexpr const char* c_TypeName = "FadingShape";

    float m_openTime = 0.5f;
    float m_closeTime = 0.5f;
    float m_rotationAngle = 270.0f;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void LateUpdate() override;

    // Covers the screen, then calls back. Nothing happens (no callback) when already covered.
    void Close(bool instant = false, std::function<void()> callback = nullptr);
    // Uncovers the screen, then calls back. Nothing happens when already uncovered.
    void Open(bool instant = false, std::function<void()> callback = nullptr);
    bool IsOpened() const { return m_opened; }
    // 0 fully open (the scene shows), 1 fully covered.
    float Coverage() const;
    bool IsClosed() const { return !m_opened && Coverage() >= 0.999f; }

private:
    void Size();
    float OpenSize() const;
    void KeepBlackUpright();

    Engine::Handle<Engine::RectTransform> m_rectBlack, m_mask;
    Engine::SequencePtr m_sequence;
    Engine::Handle<Engine::Canvas> m_canvas;
    bool m_opened = false;
    glm::vec2 m_lastSize{-1.0f};
};

} // namespace Veko::UI

using Veko::UI::FadingShape;
