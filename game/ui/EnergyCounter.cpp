/*
 * Shows the energy total and the countdown to the next point, which are refreshed by separate
 * paths. The total is event driven: earning, spending and wallet changes each lead to Repaint,
 * which reads it afresh. The countdown is polled in Update. Show must run first, since it fetches
 * the progression manager both paths read.
 */
#include "game/ui/EnergyCounter.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/ShopView.h"

REGISTER_COMPONENT(EnergyCounter)

void EnergyCounter::BindNodes() {
    m_energyLabel.Reset(RequireChild<Engine::Text>("Label"));
    m_timerTransform.Reset(RequireChild<Engine::GameObject>("Chrono"));
    m_timerLabel.Reset(RequireChild<Engine::Text>("Chrono/Label"));
}

void EnergyCounter::Awake() {
    if (auto* b = gameObject()->GetComponent<Engine::Button>())
        m_clickSub = b->onClick.Subscribe([this] { ShopView::OpenFromWallet(Ctx()); });
}

void EnergyCounter::OnDestroy() {
    m_subs.Clear();
    m_clickSub.Reset();
    m_pm.Reset(nullptr);
}

std::string EnergyCounter::FormatChrono(int seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    // Minutes run past 59 rather than turning into hours: 3600 seconds read "60:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
    return buf;
}

bool EnergyCounter::ChronoShown() const { return m_timerTransform && m_timerTransform->activeSelf(); }

void EnergyCounter::Repaint() {
    ProgressionManager* pm = m_pm.Get();
    m_currentEnergy = pm ? pm->GetEnergy() : 0;
    if (Engine::Text* t = m_energyLabel.Get()) t->SetText("<sprite name=\"bolt\"> " + std::to_string(m_currentEnergy));
}

void EnergyCounter::Show() {
    m_pm.Reset(Ctx().progression.Get());
    // Forgets the last second shown, so the Update that ends Show sets the clock even if the count
    // has not moved since; at 0 that hides it.
    m_lastTimerValue = -1;
    Repaint();
    m_subs.Clear();
    if (ProgressionManager* pm = m_pm.Get()) {
        m_subs.Add(pm->OnEnergyEarned.Subscribe([this] { Repaint(); }));
        m_subs.Add(pm->OnEnergySpent.Subscribe([this] { Repaint(); }));
    }
    // Energy written straight into the wallet (a road reward, the console) shows too.
    if (InventoryManager* inv = Ctx().wallet.Get())
        m_subs.Add(inv->OnCurrencyChanged.Subscribe([this](const std::string& id, int) {
            // The value passed along is ignored: Repaint asks the progression manager, so the
            // total comes from one source whichever event fired.
            if (id == "energy") Repaint();
        }));
    Update();
}

void EnergyCounter::Hide() { m_subs.Clear(); }

void EnergyCounter::Update() {
    ProgressionManager* pm = m_pm.Get();
    const int s = pm ? pm->GetSecondsLeftForNextEnergy() : 0;
    // Frames come far more often than seconds change, so the clock's text and visibility are
    // touched only when the count differs.
    if (s == m_lastTimerValue) return;
    m_lastTimerValue = s;
    if (Engine::GameObject* chrono = m_timerTransform.Get()) chrono->SetActive(s > 0);
    if (s > 0)
        if (Engine::Text* t = m_timerLabel.Get()) t->SetText(FormatChrono(s));
}
