// Whole matches on the real main scene, headless: a fight to its end and a race to its finish
// with computer drivers (the player's car on autopilot), the match simulator as a program,
// and a match started from the command line and read through the console.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/cars/Car.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"

using Engine::Json;

namespace {
class MatchScenario : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Engine::Physics::LoadSettings();
        Engine::Templates::Instantiate("scenes/main");
        for (int i = 0; i < 600 && State() != "menu" && State() != "gdpr"; ++i) Frames(1);
        ASSERT_TRUE(State() == "menu" || State() == "gdpr") << State();
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    // Plays the level to "success" (at most maxSeconds of game time); false when it did not end.
    bool Play(const std::string& level, unsigned seed, int rank, float maxSeconds) {
        SaveManager::Instance()->SetLevel(rank);
        CarsManager::Instance()->m_autopilot = true;
        EXPECT_TRUE(LevelManager::Instance()->SelectLevelId(level));
        Engine::Rng::Seed(seed);
        StateManager::Instance()->ChangeState("game");
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && State() != "success"; ++i) Frames(1);
        return State() == "success";
    }
};
} // namespace

TEST_F(MatchScenario, AFightEndsAndOnlyThePlayersKillsAreCounted) {
    int playerKillEvents = 0;
    auto sub = CarsManager::Instance()->OnCarOut.Subscribe([&](const CarOutRecord& r) {
        Car* k = r.killer.Get();
        if (r.cause == CarOutCause::Wreck && k && k->IsPlayer()) ++playerKillEvents;
    });
    ASSERT_TRUE(Play("arena_foundry", 4, 3, 200.0f));
    CarsManager* cm = CarsManager::Instance();
    EXPECT_EQ(cm->CarsTotal(), 20);
    EXPECT_EQ(cm->PlayerKills(), playerKillEvents);
    int exploded = 0;
    for (Car* c : cm->GetCars())
        if (!c->Alive() && c->gameObject()->activeInHierarchy() && !c->IsPlayer()) ++exploded;
    // Computer cars destroy each other too, but only the player's kills count.
    EXPECT_GT(exploded, cm->PlayerKills());
    Car* player = cm->GetPlayerCar();
    ASSERT_NE(player, nullptr);
    if (player->Alive())
        EXPECT_EQ(cm->PlayerPosition(), 1); // the last car standing
    else
        EXPECT_GE(cm->PlayerPosition(), 2);
    EXPECT_FALSE(cm->InGame());
    EXPECT_TRUE(cm->Ended());
    for (Car* c : cm->GetCars()) EXPECT_FALSE(c->IsPlaying());
}

TEST_F(MatchScenario, ARaceIsFinishedByTheComputerDriversAndThePersonalBestIsStored) {
    ASSERT_TRUE(Play("race_loop", 1, 3, 200.0f));
    CarsManager* cm = CarsManager::Instance();
    Car* player = cm->GetPlayerCar();
    auto* prog = player->gameObject()->GetComponent<CarRaceProgress>();
    ASSERT_TRUE(prog->HasFinishedRace());
    EXPECT_EQ(prog->CurrentLaps(), 3);
    EXPECT_GT(prog->RaceTime(), 30.0f);
    EXPECT_TRUE(prog->IsPersonalBest()); // a fresh profile has no time yet
    SaveManager* save = SaveManager::Instance();
    EXPECT_NEAR(save->GetFloat("race_pb_race_loop", 0.0f), prog->RaceTime(), 1e-3f);
    EXPECT_EQ(save->GetString("last_pb", ""), "race_loop");
    // Every finished car has its own rank, the player's included, and the ranks follow times.
    std::set<int> ranks;
    int finished = 0;
    for (Car* c : cm->GetCars()) {
        auto* rp = c->gameObject()->GetComponent<CarRaceProgress>();
        if (!rp->HasFinishedRace()) continue;
        ++finished;
        ranks.insert(rp->Rank());
        for (Car* o : cm->GetCars()) {
            auto* orp = o->gameObject()->GetComponent<CarRaceProgress>();
            if (orp->HasFinishedRace() && orp->RaceTime() < rp->RaceTime() - 1e-3f) {
                EXPECT_LT(orp->Rank(), rp->Rank());
            }
        }
    }
    EXPECT_GE(finished, 6);
    EXPECT_EQ(static_cast<int>(ranks.size()), finished);
    EXPECT_EQ(cm->PlayerPosition(), prog->Rank());

    // A second race on the same store: a slower time is no record and keeps the stored one.
    save->SetFloat("race_pb_race_loop", 1.0f);
    ASSERT_TRUE(Play("race_loop", 2, 3, 200.0f));
    EXPECT_FALSE(cm->GetPlayerCar()->gameObject()->GetComponent<CarRaceProgress>()->IsPersonalBest());
    EXPECT_FLOAT_EQ(save->GetFloat("race_pb_race_loop", 0.0f), 1.0f);
}

