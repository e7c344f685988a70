// The ad rules on the real main scene with the local test network: gating before the network
// is ready, the rewarded flow with its pause, failures, the interstitial interval and rank.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include <cstdlib>

#include "tests/support/TestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/ads/AdManager.h"
#include "game/ads/Ads.h"
#include "game/ads/TestAdNetwork.h"
#include "game/analytics/Analytics.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/AdView.h"
#include "game/ui/UIManager.h"

namespace QAd = Quasar::Advertise;
using Net = QAd::TestAdNetwork;

namespace {
// Checks the ad rules at two levels. The AdFacade tests drive the Ads singleton with a network of
// their own and move its clock by hand through Tick, while the AdPolicyTest cases boot the main
// scene and let frames carry time. Those read their results from the time scale, the reward and
// message counters and the network's load count. The singleton outlives a single test, so each
// facade test resets it at both ends.
class AdPolicyTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Quasar::Analytics::Analytics::Reset();
        GameBoot::BuildScene();
        Frames(1);
        ads = AdManager::Instance();
        net = ads->Network();
        // Both delays are cut to 0.2 s, and the waits below are sized to that: the 0.3 s in
        // LoadRewarded is enough for one load.
        ads->m_loadDelay = net->m_loadDelay = 0.2f;
        // Boot may take many frames, so this steps until the menu state is reached, with 600
        // frames as the cap that keeps a stuck boot from hanging the test.
        for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
        auto sub = ads->OnRewardReceived.Subscribe([this] { ++rewards; });
        m_rewardSub = std::move(sub);
        m_msgSub = ads->OnAdMessage.Subscribe([this](const std::string&) { ++messages; });
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        WorldFixture::TearDown();
    }
    void LoadRewarded() {
        // Goes straight to the facade rather than through AdManager, so a video can be made ready
        // without a show call that would raise the no-video message.
        QAd::Ads::Instance().RequestRewardedAd(ads->m_rewardedAdPlacementID, true, {});
        Seconds(0.3f);
    }
    AdManager* ads = nullptr;
    Net* net = nullptr;
    int rewards = 0, messages = 0;
    Engine::Subscription m_rewardSub, m_msgSub;
};
} // namespace

TEST(AdFacade, RequestsBeforeTheEngineIsReadyAreDroppedNotQueued) {
    QAd::Ads::Reset();
    auto net = std::make_shared<Net>();
    bool done = false, answer = false;
    QAd::Ads::Instance().Initialize(net, QAd::Consent::Unknown, {}, [&](bool ok) {
        done = true;
        answer = ok;
    });
    QAd::Ads::Instance().RequestRewardedAd("p", false, {});
    net->Tick(0.1);
    EXPECT_FALSE(done);
    net->Tick(1.0); // started; the early request was never passed on
    EXPECT_TRUE(done && answer);
    EXPECT_EQ(net->LoadsRequested(), 0);
    // A request that had been queued would have had five more seconds to load by now, so not being
    // ready here means it was dropped.
    net->Tick(5.0);
    EXPECT_FALSE(QAd::Ads::Instance().IsRewardedAdReady("p"));
    QAd::Ads::Instance().RequestRewardedAd("p", false, {});
    net->Tick(6.0);
    EXPECT_TRUE(QAd::Ads::Instance().IsRewardedAdReady("p"));
    // A placement already loaded is not loaded a second time.
    QAd::Ads::Instance().RequestRewardedAd("p", false, {});
    // The three requests for this placement add up to one load: the first came too early and the
    // third found the ad already there.
    EXPECT_EQ(net->LoadsRequested(), 1);
    QAd::Ads::Reset();
}

TEST(AdFacade, AFailedStartLeavesEveryRequestIgnored) {
    QAd::Ads::Reset();
    auto net = std::make_shared<Net>();
    net->ScriptStart(Net::Outcome::Fail);
    // Starts as true so that a callback that never runs fails the test just as a wrong answer
    // would.
    bool answer = true;
    QAd::Ads::Instance().Initialize(net, QAd::Consent::Unknown, {}, [&](bool ok) { answer = ok; });
    net->Tick(1.0);
    EXPECT_FALSE(answer);
    QAd::Ads::Instance().RequestInterstitial("i", true, {});
    net->Tick(3.0);
    EXPECT_EQ(net->LoadsRequested(), 0);
    EXPECT_FALSE(QAd::Ads::Instance().IsInterstitialReady("i"));
    QAd::Ads::Reset();
}

