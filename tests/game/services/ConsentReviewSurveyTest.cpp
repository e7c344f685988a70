// Consent pushed to every service on every launch, the review prompt's eligibility, the
// survey's rules, and the local notification schedule, on the real main scene.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include <set>

#include <cstdlib>

#include "tests/support/TestUtil.h"
#include "engine/localize/Localizer.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Template.h"
#include "engine/platform/Notifications.h"
#include "game/ads/AdManager.h"
#include "game/ads/TestAdNetwork.h"
#include "game/analytics/Analytics.h"
#include "game/analytics/Attribution.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/ConsentManager.h"
#include "game/services/MobileNotificationManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ReviewDialogManager.h"
#include "game/ui/ReviewView.h"
#include "game/ui/UIManager.h"

namespace QA = Quasar::Analytics;

namespace {
// A test starts here with analytics, attribution and notifications cleared, because their state is
// static and outlives the world of the test before. Whatever a test hangs on these statics and
// refers to the fixture or to a local must be gone before the next one runs.
class ServicesTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Set before any scene is built, so that code asking the environment for a locale finds US
        // English and not the setting of the machine.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        QA::Analytics::Reset();
        QA::Attribution::Reset();
        Engine::Notifications::Reset();
        // Titles are kept in the order of delivery. The callback captures the fixture, so it must
        // not be called once the fixture is destroyed.
        Engine::Notifications::SetDeliverer(
            [this](const Engine::ScheduledNotification& n) { delivered.push_back(n.title); });
    }
    void TearDown() override {
        Engine::Notifications::Reset();
        // A clock set in a test body refers to a local that is already gone when TearDown runs, so
        // it is taken out before the world is torn down and something there asks for the time.
        Veko::Core::DateHelper::SetClock(nullptr);
        unsetenv("LC_ALL");
        WorldFixture::TearDown();
    }
    // Steps the scene one frame at a time until the state is "menu", giving up after 600 frames.
    // The ASSERT leaves only this helper: after a failure the calling test still goes on.
    void BootToMenu() {
        GameBoot::BuildScene();
        for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
        ASSERT_EQ(StateManager::Instance()->CurrentState(), "menu");
    }
    // Changes one default (no remote fetch answers in tests, so defaults are what is read).
    void SetRemote(const std::string& key, const RemoteValue& value) {
        // Each call starts from a fresh default table and lays the earlier overrides over it, so
        // changes add up: survey_min_rank stays 3 while survey_url is changed after it. Without
        // m_overrides the second call would hand the first key its default back.
        auto table = RemoteConfigManager::DefaultTable();
        for (auto& [k, v] : m_overrides) table[k] = v;
        m_overrides[key] = value;
        table[key] = value;
        RemoteConfigManager::Instance()->SetDefaultValue(table);
    }
    std::map<std::string, RemoteValue> m_overrides;
    std::vector<std::string> delivered;
};
} // namespace

TEST_F(ServicesTest, AStoredConsentIsPushedToEveryServiceOnLaunch) {
    // What the services should report after a launch with the stored value: 1 means no collecting
    // and tracking stopped, 2 the reverse.
    struct Case {
        int stored;
        bool collecting, networkConsent, trackingStopped, limited;
    };
    for (const Case& c : {Case{1, false, false, true, true}, Case{2, true, true, false, false}}) {
        SCOPED_TRACE(c.stored);
        // Written before the scene is built, since it is the push during the launch that is
        // checked.
        Engine::Prefs::Current().SetInt(ConstantKeys::PP_ConsentState, c.stored);
        BootToMenu();
        auto* social = QA::Analytics::Find("facebook_analytics");
        ASSERT_NE(social, nullptr);
        EXPECT_EQ(social->Collecting(), c.collecting);
        EXPECT_EQ(AdManager::Instance()->Network()->UserConsent(), c.networkConsent);
        EXPECT_EQ(QA::Attribution::IsAllTrackingStopped(), c.trackingStopped);
        EXPECT_EQ(QA::Attribution::IsDataSharingLimited(), c.limited);
        // Changing it later reaches them at once.
        ConsentManager::Instance()->SetConsent(c.stored == 1 ? 2 : 1);
        EXPECT_EQ(social->Collecting(), !c.collecting);
        EXPECT_EQ(AdManager::Instance()->Network()->UserConsent(), !c.networkConsent);
        // The flip in the first case leaves collecting on, which is just what the second case
        // expects. Without a new scene and these resets the second case could pass with no push at
        // launch at all.
        m_world->Clear();
        QA::Analytics::Reset();
        QA::Attribution::Reset();
    }
}

TEST_F(ServicesTest, OutsideConsentCountriesTheGameAgreesForThePlayerAndSaysSo) {
    BootToMenu();
    // The test stores no answer, yet the value is 2, the same one that lets the services collect
    // in the test above.
    EXPECT_EQ(ConsentManager::Instance()->GetConsent(), 2);
    EXPECT_FALSE(ConsentManager::Instance()->IsGDPRApplicable());
    EXPECT_TRUE(AdManager::Instance()->Network()->UserConsent());
    EXPECT_TRUE(QA::Attribution::IsOptedIn());
}

