#pragma once
// The two filters the career and the leaderboards share, kept in the save store: region
// (selected: the player's country, else the whole world) and period (selected: this month,
// else all time). While a request runs the filters are frozen: a switch that changes snaps
// back to the stored values and nothing is reloaded.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"

class ToggleButtonLeaderboard;
struct ScreenContext;
namespace Veko::UI {
class UIView;
}

class LeaderboardFilters {
public:
    // The country sent for the world board.
    static constexpr const char* c_World = "World";

    // reload runs after a change was stored (not while locked); owner is the view the filters
    // sit in (its context has the store and the player's country).
    void Bind(ToggleButtonLeaderboard* region, ToggleButtonLeaderboard* period, std::function<void()> reload,
              Veko::UI::UIView* owner);
    // Reads the stored filters and sets both switches without notification.
    void Load();
    bool IsLocal() const { return m_isLocal; }
    bool IsMonthly() const { return m_isMonthly; }
    // The player's country for the local region, "World" otherwise.
    std::string Country() const;

    // Set while a request runs.
    bool m_locked = false;

private:
    void OnChanged();
    const ScreenContext& Ctx() const;
    Engine::Handle<Veko::UI::UIView> m_owner;
    Engine::Handle<ToggleButtonLeaderboard> m_region, m_period;
    bool m_isLocal = false, m_isMonthly = false;
    std::function<void()> m_reload;
    Engine::SubscriptionSet m_subs;
};
