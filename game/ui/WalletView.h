#pragma once
// The header over the menu screens: coin and energy counters, back, settings and leaderboard
// buttons, and the notification dots, switched for each state the flow shows.
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "game/core/GameState.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class Text;
class GameObject;
}
class CoinCounter;
class EnergyCounter;

// What the header shows of the player's progress: a new personal best waiting on the
// leaderboard, an unlocked reward waiting on the road. Without facts handed in, the header
// asks the progression manager.
class HeaderFacts {
public:
    virtual ~HeaderFacts() = default;
    virtual bool NewPersonalBest() const = 0;
    virtual bool RewardToClaim() const = 0;
};

class WalletView : public Engine::ComponentT<WalletView, UIView> {
public:
    static constexpr const char* c_TypeName = "WalletView";

    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    // The buttons and dots of a state (once the header is built).
    void ShowState(GameState state);
    void SetFacts(const HeaderFacts* facts) { m_facts = facts; }

    CoinCounter* Coins() const { return m_coinCounter.Get(); }
    EnergyCounter* Energy() const { return m_energyCounter.Get(); }
    Engine::GameObject* BackButton() const { return m_backButton.Get(); }
    Engine::GameObject* SettingsButton() const { return m_settingsButton.Get(); }
    Engine::GameObject* LeaderboardNotif() const { return m_leaderboardNotif.Get(); }
    Engine::GameObject* BackNotif() const { return m_backNotif.Get(); }

private:
    void Fade(Engine::GameObject* counter, bool show);
    void SetTargets(const std::string& leaderboardOrigin, const std::string& careerOrigin);
    Engine::Handle<CoinCounter> m_coinCounter;
    Engine::Handle<EnergyCounter> m_energyCounter;
    Engine::Handle<Engine::GameObject> m_backButton, m_settingsButton, m_leaderboardNotif, m_backNotif;
    Engine::Handle<Engine::Button> m_leaderboardButton;
    Engine::SubscriptionSet m_subs;
    bool m_ready = false;
    const HeaderFacts* m_facts = nullptr;
};
