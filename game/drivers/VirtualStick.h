#pragma once
// The floating on-screen joystick of a match: the base jumps to where the finger lands, the
// knob ("Stick") follows the finger up to m_maxAmplitude canvas units (inside the ring drawn
// around it, whatever the window's size), and every frame the
// deflection goes out as a value in the unit disc (x right, y up) to OnSpeedDirectionChange.
// The player's driver reads it there (or through Value()).
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace Engine {
class CanvasGroup;
}

namespace Veko::Inputs {

class VirtualStick : public Engine::ComponentT<VirtualStick> {
public:
    static constexpr const char* c_TypeName = "VirtualStick";

    // The deflection, every frame while there are subscribers.
    static inline Engine::Event<glm::vec2> OnSpeedDirectionChange;
    // The last deflection sent.
    static glm::vec2 Value() { return s_value; }

    float m_maxAmplitude = 30.0f; // canvas units (reference-canvas pixels)
    // A touch that starts above this fraction of the screen height (from the bottom) does not
    // take the stick: the top of a match screen keeps its buttons. 1: anywhere.
    float m_touchZoneTop = 1.0f;

    void BindNodes() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static const Engine::FieldTable& FieldList();

    // Puts the base back where it rested before the first touch.
    void Reset();
    void FadeStick(bool enabled);
    bool IsMaxed() const { return m_isMaxed; }
    glm::vec2 KnobOffset() const; // pixels

private:
    // The stick's tap (touch-down and reaching the rim) on the scene's haptics.
    void Pulse();
    void Broadcast(glm::vec2 v);
    Engine::Transform* m_stick = nullptr;
    Engine::Handle<Engine::CanvasGroup> m_canvasGroup;
    std::optional<glm::vec3> m_startPosition;
    bool m_isMaxed = false;
    bool m_held = false; // the current touch took the stick
    static inline glm::vec2 s_value{0.0f};
};

} // namespace Veko::Inputs

using Veko::Inputs::VirtualStick;
