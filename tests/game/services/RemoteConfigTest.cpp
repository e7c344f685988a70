// Remote configuration: defaults offline, the 20 s limit against a slow fetch, a late answer,
// the 3-hour cache across launches, and values that do not convert.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/services/BackendManager.h"
#include "game/services/RemoteConfigManager.h"
#include "tests/support/BackendTestSupport.h"

using Engine::LogCapture;
using TestSupport::PumpUntil;

namespace {

// One launch: a scene with the backend client and the remote configuration.
struct Launch {
    Engine::World world;
    BackendManager* backend;
    RemoteConfigManager* rc;
    // A count and not a flag, so that tests can tell one ready event from two.
    int ready = 0;
    // The callback refers to this object. Declared last, the subscription is destroyed first,
    // before the world that owns the configuration it listens to.
    Engine::Subscription sub;

    // The order matters: one frame lets the components start, then come the address and the
    // defaults, and the subscription is in place before Init so that no ready event can slip by.
    explicit Launch(const std::string& url) {
        auto* go = world.CreateObject("Services");
        backend = go->AddComponent<BackendManager>();
        rc = go->AddComponent<RemoteConfigManager>();
        world.Frame(1.0f / 60.0f);
        backend->Configure(url, TestSupport::c_Token, TestSupport::c_Key);
        rc->SetDefaultValue(RemoteConfigManager::DefaultTable());
        sub = rc->OnRemoteConfigReady.Subscribe([this] { ++ready; });
        rc->Init();
    }
    bool UntilReady() {
        return PumpUntil(world, [this] { return ready > 0; });
    }
};

// Each test gets an empty profile folder, so no cache of another test can answer it, and a clock
// that moves only when the test changes `now`.
class RemoteConfig : public ::testing::Test {
protected:
    TestSupport::TempDir profile;
    int64_t now = 1700000000;
    void SetUp() override {
        Engine::Application::SetProfileDir(profile.path());
        DateHelper::SetClock([this] { return now; });
    }
    void TearDown() override { DateHelper::ResetClock(); }
};

TEST_F(RemoteConfig, WithoutABackendEveryReadIsTheDefault) {
    LogCapture log;
    Launch l("http://192.0.2.1"); // refused before any network use: plain http off loopback
    // Ready comes even though nothing can be fetched, so a game waiting for it is not held up by a
    // missing backend.
    ASSERT_TRUE(l.UntilReady());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "dependencies"));
    EXPECT_FALSE(l.rc->IsFetchedFromRemote());
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 720);
    EXPECT_FLOAT_EQ(l.rc->GetFloatValue(ConstantKeys::RC_AdsCaping), 60.0f);
    EXPECT_EQ(l.rc->GetStringValue(ConstantKeys::RC_SurveyUrl), "");
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_RewardedShopCoins), 250);
    EXPECT_FALSE(l.rc->GetBoolValue(ConstantKeys::RC_SurveyFrequency));
    // Ten more frames would bring out a second event.
    TestSupport::RunFrames(l.world, 10);
    EXPECT_EQ(l.ready, 1);
}

TEST_F(RemoteConfig, ServerValuesReplaceDefaultsAndKeysItLacksKeepThem) {
    TestSupport::TestBackend server(
        "{\"energy_earn_time\": 600, \"survey_url\": \"https://example.org/s\", \"ads_caping\": 30.5}");
    Launch l(server.Url());
    ASSERT_TRUE(l.UntilReady());
    // Ready alone does not say where the values come from, as it is also raised with nothing but
    // defaults. The fetch is therefore waited for separately.
    ASSERT_TRUE(PumpUntil(l.world, [&] { return l.rc->IsFetchedFromRemote(); }));
    TestSupport::RunFrames(l.world, 2); // activation ends a frame later
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 600);
    EXPECT_EQ(l.rc->GetStringValue(ConstantKeys::RC_SurveyUrl), "https://example.org/s");
    EXPECT_FLOAT_EQ(l.rc->GetFloatValue(ConstantKeys::RC_AdsCaping), 30.5f);
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyMaxCapacity), 10) << "not on the server: the default";
    EXPECT_TRUE(std::filesystem::exists(profile.File(RemoteConfigService::c_CacheFile)));
}

