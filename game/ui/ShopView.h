#pragma once
// The shop: what a rewarded video pays. Three offers: the energy of one match, coins, and
// the video sticker while the player does not have it (the garage sends the player here for
// it). The video plays for the offer whose button was pressed; its reward is logged and shown
// (the reward screen for coins and energy, a message for the sticker, which is put on the
// car). The game has no store billing. The wallet header's counters open it.
#include <any>
#include <string>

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
    // An offer's button: plays a video for it ("coins", "energy" or "sticker").
    void Watch(const std::string& offer);
    const std::string& PendingOffer() const { return m_pending; }
    ShopCellRewarded* Cell(const std::string& offer) const;

    // The state the back navigation returns to ("": the previous state).
    void SetOrigin(const std::string& origin) { m_origin = origin; }
    const std::string& Origin() const { return m_origin; }
    // The coins one video pays (the remote value "rewarded_shop_coins").
    int RewardedCoins() const;
    // The energy one video pays: a match's cost.
    int RewardedEnergy() const;
    // A tap on a wallet counter: to the shop with the "select" sound, unless already there.
    static void OpenFromWallet(const ScreenContext& ctx);

private:
    void RefreshOffers();
    Engine::Handle<ShopCellRewarded> m_shopCellRewarded, m_energyCell, m_stickerCell;
    std::string m_pending = "coins"; // the offer the video playing is for
    Engine::Handle<Engine::ScrollRect> m_scrollRect;
    Engine::Handle<Engine::RectTransform> m_content;
    Engine::Subscription m_rewardSub;
};
