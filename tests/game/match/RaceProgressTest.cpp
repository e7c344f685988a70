// Checkpoints, laps, lap and race times on game time, ranks, and the player's personal best.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/SaveManager.h"
#include "game/drivers/RubberBanding.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"

namespace {
// Drives CarRaceProgress through hand-written checkpoint sequences and checks its laps, totals,
// times, rank and saved best; a plain table test of RubberBanding::Factor closes the file. Make
// adds a started component to a new car, Pass feeds it checkpoint indexes, and Wait moves the
// shared game clock between passes. Wait runs no frames, so lap times come from the clock readings
// at the checkpoint calls alone. The clock is not set back between cables or cases, so times hold
// only as differences from a car's first crossing of the line.
class RaceProgressTest : public TestSupport::WorldFixture {
protected:
    // StartGame has to come before any PassCheckpoint call, because a component that was not
    // started counts nothing.
    CarRaceProgress* Make(int checkpoints, int laps, bool player = false, const std::string& level = "") {
        auto* p = m_world->CreateObject("Car")->AddComponent<CarRaceProgress>();
        p->InitRace(checkpoints, laps, level);
        p->SetDriver(player, 0.5f);
        p->StartGame();
        return p;
    }
    void Pass(CarRaceProgress* p, std::initializer_list<int> seq) {
        for (int i : seq) p->PassCheckpoint(i);
    }
    void Wait(double seconds) { Engine::Time::time += seconds; }
};
} // namespace

// Index 0 is the start line, and its first crossing adds to the total but completes no lap. With
// 10 checkpoints a full lap therefore totals 11: ten passes plus the line again. A refused index
// changes nothing, so in {0, 1, 2, 0, 3, 0} the early 0 is dropped, 3 is still the next one
// accepted, and the total is 5 with one lap.
TEST_F(RaceProgressTest, CheckpointSequences) {
    struct Case {
        const char* what;
        int count;
        std::vector<int> seq;
        int laps, total, last;
    } cases[] = {
        {"one full lap", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 1, 11, 0},
        {"a skipped checkpoint is ignored", 10, {0, 2}, 0, 1, 0},
        {"the start line twice counts once", 10, {0, 0}, 0, 1, 0},
        {"driving backwards is ignored", 10, {0, 1, 2, 1, 0}, 0, 3, 2},
        {"the line before the last checkpoint is ignored", 4, {0, 1, 2, 0, 3, 0}, 1, 5, 0},
        {"first checkpoint before the line is refused", 4, {1, 0, 1}, 0, 2, 1},
        {"two checkpoints make laps", 2, {0, 1, 0, 1, 0}, 2, 5, 0},
    };
    for (auto& c : cases) {
        CarRaceProgress* p = Make(c.count, 3);
        for (int i : c.seq) p->PassCheckpoint(i);
        EXPECT_EQ(p->CurrentLaps(), c.laps) << c.what;
        EXPECT_EQ(p->TotalCheckpoints(), c.total) << c.what;
        EXPECT_EQ(p->CurrentCheckpoint(), c.last) << c.what;
    }
}

TEST_F(RaceProgressTest, OnlyThePlayersInvalidCheckpointsAreLoggedAndNothingCountsBeforeTheStart) {
    Engine::LogCapture log;
    CarRaceProgress* ai = Make(10, 3);
    Pass(ai, {0, 2});
    EXPECT_EQ(log.Count("Invalid Checkpoint"), 0u);
    CarRaceProgress* player = Make(10, 3, true);
    Pass(player, {0, 2});
    EXPECT_EQ(log.Count("Invalid Checkpoint : 2"), 1u);

    // Built without Make, since that would call StartGame.
    auto* idle = m_world->CreateObject("Idle")->AddComponent<CarRaceProgress>();
    idle->InitRace(10, 3);
    idle->PassCheckpoint(0);
    EXPECT_EQ(idle->TotalCheckpoints(), 0);
}

TEST_F(RaceProgressTest, LapTimesBestLapsAndTheFinish) {
    CarRaceProgress* p = Make(3, 2);
    std::vector<std::pair<float, bool>> laps;
    auto sub = p->OnLapChanged.Subscribe([&](float t, bool best) { laps.push_back({t, best}); });
    Pass(p, {0, 1, 2});
    Wait(40.0);
    Pass(p, {0, 1, 2});
    Wait(40.0);
    // Only one lap is complete here: the first crossing of the line opened lap one and the second
    // closed it. The third crossing finishes the two-lap race at 40 + 40 = 80 s.
    EXPECT_FALSE(p->HasFinishedRace());
    Pass(p, {0});
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_NEAR(laps[0].first, 40.0f, 1e-3f);
    EXPECT_TRUE(laps[0].second);
    EXPECT_TRUE(laps[1].second); // equal times count as best
    EXPECT_TRUE(p->HasFinishedRace());
    EXPECT_TRUE(p->RankLocked());
    EXPECT_NEAR(p->RaceTime(), 80.0f, 1e-3f);
    // The rank is locked; later laps do not rewrite the finishing time.
    p->SetRank(5);
    EXPECT_EQ(p->Rank(), 1);
    Wait(10.0);
    // Laps go on counting after the finish, so this makes a third one while RaceTime stays at 80.
    Pass(p, {1, 2, 0});
    EXPECT_EQ(p->CurrentLaps(), 3);
    EXPECT_NEAR(p->RaceTime(), 80.0f, 1e-3f);
}

