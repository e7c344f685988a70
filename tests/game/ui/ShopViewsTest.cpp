// The wallet header's counters: the coin label's "k" form, the count-up that waits for the
// reward screen to go, the energy chrono that only shows while a point is on its way, and the
// counters listening to the wallet only while the header is open. And the energy refill over
// the pause menu when the point a video paid is still short of a match.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"
#include "game/flow/GameManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Prefs.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "engine/core/Time.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/EnergyRefillPopup.h"
#include "game/ui/EnergyRefillView.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/EnergyCounter.h"
#include "game/ui/RewardView.h"
#include "game/ui/UIManager.h"
#include "game/ui/WalletView.h"
#include "tests/support/TestUtil.h"

using namespace Engine;

// Below 10000 the value is rounded to a whole number, ties going to the even one: 250.5 gives 250
// and 251.5 gives 252. From there it is rounded to tenths of a thousand: 10150 is 101.5 tenths and
// becomes 102, "10.2k", while 10250 is 102.5 and also becomes 102. A zero tenth is dropped, so
// 99950 reads "100k".
TEST(CoinCounterFormat, WholeUpTo9999ThenTenthsOfThousandsWithHalvesToEven) {
    const struct {
        double coins;
        const char* text;
    } cases[] = {
        {0, "0"},         {9999, "9999"},   {9999.4, "9999"},     {10000, "10k"},   {10050, "10k"},
        {10150, "10.2k"}, {10250, "10.2k"}, {12345, "12.3k"},     {99949, "99.9k"}, {99950, "100k"},
        {250.5, "250"},   {251.5, "252"},   {1234567, "1234.6k"}, {10049.6, "10k"},
    };
    for (const auto& c : cases) EXPECT_EQ(CoinCounter::Format(c.coins), c.text) << c.coins;
}

// 247 seconds are 4 minutes and 7 seconds, both padded to two digits. A negative rest, as when the
// point is already due, reads as zero.
TEST(EnergyCounterFormat, MinutesAndSecondsOfTwoDigits) {
    EXPECT_EQ(EnergyCounter::FormatChrono(247), "04:07");
    EXPECT_EQ(EnergyCounter::FormatChrono(720), "12:00");
    EXPECT_EQ(EnergyCounter::FormatChrono(59), "00:59");
    EXPECT_EQ(EnergyCounter::FormatChrono(-3), "00:00");
}

namespace {
// A small scene with just the managers and the four views these tests use, instead of the whole
// game. The views come from the game's own templates, so the node paths used below are the real
// ones.
const char* c_Scene = R"({"name": "Root", "components": [{"type": "SaveManager"}, {"type": "RemoteConfigManager"},
                                                        {"type": "InventoryManager"}, {"type": "ProgressionManager"},
                                                        {"type": "TimeManager"}],
 "children": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "SM", "components": [{"type": "StateManager"}]},
  {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "UIManager"}],
   "children": [
     {"name": "Wallet", "template": "ui/views/wallet"},
     {"name": "Reward", "template": "ui/views/reward"},
     {"name": "Pause", "template": "ui/views/pause"},
     {"name": "Refill", "template": "ui/views/energy_refill"}]}]})";

// Holds the managers, the header and its two counters for each test. The wallet starts closed, so
// a test can set balances first and then choose when the counters begin to listen.
class ShopCountersTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Saved values are wiped before the scene exists, so the managers cannot load what an
        // earlier run left behind.
        Prefs::Current().DeleteAll();
        Json scene;
        ASSERT_TRUE(Json::Parse(c_Scene, scene));
        Templates::Instantiate(scene, "test-scene", nullptr);
        GameBoot::WireScene(); // what the game's boot hands the screens
        Frames(1);
        ui = UIManager::Instance();
        inv = InventoryManager::Instance();
        pm = ProgressionManager::Instance();
        ASSERT_TRUE(ui && inv && pm);
        // Progression is told by hand that the remote values are there. A test that changes the
        // table has to call this again before the new values count.
        pm->RemoteConfigSet();
        wallet = ui->GetView<WalletView>("wallet");
        reward = ui->GetView<RewardView>("reward");
        ASSERT_TRUE(wallet && reward);
        coins = wallet->Coins();
        energy = wallet->Energy();
        ASSERT_TRUE(coins && energy);
    }
    // The store is wiped after the world is gone, so anything saved during the teardown goes too.
    // The time scale is restored because the refill test ends paused.
    void TearDown() override {
        Time::timeScale = 1.0f;
        WorldFixture::TearDown();
        Prefs::Current().DeleteAll();
    }
    // The text can hold more than the number, so callers search in it instead of comparing the
    // whole.
    std::string CoinLabel() {
        return coins->gameObject()->transform()->Find("Label")->gameObject()->GetComponent<Text>()->text();
    }
    UIManager* ui = nullptr;
    InventoryManager* inv = nullptr;
    ProgressionManager* pm = nullptr;
    WalletView* wallet = nullptr;
    RewardView* reward = nullptr;
    CoinCounter* coins = nullptr;
    EnergyCounter* energy = nullptr;
};
} // namespace

