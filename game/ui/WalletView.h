#pragma once
// The header over the menu screens: coin and energy counters, back, settings and leaderboard
// buttons, and the notification dots, switched on each state change.
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class Text;
class GameObject;
}
class CoinCounter;
class EnergyCounter;

class WalletView : public Engine::ComponentT<WalletView, UIView> {
public:
    static constexpr const char* c_TypeName = "WalletView";

    // What the header asks of progression (ranks and personal bests fill these in): whether a
    // new personal best waits on the leaderboard, and whether an unlocked reward waits.
    static inline std::function<std::string()> s_getLastPB;
    static inline std::function<bool()> s_hasRewardToClaim;
    // Where the header's button sounds go ("select").
    static inline std::function<void(const std::string&)> s_playSound;

    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnStateChanged(const std::string& state);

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
    Engine::Subscription m_stateSub;
};
