/*
 * Shows progress from elapsed real time alone, not from any measure of loading work. Open stamps
 * the start and picks a tip, then Update derives the bar, label, ring and car from the time since
 * that stamp, so no animation state is carried between frames. CanClose answers from the same
 * stamp; Update does not close the view itself.
 */
#include "game/ui/LoadingView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/Text.h"

REGISTER_COMPONENT(LoadingView)

const Engine::FieldTable& LoadingView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("minDuration", &LoadingView::m_minDuration),
        Engine::Field("tips", &LoadingView::m_tips),
    });
    return table;
}

void LoadingView::BindNodes() {
    UIView::BindNodes();
    m_fill.Reset(RequireChild<Engine::UIImage>("SafeArea/Progress/Fill"));
    m_label.Reset(RequireChild<Engine::Text>("SafeArea/Progress/Label"));
    m_tip.Reset(RequireChild<Engine::Text>("SafeArea/Tip"));
    m_spinner.Reset(RequireChild<Engine::UIImage>("SafeArea/Emblem/Ring"));
    m_spinnerTransform = m_spinner->transform();
    m_car = RequireChild<Engine::Transform>("SafeArea/Emblem/Car");
}

void LoadingView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    m_openedAt = Engine::Time::realtimeSinceStartup;
    if (!m_tips.empty()) m_tipIndex = Engine::EffectRng::Range(0, int(m_tips.size()));
}

float LoadingView::Progress() const {
    // A zero or negative minimum counts as complete, which also keeps the division below from
    // dividing by zero.
    if (m_minDuration <= 0.0f) return 1.0f;
    return std::clamp(float((Engine::Time::realtimeSinceStartup - m_openedAt) / m_minDuration), 0.0f, 1.0f);
}

bool LoadingView::CanClose() const {
    // Without m_bOpened, a view not yet opened would measure from m_openedAt = 0 and could answer
    // true. The 1e-6 absorbs rounding in the subtraction.
    return m_bOpened && Engine::Time::realtimeSinceStartup - m_openedAt >= static_cast<double>(m_minDuration) - 1e-6;
}

void LoadingView::Update() {
    // Everything here runs on real time: loading never waits for the game clock.
    double t = Engine::Time::realtimeSinceStartup - m_openedAt;
    // Halfway through the minimum time p is 0.5, so shown is 1 - 0.25 = 0.75 and the label reads
    // 75%.
    float p = Progress();
    // Eased so the bar starts quick and settles into the end.
    float shown = 1.0f - (1.0f - p) * (1.0f - p);
    if (Engine::UIImage* fill = m_fill.Get()) fill->SetFillAmount(shown);
    if (Engine::Text* label = m_label.Get()) {
        // One dot at once, then one more every half second: 1, 2, 3, none, 1, ...
        int dots = (1 + int(t * 2.0)) % 4;
        // Dots and spaces add up to three characters, so the string keeps its length while the
        // dots cycle.
        std::string s = Engine::Localize("loading.label") + std::string(size_t(dots), '.') +
                        std::string(size_t(3 - dots), ' ');
        label->SetText(s + "  <color=#ffd23f>" + std::to_string(int(std::lround(shown * 100))) + "%</color>");
    }
    if (m_spinnerTransform) {
        m_spinnerTransform->SetLocalEulerAngles({0, 0, float(-std::fmod(t * 240.0, 360.0))});
        // The ring's fill swings between 0.10 and 0.60, so it neither vanishes nor closes.
        if (Engine::UIImage* ring = m_spinner.Get()) ring->SetFillAmount(0.35f + 0.25f * float(std::sin(t * 4.0)));
    }
    if (m_car) {
        // The car bobs as if idling on its suspension.
        float bob = float(std::sin(t * 9.0)) * 6.0f;
        glm::vec3 lp = m_car->localPosition();
        m_car->SetLocalPosition({lp.x, bob, lp.z});
        m_car->SetLocalEulerAngles({0, 0, float(std::sin(t * 4.5)) * 3.0f});
    }
    // The index stays -1 when the list was empty at Open; the modulo keeps it inside the list.
    if (Engine::Text* tip = m_tip.Get(); tip && m_tipIndex >= 0 && !m_tips.empty()) {
        // Each tip is a key of the string files.
        tip->SetText(Engine::Localize(m_tips[size_t(m_tipIndex) % m_tips.size()]));
    }
}