TEST_F(ShopCountersTest, AGiftIsCountedOnlyAfterTheRewardScreenCloses) {
    // Set before the header opens, so that opening shows 100 straight away and the later count has
    // a known start.
    inv->SetCurrency("coin", 100);
    ui->OpenViewAdditive("wallet");
    Frames(2);
    EXPECT_FLOAT_EQ(coins->Shown(), 100.0f);
    EXPECT_NE(CoinLabel().find("100"), std::string::npos) << CoinLabel();

    reward->SetupCoins(250, true); // credits the coins, then shows them
    EXPECT_EQ(inv->GetCurrency("coin"), 350);
    // The target moves to 100 + 250 = 350 at once, while the shown value stays behind; the gap
    // between the two is what the counter later runs through.
    EXPECT_FLOAT_EQ(coins->Target(), 350.0f);
    Frames(60);
    EXPECT_TRUE(reward->IsOpened());
    EXPECT_FLOAT_EQ(coins->Shown(), 100.0f) << "held while the reward screen is up";

    ui->CloseView("reward");
    bool pulsed = false;
    // The scale is sampled on each frame, because the pulse is over by the end of the loop and a
    // single check there would miss it.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        pulsed = pulsed || coins->transform()->localScale().x > 1.05f;
    }
    EXPECT_FALSE(reward->IsOpened());
    EXPECT_NEAR(coins->Shown(), 350.0f, 0.5f);
    EXPECT_NE(CoinLabel().find("350"), std::string::npos) << CoinLabel();
    EXPECT_TRUE(pulsed) << "the counter pulses while it counts";
    EXPECT_FLOAT_EQ(coins->transform()->localScale().x, 1.0f) << "and rests at its size";
    // Closing the reward screen starts the count but must not pay the 250 a second time.
    EXPECT_EQ(inv->GetCurrency("coin"), 350) << "credited once";
}

TEST_F(ShopCountersTest, TheChronoShowsOnlyWhileAPointIsOnItsWay) {
    // At full capacity no point is due, so the seconds left are 0, and that is what hides the
    // chrono.
    pm->Energy().SetEnergy(pm->Energy().MaxEnergyCapacity());
    ui->OpenViewAdditive("wallet");
    Frames(2);
    ASSERT_EQ(pm->Energy().GetSecondsLeftForNextEnergy(), 0);
    EXPECT_FALSE(energy->ChronoShown()) << "full: no timer runs";

    pm->Energy().SetEnergy(0);
    Frames(2);
    // The timer itself is checked first, so a failure on the next line points to the counter and
    // not to the energy rules.
    ASSERT_GT(pm->Energy().GetSecondsLeftForNextEnergy(), 0);
    EXPECT_TRUE(energy->ChronoShown());
    Text* chrono = energy->transform()->Find("Chrono/Label")->gameObject()->GetComponent<Text>();
    // The label and the expected text are read with no frame run in between, so the countdown is
    // not moved on by an update.
    EXPECT_EQ(chrono->text(), EnergyCounter::FormatChrono(pm->Energy().GetSecondsLeftForNextEnergy()));
    Text* label = energy->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    // The space before the digit matters: a label with 10 holds "10" but not " 0", so only a lone
    // zero matches.
    EXPECT_NE(label->text().find(" 0"), std::string::npos) << label->text();
}

TEST_F(ShopCountersTest, TheCountersListenOnlyWhileTheHeaderIsOpen) {
    EXPECT_FALSE(coins->Listening());
    EXPECT_FALSE(energy->Listening());
    ui->OpenViewAdditive("wallet");
    Frames(2);
    EXPECT_TRUE(coins->Listening());
    EXPECT_TRUE(energy->Listening());
    ui->CloseView("wallet");
    // Time for the header to finish closing before the counters are expected to have stopped
    // listening.
    Seconds(0.5f);
    EXPECT_FALSE(coins->Listening());
    EXPECT_FALSE(energy->Listening());
    inv->SetCurrency("coin", 777);
    EXPECT_NE(coins->Target(), 777.0f) << "a closed header ignores the wallet";
    ui->OpenViewAdditive("wallet");
    Frames(2);
    // On opening, the counter takes the balance over as it is: two frames are enough to show 777,
    // with no count-up from the old value.
    EXPECT_FLOAT_EQ(coins->Shown(), 777.0f) << "and reads it when it opens again";
}

TEST_F(ShopCountersTest, APointStillShortOfTheRetryBringsThePauseMenuBack) {
    // A remote cost of two points: the video's one point does not pay the replay.
    auto table = RemoteConfigManager::DefaultTable();
    // The changed table reaches the energy rules only through RemoteConfigSet, and the assertion
    // on the cost proves that it did before anything else is tested.
    table[ConstantKeys::RC_EnergyArenaCost] = 2;
    RemoteConfigManager::Instance()->SetDefaultValue(table);
    pm->RemoteConfigSet();
    ASSERT_EQ(pm->Energy().EnergyArenaCost(), 2);
    pm->Energy().SetEnergy(0);
    StateManager::Instance()->ChangeState(GameState::Game);
    // The parameter names the view the refill was opened from, which is where it has to lead back
    // when the replay cannot be paid.
    ui->OpenViewAdditive("energy_refill", std::string("pause"));
    Seconds(0.5f);
    EXPECT_EQ(Time::timeScale, 0.0f);
    auto* refill = ui->GetView<EnergyRefillView>("energy_refill");
    ASSERT_TRUE(refill && refill->IsOpened());

    // Called directly, in place of a video being watched. Energy goes from 0 to 1, one short of
    // the cost of 2, so the replay must not start.
    refill->Popup()->OnRewardReceived(); // the video paid
    EXPECT_EQ(pm->Energy().GetEnergy(), 1) << "granted at once";
    Seconds(0.5f);
    EXPECT_FALSE(refill->IsOpened());
    EXPECT_TRUE(ui->GetView("pause")->IsOpened()) << "not a frozen match without a menu";
    // Time stays stopped from the refill through to the pause menu; otherwise the match would run
    // on behind it.
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_EQ(pm->Energy().GetEnergy(), 1) << "nothing was spent";
}
