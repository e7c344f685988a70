// Energy: spending, regeneration per frame, across pause and resume and across relaunches,
// with a controllable clock.
#include <cstdlib>

#include "tests/game/progression/ProgressionFixture.h"
#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"

namespace {

using K = ConstantKeys;

class EnergyTest : public ProgressionFixture {
protected:
    void SetStamp(int64_t unixSeconds) {
        save->SetString(K::PP_EnergyUpdateTime, DateHelper::Format(DateHelper::ToLocal(unixSeconds)));
    }
};

TEST_F(EnergyTest, FirstLaunchGivesTheFirstCapacity) {
    int earned = 0;
    auto sub = prog->Energy().OnEnergyEarned.Subscribe([&] { ++earned; });
    Launch();
    EXPECT_EQ(prog->Energy().GetEnergy(), 20);
    EXPECT_GE(earned, 1);
    EXPECT_EQ(save->GetString(K::PP_EnergyUpdateTime, ""), DateHelper::Format(DateHelper::ToLocal(m_now)));
}

TEST_F(EnergyTest, RelaunchRegeneratesByElapsedTime) {
    Launch();
    struct Case {
        int energy;
        int64_t ago;
        int expected;
        double timer;
    } cases[] = {
        {3, 7200, 10, 0.0}, // 10 points earned, clamped to the capacity
        {3, 720 * 2 + 100, 5, 100.0}, {9, 719, 9, 719.0}, {12, 99999, 12, 0.0}, // above capacity: nothing happens
        {3, -3600, 3, 0.0}, // stamp in the future (clock set back): no loss
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.energy) + " after " + std::to_string(c.ago));
        inv->SetCurrency("energy", c.energy);
        SetStamp(m_now - c.ago);
        Relaunch();
        EXPECT_EQ(prog->Energy().GetEnergy(), c.expected);
        EXPECT_NEAR(prog->Energy().NextLifeTimer(), c.timer, 0.01);
    }
}

TEST_F(EnergyTest, AClockSetBackRestartsTheCountFromNow) {
    Launch();
    inv->SetCurrency("energy", 3);
    SetStamp(m_now + 5000); // the clock went back by 5000 s since the stamp
    Relaunch();
    EXPECT_EQ(prog->Energy().GetEnergy(), 3);
    EXPECT_EQ(save->GetString(K::PP_EnergyUpdateTime, ""), DateHelper::Format(DateHelper::ToLocal(m_now)));
    m_now += 720;
    Relaunch();
    EXPECT_EQ(prog->Energy().GetEnergy(), 4); // regeneration resumed without waiting for the old stamp
}

TEST_F(EnergyTest, AnUnreadableStampCountsAsNow) {
    Launch();
    inv->SetCurrency("energy", 2);
    save->SetString(K::PP_EnergyUpdateTime, "not a date");
    Engine::LogCapture log;
    Relaunch();
    EXPECT_EQ(prog->Energy().GetEnergy(), 2);
    EXPECT_TRUE(log.Contains("is unusable"));
    EXPECT_TRUE(DateHelper::Parse(save->GetString(K::PP_EnergyUpdateTime, "")).has_value());
}

TEST_F(EnergyTest, SpendingFloorsAtZeroAndCountsGames) {
    Launch();
    int spent = 0;
    auto sub = prog->Energy().OnEnergySpent.Subscribe([&] { ++spent; });
    prog->Energy().SetEnergy(1);
    EXPECT_TRUE(prog->Energy().ConsumeEnergyToPlay());
    EXPECT_EQ(prog->Energy().GetEnergy(), 0);
    EXPECT_FALSE(prog->Energy().ConsumeEnergyToPlay());
    EXPECT_EQ(prog->Energy().GetEnergy(), 0);
    EXPECT_EQ(prog->Energy().GamesCount(), 1);
    EXPECT_EQ(spent, 1);
}

TEST_F(EnergyTest, CountdownsFromTheTimer) {
    Launch();
    prog->Energy().SetEnergy(9);
    prog->Energy().RefreshEnergy(700.0f);
    EXPECT_EQ(prog->Energy().GetSecondsLeftForNextEnergy(), 20);
    EXPECT_EQ(prog->Energy().GetSecondsLeftForFullEnergy(), 20);
    prog->Energy().SetEnergy(7);
    EXPECT_EQ(prog->Energy().GetSecondsLeftForFullEnergy(), 20 + 2 * 720);
    prog->Energy().SetEnergy(10);
    EXPECT_EQ(prog->Energy().GetSecondsLeftForNextEnergy(), 0);
    EXPECT_EQ(prog->Energy().GetSecondsLeftForFullEnergy(), 0);
}