TEST_F(ServicesTest, TheReviewPromptFollowsRankGameStepsAndAWinStreak) {
    BootToMenu();
    ReviewDialogManager* review = ReviewDialogManager::Instance();
    SaveManager* save = SaveManager::Instance();
    int games = 0;
    // Reads the local by reference, so the table sets the number of games played without playing
    // any.
    review->m_gamesCount = [&] { return games; };
    struct Case {
        int rank;
        bool shownBefore;
        int games;
        int streak;
        bool allowed;
    };
    // Rank 1 is refused even with a streak. A first prompt passes at 3 games; once shown, 10, 20
    // and 30 games pass and 15 does not. The last three rows fail on the streak alone: 0 or 1 win
    // where 2 are needed.
    const Case cases[] = {{1, false, 0, 2, false}, {2, false, 3, 2, true},  {2, true, 10, 2, true},
                          {2, true, 15, 2, false}, {2, true, 20, 3, true},  {3, true, 30, 2, true},
                          {2, false, 3, 0, false}, {2, false, 3, 1, false}, {2, true, 10, 1, false}};
    for (const Case& c : cases) {
        // All inputs are written for each row, so no row leans on what the one before left in the
        // save.
        save->SetLevel(c.rank);
        save->SetBool(ConstantKeys::PP_ShowReviewDialog, c.shownBefore);
        save->SetInt(ReviewDialogManager::c_WinStreakKey, c.streak);
        games = c.games;
        EXPECT_EQ(review->CanShowRatingReview(), c.allowed) << c.rank << " " << c.games << " " << c.streak;
    }
    // The streak as matches are counted: three losses and a rank-up ask nothing; two wins in a
    // row do; a loss starts the count again.
    save->SetLevel(2);
    // `games` still holds 10 from the last row and the rank is 2, so from here on only the streak
    // decides.
    save->SetBool(ConstantKeys::PP_ShowReviewDialog, false);
    save->SetInt(ReviewDialogManager::c_WinStreakKey, 0);
    for (int position : {5, 8, 3}) ReviewDialogManager::RecordResult(position);
    EXPECT_EQ(ReviewDialogManager::WinStreak(), 0);
    EXPECT_FALSE(review->RequestRatingReviewIfNeeded()) << "not after three lost matches";
    ReviewDialogManager::RecordResult(1);
    EXPECT_FALSE(review->CanShowRatingReview()) << "one win is not a streak";
    ReviewDialogManager::RecordResult(1);
    EXPECT_EQ(ReviewDialogManager::WinStreak(), 2);
    EXPECT_TRUE(review->CanShowRatingReview());
    // Second place breaks the streak just as fifth or eighth does: only position 1 counts as a
    // win.
    ReviewDialogManager::RecordResult(2);
    EXPECT_EQ(ReviewDialogManager::WinStreak(), 0);
    EXPECT_FALSE(review->CanShowRatingReview());
    ReviewDialogManager::RecordResult(1);
    ReviewDialogManager::RecordResult(1);
    // The whole flow: prepared, launched as our own pop-up, answered, remembered.
    save->SetLevel(2);
    save->SetBool(ConstantKeys::PP_ShowReviewDialog, false);
    review->PreloadAndroidReview();
    ASSERT_TRUE(review->RequestRatingReviewIfNeeded());
    auto* view = UIManager::Instance()->GetView<ReviewView>("review");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsOpened());
    // The answer ends the flow: the flag is now in the save, which moves later prompts to the
    // rules of the `shownBefore` rows, and the prepared request is used up.
    view->Answer(5);
    EXPECT_TRUE(save->GetBool(ConstantKeys::PP_ShowReviewDialog, false));
    EXPECT_FALSE(review->HasPreparedRequest());
}

TEST_F(ServicesTest, TheSurveyIsOfferedOncePerAddressByRankAndFrequency) {
    BootToMenu();
    ProgressionManager* pm = ProgressionManager::Instance();
    SaveManager* save = SaveManager::Instance();
    // Far above the minimum of 3 set next, so the empty address alone is the reason for the
    // refusal.
    save->SetLevel(10);
    SetRemote("survey_min_rank", 3);
    SetRemote("survey_url", std::string());
    EXPECT_FALSE(pm->Profile().CanShowSurvey());
    SetRemote("survey_url", std::string("https://survey.invalid/a"));
    SetRemote("survey_frequency", 0);
    // Asked twenty times because a frequency works as a chance, and one refusal would prove
    // little. At 100 a single call has to succeed.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(pm->Profile().CanShowSurvey());
    SetRemote("survey_frequency", 100);
    save->SetLevel(2);
    EXPECT_FALSE(pm->Profile().CanShowSurvey());
    // The minimum rank is inclusive: 2 is refused, 3 passes.
    save->SetLevel(3);
    // CanShowSurvey is more than a question: when it says yes it also stores the address, so the
    // same call right after says no. The refusals above must not have stored it, or this one would
    // fail.
    EXPECT_TRUE(pm->Profile().CanShowSurvey());
    EXPECT_EQ(save->GetString(ConstantKeys::PP_SurveyUrl, ""), "https://survey.invalid/a");
    EXPECT_FALSE(pm->Profile().CanShowSurvey()); // the same address is never offered again
    SetRemote("survey_url", std::string("https://survey.invalid/b"));
    EXPECT_TRUE(pm->Profile().CanShowSurvey());
}

