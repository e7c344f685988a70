/*
 * Keeps two switches, two flags and the save store in step. Load goes from store to flags to
 * switches; OnChanged goes from switches to flags to store and then calls the reload callback.
 */
#include "game/ui/LeaderboardFilters.h"

#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/ToggleButtonLeaderboard.h"
#include "game/ui/UIView.h"

void LeaderboardFilters::Bind(ToggleButtonLeaderboard* region, ToggleButtonLeaderboard* period,
                              std::function<void()> reload, UIView* owner) {
    m_region.Reset(region);
    m_period.Reset(period);
    m_reload = std::move(reload);
    m_owner.Reset(owner);
    // Dropping the old subscriptions first keeps a second Bind from running OnChanged twice per
    // switch. The new ones capture this, so the object must not move while they live.
    m_subs.Clear();
    if (region) m_subs.Add(region->OnToggleChanged.Subscribe([this](bool) { OnChanged(); }));
    if (period) m_subs.Add(period->OnToggleChanged.Subscribe([this](bool) { OnChanged(); }));
}

const ScreenContext& LeaderboardFilters::Ctx() const {
    // Static because a reference is returned: it must stay valid when the owner is gone.
    static const ScreenContext none;
    UIView* owner = m_owner.Get();
    return owner ? owner->Ctx() : none;
}

void LeaderboardFilters::Load() {
    if (SaveManager* save = Ctx().save.Get()) {
        m_isMonthly = save->GetBool(ConstantKeys::PP_LeaderboardMonthly, false);
        m_isLocal = save->GetBool(ConstantKeys::PP_LeaderboardLocal, false);
    }
    if (auto* r = m_region.Get()) r->SetSelected(m_isLocal, false);
    if (auto* p = m_period.Get()) p->SetSelected(m_isMonthly, false);
}

std::string LeaderboardFilters::Country() const {
    ProgressionManager* pm = Ctx().progression.Get();
    return m_isLocal && pm ? pm->GetCountry() : std::string(c_World);
}

void LeaderboardFilters::OnChanged() {
    // The switch has already flipped here, so both are set back from the flags, silently, or this
    // method would be called again.
    if (m_locked) {
        if (auto* r = m_region.Get()) r->SetSelected(m_isLocal, false);
        if (auto* p = m_period.Get()) p->SetSelected(m_isMonthly, false);
        return;
    }
    if (auto* r = m_region.Get()) m_isLocal = r->Selected;
    if (auto* p = m_period.Get()) m_isMonthly = p->Selected;
    if (SaveManager* save = Ctx().save.Get()) {
        save->SetBool(ConstantKeys::PP_LeaderboardLocal, m_isLocal);
        save->SetBool(ConstantKeys::PP_LeaderboardMonthly, m_isMonthly);
    }
    // Runs last, so the callback already sees the new flags.
    if (m_reload) m_reload();
}