TEST_F(RemoteConfig, ValuesThatDoNotConvertFallBackToTheDefault) {
    // Each key is a different mismatch: words where a number belongs, an integer above
    // 2,147,483,647, a number read as text, digits in quotes, and a whole number written as 12.0.
    // Those that convert are used, the others give the default.
    TestSupport::TestBackend server(
        "{\"energy_earn_time\": \"soon\", \"ads_caping\": \"fast\", \"review_min_rank\": 3000000000,"
        " \"survey_url\": 5, \"energy_arena_cost\": \"2\", \"survey_frequency\": 12.0}");
    Launch l(server.Url());
    ASSERT_TRUE(l.UntilReady());
    ASSERT_TRUE(PumpUntil(l.world, [&] { return l.rc->IsFetchedFromRemote(); }));
    TestSupport::RunFrames(l.world, 2);
    // Capturing starts after the fetch, so the count below covers the warnings of the reads alone.
    LogCapture log;
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 720);
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 720);
    EXPECT_EQ(log.Count("energy_earn_time"), 1u) << "warned once, not every frame";
    EXPECT_FLOAT_EQ(l.rc->GetFloatValue(ConstantKeys::RC_AdsCaping), 60.0f);
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_ReviewMinRank), 2) << "beyond 32 bits";
    EXPECT_EQ(l.rc->GetStringValue(ConstantKeys::RC_SurveyUrl), "5");
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyArenaCost), 2) << "numeric text converts";
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_SurveyFrequency), 12);
}

TEST_F(RemoteConfig, ASlowFetchLosesToTheTimeLimitButStillLandsLater) {
    // Read by the server's handler while the test steps frames, hence atomic. Until it is set the
    // request stays open without an answer.
    std::atomic<bool> answer{false};
    TestSupport::RawServer raw([&](const std::string&) {
        while (!answer) std::this_thread::yield();
        return TestSupport::RawServer::Answer(200, "{\"values\":{\"energy_earn_time\":300}}");
    });
    LogCapture log;
    Launch l(raw.Url());
    // 19.9 s of real (virtual) time: not yet.
    TestSupport::RunFrames(l.world, 19 * 60 + 54);
    EXPECT_EQ(l.ready, 0);
    TestSupport::RunFrames(l.world, 10);
    EXPECT_EQ(l.ready, 1) << "the limit is 20 s";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Fetch timed out"));
    EXPECT_FALSE(l.rc->IsFetchedFromRemote());
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 720);

    // The limit ended the waiting, not the request. Once released, the answer still replaces 720
    // with 300, so a value read at the ready event can change later in the same launch.
    answer = true;
    ASSERT_TRUE(PumpUntil(l.world, [&] { return l.rc->IsFetchedFromRemote(); }));
    TestSupport::RunFrames(l.world, 2);
    EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 300);
    EXPECT_EQ(l.ready, 1) << "no second ready event";
}

