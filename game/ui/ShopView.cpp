/*
 * Lists the rewarded offers and pays the one whose video was watched. A cell's tap reaches Watch,
 * which notes the offer in m_pending and asks the ad manager for a video; the reward signal
 * carries no offer, so OnRewardReceived reads m_pending to know what to pay. That signal is
 * listened to only between Open and Close. The amounts on the cells and the amounts paid come from
 * the same methods, RewardedCoins and RewardedEnergy, so a change there reaches both.
 */
#include "game/ui/ShopView.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/ads/AdManager.h"
#include "game/analytics/Analytics.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/ContentText.h"
#include "game/ui/RewardView.h"
#include "game/ui/ShopCellRewarded.h"
#include "game/ui/SideViews.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(ShopView)

namespace QA = Quasar::Analytics;

namespace {
// The analytics origin of the sticker's video.
constexpr const char* c_StickerOrigin = "free_sticker";
} // namespace

void ShopView::BindNodes() {
    ScreenView::BindNodes();
    m_scrollRect.Reset(RequireChild<Engine::ScrollRect>("SafeArea/Scroll View"));
    m_content.Reset(RequireChild<Engine::RectTransform>("SafeArea/Scroll View/Viewport/Content"));
    m_shopCellRewarded.Reset(RequireChild<ShopCellRewarded>("SafeArea/Scroll View/Viewport/Content/ShopCellRewarded"));
    m_energyCell.Reset(RequireChild<ShopCellRewarded>("SafeArea/Scroll View/Viewport/Content/ShopCellEnergy"));
    m_stickerCell.Reset(RequireChild<ShopCellRewarded>("SafeArea/Scroll View/Viewport/Content/ShopCellSticker"));
}

// Any name other than "energy" and "sticker", a mistyped one included, gives the coins cell.
ShopCellRewarded* ShopView::Cell(const std::string& offer) const {
    if (offer == "energy") return m_energyCell.Get();
    if (offer == "sticker") return m_stickerCell.Get();
    return m_shopCellRewarded.Get();
}

// At least 1, so that the offer is never empty: a cost of 0 gives 1, a cost of 5 gives 5, and
// without an energy meter it is 1.
int ShopView::RewardedEnergy() const {
    EnergyMeter* energy = Ctx().Energy();
    return energy ? std::max(1, energy->EnergyArenaCost()) : 1;
}

void ShopView::RefreshOffers() {
    if (ShopCellRewarded* cell = m_shopCellRewarded.Get()) cell->SetValue(RewardedCoins());
    if (ShopCellRewarded* cell = m_energyCell.Get())
        cell->SetValueText("+" + std::to_string(RewardedEnergy()) + " <sprite name=\"bolt\">");
    // The sticker's offer shows while a video sticker is still to get.
    CarGarage* garage = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    // Empty when no video sticker is left or there is no garage; either way the cell is hidden.
    const std::string sticker = garage ? garage->NextVideoSticker() : "";
    if (ShopCellRewarded* cell = m_stickerCell.Get()) {
        cell->gameObject()->SetActive(!sticker.empty());
        if (!sticker.empty()) {
            cell->SetValueText(ContentText::Name(sticker));
            // An item the wallet does not know, or no wallet at all, leaves the cell's picture as
            // it is.
            if (InventoryItem* item = inv ? inv->GetItem(sticker) : nullptr) cell->SetIcon(item->Icon);
        }
    }
}

void ShopView::Watch(const std::string& offer) {
    // Noted before the video is asked for, so that the reward finds the right offer however soon
    // it comes.
    m_pending = offer;
    Engine::Log::Info("[ShopView] Video for : " + offer);
    // With no video ready the ad manager shows the apology and loads one for next time.
    if (AdManager* ads = Ctx().ads.Get()) ads->ShowRewarded();
    UISound::Play("select");
}

int ShopView::RewardedCoins() const {
    RemoteConfigManager* rc = Ctx().remoteConfig.Get();
    // The 250 applies only without a remote config manager; with one, its value is used as it
    // comes.
    return rc ? rc->GetIntValue(ConstantKeys::RC_RewardedShopCoins) : 250;
}

// Without a game manager the tap still sounds but changes no state.
void ShopView::OpenFromWallet(const ScreenContext& ctx) {
    GameManager* gm = ctx.flow.Get();
    if (gm && gm->CurrentState() == GameState::Shop) return;
    UISound::Play("select");
    if (gm) gm->FadeToState(GameState::Shop);
}

void ShopView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    // Back to the top (the content hangs from the viewport's top edge); the view is not laid
    // out yet when it opens, so the position is set rather than asked of the scroll rect.
    if (Engine::ScrollRect* s = m_scrollRect.Get()) s->StopMovement();
    if (Engine::RectTransform* c = m_content.Get()) c->SetAnchoredPosition({c->anchoredPosition().x, 0.0f});
    m_pending = "coins";
    RefreshOffers();
    // Dropped first, so that no subscription of an earlier opening survives when there is no ad
    // manager now.
    m_rewardSub.Reset();
    if (AdManager* ads = Ctx().ads.Get()) m_rewardSub = ads->OnRewardReceived.Subscribe([this] { OnRewardReceived(); });
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedOffered, "origin", Engine::Json(ConstantKeys::AD_FreeCoins));
}

void ShopView::Close() {
    ScreenView::Close();
    m_rewardSub.Reset();
}

void ShopView::OnRewardReceived() {
    // Copied before the reset: from here on, a further reward without a new Watch counts as coins.
    const std::string offer = m_pending;
    m_pending = "coins";
    UIManager* ui = Ctx().screens.Get();
    if (offer == "energy") {
        const int energy = RewardedEnergy();
        QA::Analytics::LogEvent(ConstantKeys::AN_RewardedWatched, "origin", Engine::Json(ConstantKeys::AD_ExtraEnergy));
        Engine::Log::Info("[ShopView] Free energy : " + std::to_string(energy));
        // One or the other, never both: the amount goes to the reward view, or straight to the
        // meter when there is no such view.
        if (RewardView* reward = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr)
            reward->SetupEnergy(energy, true);
        else if (EnergyMeter* meter = Ctx().Energy())
            meter->AddEnergy(energy);
        return;
    }
    if (offer == "sticker") {
        QA::Analytics::LogEvent(ConstantKeys::AN_RewardedWatched, "origin", Engine::Json(c_StickerOrigin));
        CarGarage* garage = Ctx().Garage();
        const std::string sticker = garage ? garage->GrantVideoSticker() : "";
        Engine::Log::Info("[ShopView] Video sticker : " + (sticker.empty() ? std::string("none left") : sticker));
        if (!sticker.empty()) {
            UISound::Play("spray", 0.6f);
            MessageView::Show(Ctx(), Engine::LocalizeFormat("shop.sticker.got", {ContentText::Name(sticker)}));
        }
        // Runs even when nothing was granted: the cell then moves on to the next sticker or
        // disappears.
        RefreshOffers();
        return;
    }
    // Coins are the fallback for every name that is not energy or sticker, in line with Cell.
    const int coins = RewardedCoins();
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedWatched, "origin", Engine::Json(ConstantKeys::AD_FreeCoins));
    Engine::Log::Info("[ShopView] Free coins : " + std::to_string(coins));
    if (RewardView* reward = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr)
        reward->SetupCoins(coins, true);
    else if (InventoryManager* inv = Ctx().wallet.Get())
        inv->AddCurrency("coin", coins); // no reward screen in this scene: the coins still land
}
