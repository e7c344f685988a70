// The shop and the energy refill on the real main scene, as a player clicks them: the
// stage select's refill plays the arena at once, and the shop sells what the other screens
// send the player there for (the energy of a match, the video sticker).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/ads/Ads.h"
#include "game/ads/TestAdNetwork.h"
#include "game/app/GameBoot.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"
#include "game/ui/EnergyRefillPopup.h"
#include "game/ui/EnergyRefillView.h"
#include "game/ui/ShopCellRewarded.h"
#include "game/ui/ShopView.h"
#include "game/ui/StageSelectView.h"
#include "game/ui/UIManager.h"
#include "tests/support/TestUtil.h"

namespace {
// Drives the shop and the energy refill through whole purchases, with a test ad network standing
// in for the video. A purchase goes in a fixed order: a rewarded ad is made ready, the button
// starts it, the network reports it as finished, and only then are the balance, the inventory and
// the open views checked. The progression, inventory and ad managers are singletons of the built
// scene, so a test sets the energy it needs and reads the coins before it compares them.
class DeadEndsTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Engine::Localizer::Reset();
        GameBoot::BuildScene();
        for (int i = 0; i < 600 && State() != "menu"; ++i) Frames(1);
        ASSERT_EQ(State(), "menu");
        ui = UIManager::Instance();
        pm = ProgressionManager::Instance();
        inv = InventoryManager::Instance();
        ads = AdManager::Instance();
        ASSERT_TRUE(ui && pm && inv && ads && ads->Network());
        // An open name prompt would lie over the screens the tests go to, so it is closed before
        // they start.
        if (ui->GetView(ViewId::EditName)->IsOpened()) ui->CloseView(ViewId::EditName);
        Seconds(1.0f);
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        Engine::Localizer::Reset();
        WorldFixture::TearDown();
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    void Go(GameState state) {
        GameManager::Instance()->FadeToState(state);
        Seconds(1.5f);
    }
    // A rewarded video played to its end, as the ad panel lets it run.
    void LoadVideo() {
        // A new ad is requested only when none is ready. Loading may take some frames, so up to
        // 120 are stepped before the assert gives up.
        if (!ads->IsRewardedReady())
            Quasar::Advertise::Ads::Instance().RequestRewardedAd(ads->m_rewardedAdPlacementID, true, {});
        for (int i = 0; i < 120 && !ads->IsRewardedReady(); ++i) Frames(1);
        ASSERT_TRUE(ads->IsRewardedReady());
    }
    void WatchVideo() {
        ASSERT_TRUE(ads->Network()->IsShowing()) << "the button plays a video";
        // Passing true reports the video as watched to its end, which is what the reward depends
        // on. The wait leaves time for the views that open in answer.
        ads->Network()->Finish(true);
        Seconds(0.6f);
    }
    void Click(ShopCellRewarded* cell) {
        ASSERT_TRUE(cell);
        // The ad is loaded before the click, since WatchVideo expects the press to have put a
        // video on screen right away.
        LoadVideo();
        cell->gameObject()
            ->transform()
            ->Find("WatchButton")
            ->gameObject()
            ->GetComponent<Engine::Button>()
            ->onClick.Invoke();
        Frames(1);
    }
    UIManager* ui = nullptr;
    ProgressionManager* pm = nullptr;
    InventoryManager* inv = nullptr;
    AdManager* ads = nullptr;
};
} // namespace

TEST_F(DeadEndsTest, PlayNowOnTheRefillStartsTheArenaItWasAskedFor) {
    Go(GameState::StageSelect);
    ASSERT_EQ(State(), "stageselect");
    // With no energy Play cannot pay for a match, which is the only way into the refill branch
    // tested here.
    pm->Energy().SetEnergy(0);
    auto* stages = ui->GetView<StageSelectView>(ViewId::StageSelect);
    ASSERT_TRUE(stages);
    // The video is made ready before the refill opens, so that its watch button has something to
    // play.
    LoadVideo();
    EXPECT_FALSE(stages->Play()) << "no energy: the refill instead";
    Seconds(0.6f);
    auto* refill = ui->GetView<EnergyRefillView>(ViewId::EnergyRefill);
    ASSERT_TRUE(refill && refill->IsOpened());
    refill->Popup()->OnWatchClicked();
    Frames(1);
    WatchVideo();
    Seconds(2.0f);
    EXPECT_EQ(State(), "game") << "the match starts, no stop on the stage select";
    EXPECT_FALSE(ui->IsViewOpen(ViewId::Reward)) << "no reward screen in the way";
    // The count goes from 0 up by the reward and back down by the price of the match, ending at 0.
    // A reward left unspent would show here as a positive number.
    EXPECT_EQ(pm->Energy().GetEnergy(), 0) << "the point earned paid the match";
}

TEST_F(DeadEndsTest, TheShopSellsEnergyAndTheVideoStickerTheOtherScreensSendThePlayerFor) {
    Go(GameState::Shop);
    ASSERT_EQ(State(), "shop");
    auto* shop = ui->GetView<ShopView>(ViewId::Shop);
    ASSERT_TRUE(shop);
    ShopCellRewarded* energyCell = shop->Cell("energy");
    ShopCellRewarded* stickerCell = shop->Cell("sticker");
    ASSERT_TRUE(energyCell && stickerCell);
    EXPECT_TRUE(energyCell->gameObject()->activeInHierarchy());
    // The sticker cell is tied to the next sticker a video can unlock, so the rest of the test
    // holds only while that is the rainbow one.
    ASSERT_EQ(pm->Garage().NextVideoSticker(), "sticker_rainbow");
    EXPECT_TRUE(stickerCell->gameObject()->activeInHierarchy()) << "offered while not owned";

    // The energy of a match for a video.
    pm->Energy().SetEnergy(0);
    // Energy was just set to 0, so the balance after the video must equal the reward itself and
    // not merely have grown.
    Click(energyCell);
    EXPECT_EQ(shop->PendingOffer(), "energy");
    WatchVideo();
    EXPECT_EQ(pm->Energy().GetEnergy(), shop->RewardedEnergy());
    EXPECT_TRUE(ui->IsViewOpen(ViewId::Reward)) << "shown on the reward screen";
    // The reward screen is closed before the next offer, so that it does not stay over the shop.
    ui->CloseView(ViewId::Reward);
    Seconds(0.6f);

    // The rainbow sticker for a video: owned, on the car, and offered no more.
    const int coins = inv->GetCurrency("coin");
    Click(stickerCell);
    EXPECT_EQ(shop->PendingOffer(), "sticker");
    WatchVideo();
    EXPECT_NE(inv->GetItemState("sticker_rainbow"), InventoryItemState::NONE);
    // Being owned is not enough: the sticker must also be equipped without a further click.
    EXPECT_EQ(inv->GetItemState("sticker_rainbow"), InventoryItemState::EQUIPPED);
    EXPECT_EQ(inv->GetCurrency("coin"), coins) << "a video pays the sticker, not coins";
    EXPECT_TRUE(ui->IsViewOpen(ViewId::Message));
    EXPECT_FALSE(stickerCell->gameObject()->activeInHierarchy());
    // An empty id means that no sticker is left to offer for a video, which goes with the cell
    // being hidden.
    EXPECT_TRUE(pm->Garage().NextVideoSticker().empty());

    // The coins offer still pays coins.
    Seconds(3.5f);
    Click(shop->Cell("coins"));
    WatchVideo();
    // The coins were counted before the sticker was bought, so this sum also shows that nothing
    // but the coins offer changed them.
    EXPECT_EQ(inv->GetCurrency("coin"), coins + shop->RewardedCoins());
}