TEST_F(ServicesTest, LeavingSchedulesTheRemindersAndComingBackClearsThem) {
    int64_t now = 1'800'000'000;
    // The clock follows `now`, so raising the variable moves the time. Frames do not move it.
    Veko::Core::DateHelper::SetClock([&] { return now; });
    BootToMenu();
    MobileNotificationManager* notes = MobileNotificationManager::Instance();
    ASSERT_NE(notes, nullptr);
    // The first 10 s of a run schedule nothing.
    m_world->BroadcastPause(true);
    EXPECT_TRUE(Engine::Notifications::Scheduled().empty());
    // These eight seconds, on top of the boot, take the run past its first 10 s. They are counted
    // in frames, as `now` stands still.
    Seconds(8.0f);
    // 7 of 10 energy, 720 s a point, 100 s towards the next: 620 + 2 * 720 s < 7200 s.
    notes->m_secondsToFullEnergy = [] { return 620.0f + 1440.0f; };
    m_world->BroadcastPause(true);
    const auto& list = Engine::Notifications::Scheduled();
    ASSERT_FALSE(list.empty());
    bool energy = false;
    for (const auto& n : list) {
        EXPECT_EQ(n.channel, "game_chan");
        if (n.title == "Energy full!") {
            energy = true;
            // Full energy is 2060 s away, but the reminder waits the least delay of 7200 s.
            EXPECT_EQ(n.fireTime, now + 7200);
        }
    }
    EXPECT_TRUE(energy);
    // The switch off: nothing is scheduled.
    m_world->BroadcastPause(false);
    EXPECT_TRUE(Engine::Notifications::Scheduled().empty());
    // The list is already empty at this point, so finding it empty after the next pause shows that
    // nothing was added.
    SaveManager::Instance()->SetBool(ConstantKeys::PP_NotificationsEnabled, false);
    m_world->BroadcastPause(true);
    EXPECT_TRUE(Engine::Notifications::Scheduled().empty());
    SaveManager::Instance()->SetBool(ConstantKeys::PP_NotificationsEnabled, true);
    // One whose time comes while the game sits in the background is delivered.
    notes->ScheduleNotification("come_back", 1.0f);
    now += 61;
    Frames(1);
    ASSERT_EQ(delivered.size(), 1u);
    // The reminder has several texts and the test does not fix which is picked, so any of the
    // three will do.
    const std::set<std::string> comeBack = {"The arena misses you", "Your engine is getting cold", "New scrap to make"};
    EXPECT_TRUE(comeBack.count(delivered[0])) << delivered[0];
    // Written in the player's language at the time it is scheduled.
    Engine::Localizer::SelectLocale("French");
    notes->ScheduleNotification("energy_full", 1.0f);
    now += 61;
    Frames(1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], "Énergie au max !");
}

TEST(Notifications, DelaysIdsAndTimeSpans) {
    // The number takes the place of "{index}"; an id without that mark comes back unchanged.
    EXPECT_EQ(MobileNotificationManager::PrepareId("notif.title.{index}", 3), "notif.title.3");
    EXPECT_EQ(MobileNotificationManager::PrepareId("plain", 2), "plain");
    EXPECT_EQ(MobileNotificationManager::ConvertMinutsToTimeSpan(120.0f), "2:00:00");
    // Half a minute becomes 30 seconds: 90.5 minutes are 1 h, 30 min and 30 s. The hours are not
    // padded.
    EXPECT_EQ(MobileNotificationManager::ConvertMinutsToTimeSpan(90.5f), "1:30:30");
    // A clock time of 19:00 read at 20:00 without "next day" is an hour in the past.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ. The hour in the config is a local one, so the zone
    // has to be fixed for the numbers below to hold.
    tzset();
    MobileNotificationManager m;
    NotificationConfig c;
    c.mode = MobileNotificationTimeMode::CLOCK_TIME;
    c.hoursSchedule = 19;
    // Cuts the time back to midnight UTC and adds 20 hours: 1,800,000,000 lies 28,800 s into its
    // day (08:00), which gives 1,800,043,200.
    const int64_t eightPm = 1'800'000'000 - (1'800'000'000 % 86400) + 20 * 3600;
    Veko::Core::DateHelper::SetClock([&] { return eightPm; });
    EXPECT_NEAR(m.GetScheduleTimeInMinutes(c), -60.0f, 1e-3f);
    c.nextDay = true;
    // One day more than the hour in the past: 1440 - 60 = 1380 minutes.
    EXPECT_NEAR(m.GetScheduleTimeInMinutes(c), 23 * 60.0f, 1e-3f);
    // No fixture cleans up after this test, and the clock refers to a local. The second tzset is
    // needed too, or later tests would go on in UTC.
    Veko::Core::DateHelper::SetClock(nullptr);
    unsetenv("TZ");
    tzset();
}