TEST(SimulatorProgram, ListsLevelsRunsMatchesAndRefusesBadArguments) {
    auto run = [](const std::string& args, std::string& out) {
        std::string cmd = std::string(SKIDLARK_BINARY) + " simulate " + args + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        out.clear();
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        int rc = p ? pclose(p) : -1;
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    std::string out;
    ASSERT_EQ(run("--list", out), 0);
    for (const char* id :
         {"arena_crater", "arena_docks", "arena_rooftop", "arena_foundry", "race_loop", "race_canyon", "race_harbour"})
        EXPECT_NE(out.find(std::string(id) + "\n"), std::string::npos) << id;
    EXPECT_EQ(run("--level nowhere", out), 2);
    EXPECT_EQ(run("--level race_loop --matches 0", out), 2);

    ASSERT_EQ(run("--level race_loop --seed 5 --json", out), 0) << out;
    Json m = Json::ParseOrNull(out.substr(0, out.find('\n')));
    EXPECT_EQ(m["level"].AsString(""), "race_loop");
    EXPECT_EQ(m["mode"].AsString(""), "race");
    EXPECT_EQ(m["seed"].AsInt(), 5);
    EXPECT_TRUE(m["ended"].AsBool());
    EXPECT_GT(m["length"].AsDouble(), 2.0);
    ASSERT_EQ(m["cars"].size(), 8u);
    int players = 0;
    for (const Json& c : m["cars"].items()) {
        if (c["player"].AsBool()) {
            ++players;
            // A race ends when the player finishes or is lost.
            EXPECT_TRUE(c["finished"].AsBool() || !c["alive"].AsBool()) << c.Dump();
        }
        for (const char* k :
             {"name", "position", "kills", "alive", "finished", "race_time", "best_lap", "falls", "recoveries"})
            EXPECT_TRUE(c.Contains(k)) << k;
    }
    EXPECT_EQ(players, 1);
    // The same seed replays the same match.
    std::string again;
    run("--level race_loop --seed 5 --json", again);
    EXPECT_EQ(out, again);
}

TEST(MatchConsoleScenario, LevelOptionStartsTheMatchAndTheConsoleReportsIt) {
    const TestSupport::TempDir tmp("match");
    const std::string& profile = tmp.path();
    TestSupport::GameProcess game({"--seed", "3", "--level", "arena_crater", "--autopilot"}, profile);
    Json s = game.Send(R"({"cmd":"until","state":"game","timeout":10})");
    ASSERT_TRUE(s.GetBool("ok")) << s.Dump();
    // The intro and the countdown come first: nobody drives before "GO".
    game.Send(R"({"cmd":"advance","seconds":2})");
    Json m = game.Send(R"({"cmd":"match"})");
    EXPECT_FALSE(m.GetBool("started", true));
    game.Send(R"({"cmd":"advance","seconds":8})");
    m = game.Send(R"({"cmd":"match"})");
    EXPECT_EQ(m.GetString("level"), "arena_crater");
    EXPECT_EQ(m.GetString("mode"), "fight");
    EXPECT_TRUE(m.GetBool("started"));
    EXPECT_GT(m.GetDouble("time"), 1.0);
    EXPECT_FALSE(m.GetBool("ended", true));
    Json cars = game.Send(R"({"cmd":"cars"})");
    ASSERT_EQ(cars["cars"].size(), 8u);
    const Json& first = cars["cars"][0];
    EXPECT_TRUE(first["player"].AsBool());
    EXPECT_EQ(first["damage"].members().size(), 6u);
    EXPECT_TRUE(first["alive"].AsBool());
    EXPECT_GT(first["speed"].AsDouble(), 1.0);
    EXPECT_EQ(game.Send(R"({"cmd":"until","state":"success","timeout":300})").GetBool("ok"), true);
    EXPECT_TRUE(game.Send(R"({"cmd":"match"})").GetBool("ended"));
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}
