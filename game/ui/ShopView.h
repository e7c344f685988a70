#pragma once
// The shop: coins for watching a rewarded video. The video's reward is logged and shown on
// the reward screen, which credits the coins. The game has no store billing, so this is the
// shop's only offer. The wallet header's counters open it.
#include <any>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class ScrollRect;
class RectTransform;
} // namespace Engine
class ShopCellRewarded;

class ShopView : public Engine::ComponentT<ShopView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "ShopView";

    void BindNodes() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnRewardReceived();

    // The state the back navigation returns to ("": the previous state).
    void SetOrigin(const std::string& origin) { m_origin = origin; }
    const std::string& Origin() const { return m_origin; }
    // The coins one video pays (the remote value "rewarded_shop_coins").
    int RewardedCoins() const;
    // A tap on a wallet counter: to the shop with the "select" sound, unless already there.
    static void OpenFromWallet(const ScreenContext& ctx);

private:
    Engine::Handle<ShopCellRewarded> m_shopCellRewarded;
    Engine::Handle<Engine::ScrollRect> m_scrollRect;
    Engine::Handle<Engine::RectTransform> m_content;
    Engine::Subscription m_rewardSub;
};
