#pragma once
// The reward screen, on top of the others: what a rank reached unlocked (an arena, a car, a
// weapon) or a gift of coins or energy, with its icon, name and one button. Rewards handed
// over together are shown one after the other. What a reward grants is applied by whoever
// claims it (the progression); this screen only shows it.
#include <deque>

#include "engine/core/Handle.h"
#include "game/progression/UnlockData.h"
#include "game/ui/UIView.h"

namespace Engine {
class Text;
class UIImage;
class Button;
class GameObject;
} // namespace Engine

class RewardView : public Engine::ComponentT<RewardView, UIView> {
public:
    static constexpr const char* c_TypeName = "RewardView";
    void BindNodes() override;
    void Initialize() override;

    // Shows the rewards one after the other (opens the view on top).
    void ShowUnlocks(const std::vector<UnlockContent>& rewards);
    void SetupUnlock(const UnlockContent& content);
    // A gift of coins or energy; credit adds it to the wallet first (false: the caller
    // already granted it).
    void SetupCoins(int value, bool credit);
    void SetupEnergy(int value, bool credit);
    // The button: the next reward, or closes the screen.
    void OnButton();
    const UnlockContent& Current() const { return m_current; }
    size_t Waiting() const { return m_queue.size(); }

    // Title and button texts of a reward, by its kind.
    static std::string TitleFor(const ScreenContext& ctx, const UnlockContent& c, std::string& button,
                                std::string& icon);

private:
    void Fill(const UnlockContent& c);
    // A gift (shop coins, refill energy) has no "rank up" banner.
    void ShowGift(const UnlockContent& c);
    Engine::Handle<Engine::GameObject> m_header;
    Engine::Handle<Engine::Text> m_title, m_subtitle, m_buttonText;
    Engine::Handle<Engine::UIImage> m_image;
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_sub;
    std::deque<UnlockContent> m_queue;
    UnlockContent m_current;
};