TEST(AdFacade, OptionsAndConsentReachTheNetworkAndBannersGoBottomCentreWhenCustom) {
    QAd::Ads::Reset();
    auto net = std::make_shared<Net>();
    QAd::Options o;
    o["testDeviceIDs"] = Engine::Json::MakeArray({Engine::Json("dev-1")});
    o["applicationMute"] = true;
    QAd::Ads::Instance().Initialize(net, QAd::Consent::Unknown, o, {});
    net->Tick(1.0);
    EXPECT_TRUE(net->IsTestMode());
    EXPECT_TRUE(net->IsMuted());
    EXPECT_FALSE(net->UserConsent());
    QAd::Ads::Instance().RefreshConsent(QAd::Consent::Agree);
    EXPECT_TRUE(net->UserConsent());
    QAd::Ads::Instance().RefreshConsent(QAd::Consent::Unknown); // leaves the last answer
    EXPECT_TRUE(net->UserConsent());
    QAd::Ads::Instance().RefreshConsent(QAd::Consent::Disagree);
    EXPECT_FALSE(net->UserConsent());
    using P = QAd::PlacementPosition::PositionType;
    EXPECT_STREQ(Net::BannerSlot(QAd::PlacementPosition::Preset(P::Custom)), "bottom_center");
    EXPECT_STREQ(Net::BannerSlot(QAd::PlacementPosition::Preset(P::TopLeft)), "top_left");
    QAd::Ads::Reset();
}

TEST_F(AdPolicyTest, AWatchedVideoPausesTheGameRewardsOnceAndLoadsTheNext) {
    LoadRewarded();
    ASSERT_TRUE(ads->IsRewardedReady());
    ads->ShowRewarded();
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    auto* view = UIManager::Instance()->GetView<AdView>("ad");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsOpened());
    Seconds(5.5f); // the panel runs on real time while the game stands still
    view->CloseAd();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_FALSE(ads->IsCapingValid()); // the rewarded video restarts the interstitial interval
    Seconds(0.3f);
    EXPECT_TRUE(ads->IsRewardedReady()); // autocached: the next one is on its way at once
}

TEST_F(AdPolicyTest, ClosingBeforeTheEndPaysNothing) {
    LoadRewarded();
    ads->ShowRewarded();
    Seconds(1.0f);
    // One second in, the video is not yet watched through, so closing ends the pause without a
    // reward; the test above waits 5.5 s to earn it.
    UIManager::Instance()->GetView<AdView>("ad")->CloseAd();
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
}

TEST_F(AdPolicyTest, NoVideoShowsTheMessageEachTimeAndAsksForOne) {
    // Two failures are scripted because each show without a video asks for a load of its own.
    net->ScriptLoads(Net::Outcome::Fail, 2);
    ads->ShowRewarded();
    ads->ShowRewarded();
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(rewards, 0);
    Seconds(0.5f);
    EXPECT_FALSE(ads->IsRewardedReady()); // both loads failed; the network does not retry
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
}

TEST_F(AdPolicyTest, AVideoThatFailsToShowResumesTheGameButKeepsAMenuPause) {
    LoadRewarded();
    net->ScriptShows(Net::Outcome::Fail);
    ads->ShowRewarded();
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_EQ(messages, 1);
    // The pause menu paused the match: a video watched from there leaves it paused.
    LoadRewarded();
    // The pause is set before the show, so the ad finds time already stopped and must leave it
    // that way on close. The expected reward count of 1 comes from this video alone, as the failed
    // one paid nothing.
    Veko::Core::TimeManager::Instance()->Pause(true);
    ads->ShowRewarded();
    Seconds(5.5f);
    UIManager::Instance()->GetView<AdView>("ad")->CloseAd();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
}

TEST_F(AdPolicyTest, InterstitialsWaitForTheirRankAndInterval) {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    ASSERT_NE(rc, nullptr);
    SaveManager* save = SaveManager::Instance();
    const int minLevel = rc->GetIntValue("ads_min_level");
    const float caping = rc->GetFloatValue("ads_caping");
    // The ranks and waits below are written for these two values: levels 4 and 5 lie on either
    // side of the rank limit, and 59 s and 59 + 2 = 61 s on either side of the interval.
    ASSERT_EQ(minLevel, 5);
    ASSERT_FLOAT_EQ(caping, 60.0f);
    // The first one after launch is never limited by the interval.
    EXPECT_TRUE(ads->IsCapingValid());
    save->SetLevel(4);
    const int before = net->LoadsRequested();
    ads->ShowInterstitial();
    EXPECT_EQ(net->LoadsRequested(), before); // below the rank: neither shown nor requested
    save->SetLevel(5);
    // The rank is now enough but nothing is loaded, so this call only asks for an ad; it loads
    // during the waits below and is what the last ShowInterstitial opens.
    ads->ShowInterstitial();
    EXPECT_EQ(net->LoadsRequested(), before + 1);
    ads->ResetCaping();
    Seconds(59.0f);
    EXPECT_FALSE(ads->IsCapingValid());
    Seconds(2.0f);
    EXPECT_TRUE(ads->IsCapingValid());
    ads->ShowInterstitial();
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    UIManager::Instance()->GetView<AdView>("ad")->CloseAd();
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_FALSE(ads->IsCapingValid());
    EXPECT_EQ(rewards, 0);
}