TEST_F(RemoteConfig, ASecondLaunchWithinThreeHoursIsAnsweredFromTheCache) {
    // Kept outside the block so that later launches ask the same address after its server has been
    // destroyed.
    std::string url;
    {
        TestSupport::TestBackend server("{\"energy_earn_time\": 480}");
        url = server.Url();
        Launch first(url);
        ASSERT_TRUE(first.UntilReady());
        ASSERT_TRUE(PumpUntil(first.world, [&] { return first.rc->IsFetchedFromRemote(); }));
        TestSupport::RunFrames(first.world, 2);
    } // the server is gone now

    // Two hours are within the limit. With no server left, the 480 below can come only from the
    // cache.
    now += 2 * 3600;
    {
        Launch second(url);
        ASSERT_TRUE(second.UntilReady());
        ASSERT_TRUE(PumpUntil(second.world, [&] { return second.rc->IsFetchedFromRemote(); }));
        TestSupport::RunFrames(second.world, 2);
        EXPECT_EQ(second.rc->Service().Info().lastFetchStatus, RemoteFetchStatus::Success);
        EXPECT_EQ(second.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 480);
    }

    // Together 7200 + 3601 = 10,801 s since the fetch, one more than three hours.
    now += 3600 + 1; // older than 3 hours: the fetch goes out, and fails
    LogCapture log;
    Launch third(url);
    ASSERT_TRUE(third.UntilReady());
    TestSupport::RunFrames(third.world, 5);
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(log.Contains("Fetch failed for unknown reason"));
    EXPECT_FALSE(third.rc->IsFetchedFromRemote());
    // Not the 480 still known from the first launch: a cache past its age is not used, even when
    // the fetch that should renew it fails.
    EXPECT_EQ(third.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), 720) << "defaults for the rest of the launch";
}

TEST_F(RemoteConfig, AThrottledFetchSaysUntilWhen) {
    TestSupport::RawServer raw([](const std::string&) {
        return TestSupport::RawServer::Answer(429, "{\"retryAfter\": 60}", "Too Many Requests");
    });
    LogCapture log;
    Launch l(raw.Url());
    ASSERT_TRUE(l.UntilReady());
    // The server sends seconds to wait, and the message gives a local time: now + 60. The fixed
    // clock makes the text exact.
    EXPECT_TRUE(log.Contains("Fetch throttled until " + DateHelper::Format(DateHelper::ToLocal(now + 60))));
    EXPECT_FALSE(l.rc->IsFetchedFromRemote());
}

// A broken or hostile backend: answers nested past the reader's depth fail the fetch (they
// crashed the game before), an answer of more keys than any configuration holds (the
// backend serves at most 10,000) fails at the cap instead of being read, one of 9,999 is
// read, and a throttle time far in the future does not wrap.
TEST_F(RemoteConfig, HostileConfigurationAnswersFailOrAreReadWithoutFreezingTheGame) {
    // Writes n filler keys and then energy_earn_time, so keys(9999) holds 10,000 in all. The key
    // that is checked comes last, so its value shows that the answer was read to the end.
    auto keys = [](int n) {
        std::string text = "{\"values\":{";
        for (int i = 0; i < n; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        return text + "\"energy_earn_time\":300}}";
    };
    // The brackets are balanced, so depth is the only thing wrong with this answer.
    std::string deep = "{\"values\":{\"energy_earn_time\":" + std::string(30000, '[') + std::string(30000, ']') + "}}";
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool fetched;
    };
    // The last two waits cannot simply be added to the clock: 1e300 does not fit in 64 bits, and
    // the largest integer leaves no room for `now`.
    const std::vector<Case> cases = {
        {"30,000 levels", 200, deep, false},
        {"150,000 keys", 200, keys(150000), false},
        {"10,000 keys", 200, keys(9999), true},
        {"a retry time past any clock", 429, "{\"retryAfter\": 1e300}", false},
        {"a retry time of the largest integer", 429, "{\"retryAfter\": 9223372036854775807}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A profile for each case, set before the Launch. The clock stands still, so the cache
        // written by the 10,000-key answer would otherwise still be fresh and answer the cases
        // after it.
        TestSupport::TempDir own("rc");
        Engine::Application::SetProfileDir(own.path());
        TestSupport::RawServer raw(
            [&](const std::string&) { return TestSupport::RawServer::Answer(c.status, c.body, "Answer"); });
        Launch l(raw.Url());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(l.UntilReady());
        TestSupport::RunFrames(l.world, 2);
        // Measured in real time, because the 20 s limit counts the time of the frames and would
        // not show a reader that blocks one of them.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
        EXPECT_EQ(l.rc->IsFetchedFromRemote(), c.fetched);
        EXPECT_EQ(l.rc->GetIntValue(ConstantKeys::RC_EnergyEarnTime), c.fetched ? 300 : 720);
    }
}

} // namespace
