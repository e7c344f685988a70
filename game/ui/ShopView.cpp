#include "game/ui/ShopView.h"

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/ads/AdManager.h"
#include "game/analytics/Analytics.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/InventoryManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/RewardView.h"
#include "game/ui/ShopCellRewarded.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(ShopView)

namespace QA = Quasar::Analytics;

void ShopView::BindNodes() {
    ScreenView::BindNodes();
    m_scrollRect.Reset(RequireChild<Engine::ScrollRect>("SafeArea/Scroll View"));
    m_content.Reset(RequireChild<Engine::RectTransform>("SafeArea/Scroll View/Viewport/Content"));
    m_shopCellRewarded.Reset(RequireChild<ShopCellRewarded>("SafeArea/Scroll View/Viewport/Content/ShopCellRewarded"));
}

int ShopView::RewardedCoins() const {
    RemoteConfigManager* rc = Ctx().remoteConfig.Get();
    return rc ? rc->GetIntValue(ConstantKeys::RC_RewardedShopCoins) : 250;
}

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
    if (ShopCellRewarded* cell = m_shopCellRewarded.Get()) cell->SetValue(RewardedCoins());
    m_rewardSub.Reset();
    if (AdManager* ads = Ctx().ads.Get()) m_rewardSub = ads->OnRewardReceived.Subscribe([this] { OnRewardReceived(); });
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedOffered, "origin", Engine::Json(ConstantKeys::AD_FreeCoins));
}

void ShopView::Close() {
    ScreenView::Close();
    m_rewardSub.Reset();
}

void ShopView::OnRewardReceived() {
    const int coins = RewardedCoins();
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedWatched, "origin", Engine::Json(ConstantKeys::AD_FreeCoins));
    Engine::Log::Info("[ShopView] Free coins : " + std::to_string(coins));
    UIManager* ui = Ctx().screens.Get();
    if (RewardView* reward = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr)
        reward->SetupCoins(coins, true);
    else if (InventoryManager* inv = Ctx().wallet.Get())
        inv->AddCurrency("coin", coins); // no reward screen in this scene: the coins still land
}
