/*
 * Runs a joystick whose base moves to the pressed point and whose deflection is broadcast every
 * frame. Update works in order: a press decides whether the touch belongs to the stick and places
 * the base, a release starts the fade-out, and then the knob either tracks the finger or returns
 * while zero is sent. Broadcast is the single exit for values, feeding s_value, StickInput and the
 * event. The decision in m_held lasts until the next press, so a touch that starts outside the
 * zone cannot take the stick by sliding into it.
 */
#include "game/drivers/VirtualStick.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "game/drivers/StickInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "game/audio/HapticManager.h"

namespace Veko::Inputs {

REGISTER_COMPONENT(VirtualStick)

const Engine::FieldTable& VirtualStick::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("maxAmplitude", &VirtualStick::m_maxAmplitude),
        Engine::Field("touchZoneTop", &VirtualStick::m_touchZoneTop),
    };
    return table;
}

void VirtualStick::BindNodes() { m_stick = RequireChild<Engine::Transform>("Stick"); }

void VirtualStick::Awake() {
    auto* g = gameObject()->GetComponent<Engine::CanvasGroup>();
    if (!g) g = gameObject()->AddComponent<Engine::CanvasGroup>();
    m_canvasGroup.Reset(g);
}

void VirtualStick::OnEnable() { FadeStick(true); }

void VirtualStick::OnDisable() {
    m_isMaxed = false;
    m_held = false;
    // Without this zero the last deflection would remain in s_value and StickInput after the stick
    // is disabled.
    Broadcast({0, 0});
}

void VirtualStick::Broadcast(glm::vec2 v) {
    s_value = v;
    // The player's driver polls the stick through StickInput.
    StickInput::SetTouch(v);
    if (OnSpeedDirectionChange.HandlerCount() > 0) OnSpeedDirectionChange.Invoke(v);
}

glm::vec2 VirtualStick::KnobOffset() const {
    if (!m_stick) return {0, 0};
    // Knob's local offset back in pixels.
    glm::vec3 w = m_stick->TransformPoint({0, 0, 0}) - transform()->TransformPoint({0, 0, 0});
    return {w.x, w.y};
}

void VirtualStick::Update() {
    glm::vec2 pointer = Engine::Input::mousePosition();
    float scale = transform()->lossyScale().x;
    if (scale <= 0) scale = 1.0f;
    if (Engine::Input::GetMouseButtonDown(0)) {
        const float h = static_cast<float>(Engine::Screen::height());
        // With a zone of 0.8 on a screen 1000 pixels high, a press at y = 800 is taken and one at
        // 801 is not. A height of zero accepts any press.
        m_held = m_touchZoneTop >= 1.0f || h <= 0.0f || pointer.y <= m_touchZoneTop * h;
    }
    if (Engine::Input::GetMouseButtonDown(0) && m_held) {
        m_isMaxed = false;
        // Saved on the first touch only; later the base already sits at an earlier touch, and
        // Reset would return it there.
        if (!m_startPosition) m_startPosition = transform()->position();
        transform()->SetPosition({pointer, transform()->position().z});
        Pulse();
        FadeStick(true);
    }
    if (Engine::Input::GetMouseButtonUp(0) && m_held) {
        m_isMaxed = false;
        FadeStick(false);
    }
    // The release frame is excluded, so it already sends zero.
    if (m_held && Engine::Input::GetMouseButton(0) && !Engine::Input::GetMouseButtonUp(0)) {
        // The travel is in canvas units, like the ring drawn around the knob: on a smaller
        // window the finger reaches full deflection as far inside the ring as on a large one.
        const float reach = std::max(m_maxAmplitude * scale, 1e-3f);
        glm::vec3 base = transform()->position();
        glm::vec2 offset = pointer - glm::vec2(base);
        float len = glm::length(offset);
        // With amplitude 30 and scale 2 the reach is 60 pixels: a finger 90 to the right is cut to
        // 60, the knob sits at local 30 and (1, 0) is broadcast.
        if (len > reach && len > 0) {
            offset *= reach / len;
            len = reach;
        }
        // The knob sits under the finger (local units are pixels / the canvas scale).
        if (m_stick) m_stick->SetLocalPosition({offset / scale, 0.0f});
        // The rim pulse fires at 99% of the reach and is armed again only below half, so a finger
        // trembling at the rim does not repeat it.
        if (m_isMaxed && len < 0.5f * reach) m_isMaxed = false;
        if (!m_isMaxed && len >= 0.99f * reach) {
            m_isMaxed = true;
            Pulse();
        }
        Broadcast(offset / reach);
    } else {
        // Springs back over a few frames; the driver sees (0, 0) at once.
        if (m_stick) m_stick->SetLocalPosition(m_stick->localPosition() * 0.75f);
        m_isMaxed = false;
        Broadcast({0, 0});
    }
}

void VirtualStick::Reset() {
    // Before the first touch nothing is saved and the base is already at rest.
    if (m_startPosition) transform()->SetPosition(*m_startPosition);
}

void VirtualStick::Pulse() {
    if (HapticManager* h = HapticManager::Instance()) h->HapticMediumImpact();
}

void VirtualStick::FadeStick(bool enabled) {
    Engine::CanvasGroup* g = m_canvasGroup.Get();
    if (!g) return;
    // Ends a fade still running, so a quick release and press does not leave two tweens pulling
    // the alpha in opposite directions.
    Engine::Tweens::Kill(g);
    Engine::UITweens::Fade(g, enabled ? 1.0f : 0.0f, 0.25f)->SetEase(Engine::Ease::OutQuad)->SetUpdate(true);
}

} // namespace Veko::Inputs