TEST_F(RaceProgressTest, RanksHaveAFloorOfOneAndCheckpointOverridesTakeALapOff) {
    CarRaceProgress* p = Make(5, 3);
    p->SetRank(0);
    EXPECT_EQ(p->Rank(), 1);
    EXPECT_EQ(p->DebugRank, 0);
    Pass(p, {0, 1, 2, 3, 4, 0, 1});
    EXPECT_EQ(p->TotalCheckpoints(), 7);
    // The lap offset also comes off the total, at five checkpoints a lap: 7 - 5 = 2. The second
    // call would give 2 - 5 = -3, which is held at 0.
    p->ForceCurrentCheckpoint(4, -1);
    EXPECT_EQ(p->CurrentCheckpoint(), 4);
    EXPECT_EQ(p->CurrentLaps(), 0);
    EXPECT_EQ(p->TotalCheckpoints(), 2);
    p->ForceCurrentCheckpoint(4, -1);
    EXPECT_EQ(p->TotalCheckpoints(), 0); // never below zero
}

TEST_F(RaceProgressTest, PersonalBestIsStoredOnlyWhenBeaten) {
    GameBoot::BuildScene();
    Frames(1);
    SaveManager* save = SaveManager::Instance();
    ASSERT_NE(save, nullptr);
    LevelManager::Instance()->Init(false);
    const std::string level = LevelManager::Instance()->CurrentLevelId();
    const std::string key = "race_pb_" + level;
    struct Case {
        float stored, time;
        bool pb;
        float after;
    } cases[] = {{0.0f, 50.0f, true, 50.0f},
                 {0.05f, 70.0f, true, 70.0f},
                 {60.0f, 55.0f, true, 55.0f},
                 {40.0f, 55.0f, false, 40.0f}};
    // A stored 0 or 0.05 does not stand as a time to beat, so 70 s still replaces 0.05. Against a
    // real time only a lower one wins: 55 beats 60 but leaves 40 in place.
    for (auto& c : cases) {
        save->SetFloat(key, c.stored);
        // Cleared for each case, or the level written by the third row would still be there when
        // the fourth, which sets no best, is checked.
        save->SetString("last_pb", "");
        CarRaceProgress* p = Make(2, 1, true, level);
        Pass(p, {0, 1});
        Wait(c.time);
        Pass(p, {0});
        EXPECT_EQ(p->IsPersonalBest(), c.pb) << c.stored << " vs " << c.time;
        EXPECT_NEAR(save->GetFloat(key, -1.0f), c.after, 1e-3f);
        EXPECT_EQ(save->GetString("last_pb", "x"), c.pb ? level : "");
    }
}

// With 10 checkpoints, a car at 9 and a player at 1 are 2 apart across the line, not 8, so the car
// trails and gets the full 2.0. Leading scales over the window: 2 of 5 gives 1 + 0.4 * (0.5 - 1) =
// 0.8. A gap of one returns the previous factor, while a gap of zero resets it to 1.
TEST(RubberBandingTest, GapsAreCountedTheShortWayRound) {
    RubberBandingSettings s; // 0.5..2, before 5, behind 2
    struct Case {
        const char* what;
        int n, car, player;
        float previous, expected;
    } cases[] = {
        {"same checkpoint", 10, 5, 5, 1.7f, 1.0f},
        {"negative indexes count as 0", 10, -1, 0, 1.7f, 1.0f},
        {"leading by 2 of a window of 5", 10, 5, 3, 1.0f, 1.0f + 0.4f * -0.5f},
        {"leading by 5 or more: full slow-down", 20, 10, 4, 1.0f, 0.5f},
        {"leading by 1 keeps the factor", 10, 5, 4, 0.9f, 0.9f},
        {"trailing by 2: full speed-up", 10, 3, 5, 1.0f, 2.0f},
        {"trailing by 1 keeps the factor", 10, 3, 4, 1.3f, 1.3f},
        {"trailing across the line", 10, 9, 1, 1.0f, 2.0f},
        {"exactly halfway counts as trailing", 10, 0, 5, 1.0f, 2.0f},
    };
    for (auto& c : cases)
        EXPECT_NEAR(RubberBanding::Factor(c.previous, s, c.n, c.car, c.player), c.expected, 1e-5f) << c.what;
    // Positions 3 and 5 would give 2.0 when enabled; switched off, the result is 1, not the
    // previous 1.5.
    s.enabled = false;
    EXPECT_FLOAT_EQ(RubberBanding::Factor(1.5f, s, 10, 3, 5), 1.0f);
}