TEST_F(EnergyTest, FramesRegenerateBelowCapacityOnly) {
    Launch();
    prog->Energy().SetEnergy(8);
    for (int i = 0; i < 720 * 60; ++i) prog->Energy().RefreshEnergy(1.0f / 60.0f);
    prog->Energy().RefreshEnergy(0.1f);
    EXPECT_EQ(prog->Energy().GetEnergy(), 9);
    EXPECT_LT(prog->Energy().NextLifeTimer(), 1.0);
    // A rewarded refill passes the capacity; the timer then stands still.
    prog->Energy().SetEnergy(10);
    prog->Energy().AddEnergy(1);
    EXPECT_EQ(prog->Energy().GetEnergy(), 11);
    const double timer = prog->Energy().NextLifeTimer();
    prog->Energy().RefreshEnergy(5000.0f);
    EXPECT_EQ(prog->Energy().GetEnergy(), 11);
    EXPECT_EQ(prog->Energy().NextLifeTimer(), timer);
}

TEST_F(EnergyTest, PauseAndResumeCreditTheTimeAway) {
    Launch();
    prog->Energy().SetEnergy(5);
    prog->OnApplicationPause(true);
    m_now += 720 * 3 + 30;
    prog->OnApplicationPause(false);
    EXPECT_EQ(prog->Energy().GetEnergy(), 8);
    EXPECT_NEAR(prog->Energy().NextLifeTimer(), 30.0, 0.01);

    // At full energy the paused seconds wait in the timer for the first step after spending.
    prog->Energy().SetEnergy(10);
    prog->OnApplicationPause(true);
    m_now += 700;
    prog->OnApplicationPause(false);
    EXPECT_EQ(prog->Energy().GetEnergy(), 10);
    EXPECT_NEAR(prog->Energy().NextLifeTimer(), 730.0, 0.01);
    ASSERT_TRUE(prog->Energy().ConsumeEnergyToPlay());
    prog->Energy().RefreshEnergy(0.02f);
    EXPECT_EQ(prog->Energy().GetEnergy(), 10);

    // A clock set back while paused credits nothing and takes nothing.
    prog->Energy().SetEnergy(4);
    prog->OnApplicationPause(true);
    m_now -= 10000;
    prog->OnApplicationPause(false);
    EXPECT_EQ(prog->Energy().GetEnergy(), 4);
    EXPECT_GE(prog->Energy().NextLifeTimer(), 0.0);
}

TEST_F(EnergyTest, AnEarnTimeOfZeroFallsBackToTheDefault) {
    auto table = RemoteConfigManager::DefaultTable();
    table[K::RC_EnergyEarnTime] = 0;
    rc->SetDefaultValue(table);
    EXPECT_EQ(prog->Energy().EnergyEarnTime(), 720);
    Launch();
    prog->Energy().SetEnergy(2);
    prog->Energy().AddEnergy(1440.0);
    EXPECT_EQ(prog->Energy().GetEnergy(), 4);
    table[K::RC_EnergyEarnTime] = -5;
    rc->SetDefaultValue(table);
    prog->Energy().AddEnergy(720.0);
    EXPECT_EQ(prog->Energy().GetEnergy(), 5);
}

TEST_F(EnergyTest, RemoteParametersAreReadAtEveryCall) {
    Launch();
    auto table = RemoteConfigManager::DefaultTable();
    table[K::RC_EnergyMaxCapacity] = 30;
    table[K::RC_EnergyArenaCost] = 3;
    rc->SetDefaultValue(table);
    prog->Energy().SetEnergy(2);
    EXPECT_FALSE(prog->Energy().HasEnoughEnergyToPlay());
    prog->Energy().SetEnergy(25);
    EXPECT_FALSE(prog->Energy().HasMaxEnergy());
    prog->Energy().AddEnergy(720.0 * 10);
    EXPECT_EQ(prog->Energy().GetEnergy(), 30);
}

// The stamp is local wall-clock time without a zone: across a daylight-saving change the
// elapsed time must still be the real one.
TEST_F(EnergyTest, ElapsedTimeIsRightAcrossADaylightSavingChange) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    // 2024-03-31 01:30 local (UTC+1), the clocks jump to 03:00 at 02:00; now is 04:30 local
    // (UTC+2): three local hours apart on the wall, two real hours.
    DateTime before{2024, 3, 31, 1, 30, 0};
    const int64_t stamp = DateHelper::FromLocal(before);
    m_now = stamp + 2 * 3600;
    ASSERT_EQ(DateHelper::Format(DateHelper::ToLocal(m_now)), "03/31/2024 04:30:00");
    Launch();
    inv->SetCurrency("energy", 0);
    save->SetString(K::PP_EnergyUpdateTime, DateHelper::Format(before));
    auto table = RemoteConfigManager::DefaultTable();
    table[K::RC_EnergyEarnTime] = 3600;
    rc->SetDefaultValue(table);
    prog->Energy().RestoreEnergyOnLaunch();
    EXPECT_EQ(prog->Energy().GetEnergy(), 2); // two real hours, not the three on the wall
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
