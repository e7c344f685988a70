// Selectable, Button and Toggle.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Toggle.h"

namespace Engine {

REGISTER_COMPONENT(Button)
REGISTER_COMPONENT(Toggle)

bool Selectable::IsInteractable() const {
    return m_interactable && isActiveAndEnabled() && CanvasGroup::EffectiveInteractable(gameObject());
}

void Selectable::Awake() {
    // A graphic assigned before Awake is kept; only an empty handle falls back to the one on the
    // same object.
    if (!m_targetGraphic) m_targetGraphic.Reset(gameObject()->GetComponent<Graphic>());
    m_restScale = transform()->localScale();
}

// Ends a press at once instead of easing it out, so the element does not come back squashed or
// hovered when it is enabled again. With m_pressScale at 1 the squash never touched the scale, so
// it is left alone.
void Selectable::OnDisable() {
    m_pressed = false;
    m_hovered = false;
    m_squash = 0.0f;
    if (m_pressScale != 1.0f) transform()->SetLocalScale(m_restScale);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    // The rest scale is sampled only when no squash is applied. Sampling during a release would
    // take the shrunken scale as the rest scale, and quick repeated presses would shrink the
    // element further each time.
    if (!m_pressed && m_squash == 0.0f) m_restScale = transform()->localScale();
    m_pressed = true;
}
void Selectable::OnPointerUp(PointerEventData&) { m_pressed = false; }

void Selectable::Update() {
    // Feedback runs on real time so buttons answer during pause.
    float dt = Time::unscaledDeltaTime;
    bool inter = IsInteractable();
    float target = (m_pressed && inter) ? 1.0f : 0.0f;
    float prev = m_squash;
    // Eases towards the target by a share of the remaining gap: at dt 0.016 k is 0.4, so a press
    // runs 0, 0.4, 0.64, 0.784. The cap at 1 stops a long frame from overshooting.
    float k = std::min(1.0f, dt * 25.0f);
    m_squash += (target - m_squash) * k;
    // Snapping makes the value land exactly on 0 or 1; the comparisons with 0.0f here and in
    // OnPointerDown depend on it.
    if (std::fabs(m_squash - target) < 0.01f) m_squash = target;
    // Comparing with prev also writes the scale on the frame the squash reaches 0, which puts the
    // exact rest scale back.
    if (m_pressScale != 1.0f && (m_squash != prev || m_squash > 0.0f)) {
        float s = 1.0f + (m_pressScale - 1.0f) * m_squash;
        transform()->SetLocalScale(m_restScale * s);
    } else if (m_squash == 0.0f && prev == 0.0f) {
        m_restScale = transform()->localScale(); // follow outside scale changes (bounces)
    }
    Graphic* g = m_targetGraphic.Get();
    if (!g) return;
    glm::vec4 rest = m_hovered ? m_highlightedColor : m_normalColor;
    glm::vec4 tint = !inter ? m_disabledColor : glm::mix(rest, m_pressedColor, m_squash);
    glm::vec4 cur = g->color();
    // Someone else recoloured the graphic: that is the new untinted colour.
    if (!m_baseColorRead || glm::vec3(cur) != glm::vec3(m_lastApplied)) {
        // Only red, green and blue are compared, so a fade of the alpha alone does not count as a
        // new colour. Resetting the last tint to 1 marks the current alpha as untinted for the
        // division below.
        m_baseColor = cur;
        m_baseColorRead = true;
        m_lastTint = glm::vec4(1.0f);
    }
    if (tint == m_lastTint) return;
    glm::vec4 c = m_baseColor * tint;
    // Alpha is rescaled from its current value so that a fade made elsewhere survives: 0.5 under a
    // tint going from 1 to 0.75 becomes 0.375, and returns to 0.5 afterwards. The floor avoids
    // dividing by zero.
    c.a = cur.a * (tint.a / std::max(m_lastTint.a, 0.001f));
    g->SetColor(c);
    m_lastApplied = c;
    m_lastTint = tint;
}

const Engine::FieldTable& Selectable::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("interactable", &Selectable::m_interactable),
        Engine::Field("normalColor", &Selectable::m_normalColor),
        Engine::Field("disabledColor", &Selectable::m_disabledColor),
        Engine::Field("pressScale", &Selectable::m_pressScale),
        Engine::Field("navigable", &Selectable::m_navigable),
        Engine::Field("defaultFocus", &Selectable::m_defaultFocus),
    };
    return table;
}

void Selectable::Deserialize(const Fields& f) {
    // A button tinted by its normal colour keeps that colour when hovered or pressed (a little
    // lighter, a little darker) unless its own hover or press colours are given: the default
    // factors alone would turn a green button white under the mouse.
    const glm::vec4 normal = m_normalColor;
    if (f.Has("normalColor")) {
        // Alpha is carried over unchanged. A green of (0.2, 0.8, 0.3) gives about (0.16, 0.66,
        // 0.25) pressed and (0.22, 0.9, 0.34) highlighted.
        m_pressedColor = glm::vec4(glm::vec3(normal) * 0.82f, normal.a);
        m_highlightedColor = glm::vec4(glm::min(glm::vec3(normal) * 1.12f, glm::vec3(1.0f)), normal.a);
    }
    // Read after the derived shades so that colours given explicitly win over them.
    f.Get("pressedColor", m_pressedColor);
    f.Get("highlightedColor", m_highlightedColor);
}

void Button::OnPointerClick(PointerEventData&) { Click(); }

bool Button::Click() {
    // The result tells the caller whether onClick was invoked.
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Toggle::Awake() {
    Selectable::Awake();
    if (Transform* t = transform()->FindDeep("Checkmark")) m_checkmark.Reset(t->gameObject()->GetComponent<Graphic>());
    Refresh();
}

void Toggle::SetIsOn(bool on, bool notify) {
    // Setting the current value again neither refreshes nor notifies, so a listener that writes
    // the same value back does not loop. On a change the checkmark is updated before listeners
    // run.
    if (m_isOn == on) return;
    m_isOn = on;
    Refresh();
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::Refresh() {
    if (Graphic* g = m_checkmark.Get()) g->gameObject()->SetActive(m_isOn);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!m_isOn);
}

const Engine::FieldTable& Toggle::FieldList() {
    static const Engine::FieldTable table = Selectable::FieldList().With({
        Engine::Field("isOn", &Toggle::m_isOn),
    });
    return table;
}

} // namespace Engine
