// The three analytics engines: what each carries, consent, and readiness.
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"
#include "game/analytics/Analytics.h"
#include "game/flow/MatchResult.h"

namespace QA = Quasar::Analytics;
using Engine::Json;

namespace {
// Sends events through the static Analytics facade and reads back what each engine recorded.
// SetUpEngines hands three engines and a consent to Setup, a log call then fans out to the engines
// that are ready and allowed, and Of picks one engine's entries from the shared record list. That
// state outlives a test, so Reset runs before and after; the second one also matters because the
// ready callback points into the fixture.
class AnalyticsTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        QA::Analytics::Reset();
    }
    void TearDown() override {
        QA::Analytics::Reset();
        WorldFixture::TearDown();
    }
    std::vector<std::string> ready;
    void SetUpEngines(QA::Consent consent, bool remoteAvailable = true) {
        std::vector<std::unique_ptr<QA::AnalyticsEngine>> e;
        // The push order is the order in which the engines report ready, and the first test
        // compares it exactly.
        e.push_back(std::make_unique<QA::GameEventsEngine>());
        e.push_back(std::make_unique<QA::SocialEventsEngine>(false));
        auto remote = std::make_unique<QA::RemoteServicesEventsEngine>();
        // Set before the move into the vector and before Setup, since the engine's readiness
        // depends on it.
        remote->m_dependenciesAvailable = remoteAvailable;
        e.push_back(std::move(remote));
        QA::Analytics::Setup(consent, std::move(e), [this](const std::string& id) { ready.push_back(id); });
    }
    // Records of one engine, each as "kind:event" (or "kind:" when it has no event name).
    std::vector<Json> Of(const std::string& engine) {
        std::vector<Json> out;
        // The order of the shared list is kept, so tests can index the result by the order of
        // their log calls.
        for (const Json& r : QA::Analytics::Records())
            if (r.GetString("engine") == engine) out.push_back(r);
        return out;
    }
};
} // namespace

TEST_F(AnalyticsTest, EnginesReportReadyInOrderAndEachCarriesWhatItsServiceCan) {
    SetUpEngines(QA::Consent::Agree);
    EXPECT_EQ(ready, (std::vector<std::string>{"game_analytics", "facebook_analytics", "firebase_analytics"}));
    QA::Analytics::LogEvent("boss_start");
    QA::Analytics::LogEvent("rewarded_offered", "origin", Json("extra_energy"));
    QA::Analytics::LogEvent("buy_upgrade",
                            Json::MakeObject({{"type", "speed"}, {"car", "car_rally"}, {"upgrade_rank", 2}}));
    // boss_start reaches all three; the text value does not convert for the game service and
    // maps are not carried by it.
    ASSERT_EQ(Of("game_analytics").size(), 1u);
    EXPECT_EQ(Of("game_analytics")[0]["data"].GetString("event"), "boss_start");
    ASSERT_EQ(Of("facebook_analytics").size(), 3u);
    EXPECT_EQ(Of("facebook_analytics")[1]["data"]["params"].GetString("origin"), "extra_energy");
    auto remote = Of("firebase_analytics");
    ASSERT_EQ(remote.size(), 3u);
    EXPECT_TRUE(remote[2]["data"]["params"]["upgrade_rank"].IsInt());
}

TEST_F(AnalyticsTest, LevelEventsNameTheirPartsAndAnEndWithoutScoreSendsNoScore) {
    SetUpEngines(QA::Consent::Agree);
    QA::Analytics::LogLevelStart("arena", "arena_crater", "car_rally");
    // A failed end with an empty sublevel and no score: both gaps must drop the field altogether
    // rather than send an empty text or a zero.
    QA::Analytics::LogLevelEnd(false, "arena", "arena_crater", "", std::nullopt);
    QA::Analytics::LogLevelEnd(true, "arena", "arena_docks", "car_van", 4);
    auto game = Of("game_analytics");
    ASSERT_EQ(game.size(), 3u);
    EXPECT_EQ(game[0]["data"]["levels"].size(), 3u);
    EXPECT_EQ(game[1]["data"].GetString("status"), "fail");
    EXPECT_EQ(game[1]["data"]["levels"].size(), 2u); // the empty sublevel is left out
    EXPECT_FALSE(game[1]["data"].Contains("score"));
    EXPECT_EQ(game[2]["data"].GetInt("score"), 4);
    auto social = Of("facebook_analytics");
    EXPECT_EQ(social[1]["data"].GetString("event"), "fb_mobile_level_achieved");
    EXPECT_FALSE(social[1]["data"]["params"].Contains("score"));
    EXPECT_FALSE(social[1]["data"]["params"].Contains("sublevel"));
    // Success travels to this engine as the text "true", not as a boolean. Index 2 is the won
    // match, after the start and the failed end.
    EXPECT_EQ(Of("firebase_analytics")[2]["data"]["params"].GetString("success"), "true");
}

