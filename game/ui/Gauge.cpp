/*
 * Drives a progress bar that keeps two values, the one shown and the one it heads for. SetValue
 * moves the target, Update closes part of the gap at each call, and Repaint writes the shown value
 * to the fill image.
 */
#include "game/ui/Gauge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"

namespace Veko::UI {

REGISTER_COMPONENT(Gauge)

const Engine::FieldTable& Gauge::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("easing", &Gauge::m_easing),
    };
    return table;
}

void Gauge::BindNodes() {
    m_background.Reset(RequireDescendant<Engine::UIImage>("frontGauge"));
    m_progress.Reset(RequireDescendant<Engine::UIImage>("contentGauge"));
    m_labelStart.Reset(RequireDescendant<Engine::Text>("startText"));
    m_labelGoal.Reset(RequireDescendant<Engine::Text>("goalText"));
}

void Gauge::Awake() { Repaint(); }

// Ratios outside 0 to 1 are clamped. Without instant, only the target changes and the bar moves in
// later updates.
void Gauge::SetValue(float ratio, bool instant) {
    m_destinationValue = std::clamp(ratio, 0.0f, 1.0f);
    if (instant) m_currentValue = m_destinationValue;
    Repaint();
}

void Gauge::Reset() {
    m_destinationValue = m_currentValue = 0.0f;
    Repaint();
}

void Gauge::Update() {
    if (m_currentValue == m_destinationValue) return;
    // With an easing of 0.15, a bar going from 0 to 1 shows 0.15, then 0.2775. The step is per
    // update, not per second.
    m_currentValue += (m_destinationValue - m_currentValue) * m_easing;
    // Easing alone only creeps closer; snapping lets the equality test above end the work.
    if (std::fabs(m_currentValue - m_destinationValue) < 1e-4f) m_currentValue = m_destinationValue;
    Repaint();
}

void Gauge::Repaint() {
    if (Engine::UIImage* p = m_progress.Get()) p->SetFillAmount(m_currentValue);
}

// Level 9 shows "09" and "10".
void Gauge::SetLevel(int level) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%02d", level);
    std::snprintf(b, sizeof b, "%02d", level + 1);
    if (Engine::Text* t = m_labelStart.Get()) t->SetText(a);
    if (Engine::Text* t = m_labelGoal.Get()) t->SetText(b);
}

void Gauge::SetColors(glm::vec4 background, glm::vec4 progress, glm::vec4 labels) {
    if (Engine::UIImage* i = m_background.Get()) i->SetColor(background);
    if (Engine::UIImage* i = m_progress.Get()) i->SetColor(progress);
    if (Engine::Text* t = m_labelStart.Get()) t->SetColor(labels);
    if (Engine::Text* t = m_labelGoal.Get()) t->SetColor(labels);
}

} // namespace Veko::UI