TEST_F(AnalyticsTest, DisagreeStopsEveryEngineAndAgreeStartsThemAgain) {
    SetUpEngines(QA::Consent::Disagree);
    QA::Analytics::LogEvent("boss_start");
    QA::Analytics::LogEarnVirtualCurrency("coin", 120, "game", "arena");
    EXPECT_TRUE(QA::Analytics::Records().empty());
    QA::Analytics::SetAnalyticsConsent(QA::Consent::Agree);
    QA::Analytics::LogEarnVirtualCurrency("coin", 120, "game", "arena");
    // Three records are one earn event from each engine: the calls made under Disagree were
    // dropped, not held back until consent.
    EXPECT_EQ(QA::Analytics::Records().size(), 3u);
    EXPECT_EQ(Of("facebook_analytics")[0]["data"].GetString("event"), "earn_credits");
}

TEST_F(AnalyticsTest, AnEngineThatNeverGetsReadyLosesOnlyItsOwnEvents) {
    SetUpEngines(QA::Consent::Agree, false);
    // The third engine never calls back, and the other two do not wait for it.
    EXPECT_EQ(ready.size(), 2u);
    QA::Analytics::LogEvent("boss_fail");
    EXPECT_EQ(Of("game_analytics").size(), 1u);
    EXPECT_EQ(Of("facebook_analytics").size(), 1u);
    EXPECT_TRUE(Of("firebase_analytics").empty());
}

TEST_F(AnalyticsTest, ANewerConsentWinsOverTheOneReadAtSetUp) {
    QA::Consent stored = QA::Consent::Disagree;
    std::vector<std::unique_ptr<QA::AnalyticsEngine>> e;
    e.push_back(std::make_unique<QA::SocialEventsEngine>(false));
    // The player changed the choice between set-up and readiness: the engine takes the new one.
    QA::Analytics::Setup(QA::Consent::Agree, std::move(e), {}, [&] { return stored; });
    // Setup was given Agree, which would let this through; the empty record list shows that the
    // callback's answer, Disagree, is the one in force.
    QA::Analytics::LogEvent("boss_start");
    EXPECT_TRUE(QA::Analytics::Records().empty());
}

// The coins a result credits reach each engine as that service's own earn event.
TEST_F(AnalyticsTest, AResultsCoinsAreEachEnginesEarnEvent) {
    SetUpEngines(QA::Consent::Agree);
    MatchResult m;
    m.level = "arena_crater";
    m.car = "car_rally";
    m.coins = 42;
    ResultReporter::Game(nullptr).logLevel(m);
    auto earned = [&](const std::string& engine) {
        // A result may log more than its coins, so this looks for the first earn record, which is
        // marked differently in each service: a resource kind or one of two event names. The
        // record is returned by value because the vector from Of is gone after the loop.
        for (const Json& r : Of(engine))
            if (r.GetString("kind") == "resource" || r["data"].GetString("event") == "earn_credits" ||
                r["data"].GetString("event") == "earn_virtual_currency")
                return r;
        return Json();
    };
    Json game = earned("game_analytics");
    EXPECT_EQ(game.GetString("kind"), "resource");
    EXPECT_EQ(game["data"].GetString("flow"), "source");
    EXPECT_EQ(game["data"].GetString("currency"), "coin");
    EXPECT_EQ(game["data"].GetString("item_type"), "game");
    // The match level is arena_crater, but the coins are booked under arena.
    EXPECT_EQ(game["data"].GetString("item_id"), "arena");
    Json social = earned("facebook_analytics");
    EXPECT_EQ(social["data"].GetString("event"), "earn_credits");
    EXPECT_DOUBLE_EQ(social["data"]["value_to_sum"].AsDouble(0), 42.0);
    Json remote = earned("firebase_analytics");
    EXPECT_EQ(remote["data"].GetString("event"), "earn_virtual_currency");
    EXPECT_EQ(remote["data"]["params"].GetString("virtual_currency_name"), "coin");
}
