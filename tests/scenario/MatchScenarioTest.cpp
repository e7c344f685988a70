// Whole matches on the real main scene, headless: a fight to its end and a race to its finish
// with computer drivers (the player's car on autopilot), the match simulator as a program,
// and a match started from the command line and read through the console.
#include <gtest/gtest.h>
#include "game/flow/GameManager.h"
#include "game/app/GameBoot.h"

#include <fstream>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "tests/support/TempDir.h"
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
        GameBoot::BuildScene();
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
        GameManager::Instance()->ChangeState(GameState::Game);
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

namespace {
// Runs the game program with the arguments; standard output in out, the exit code returned.
int RunProgram(const std::string& args, std::string& out) {
    std::string cmd = std::string(SKIDLARK_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int rc = p ? pclose(p) : -1;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
} // namespace

TEST(SimulatorProgram, EveryMatchOfABatchReplaysAloneWithItsSeed) {
    std::string batch, alone;
    ASSERT_EQ(RunProgram("simulate --level arena_crater --seed 7 --matches 3 --json", batch), 0) << batch;
    std::vector<std::string> lines = Lines(batch);
    ASSERT_EQ(lines.size(), 3u);
    for (int i : {1, 2}) {
        ASSERT_EQ(RunProgram("simulate --level arena_crater --seed " + std::to_string(7 + i) + " --json", alone), 0);
        // Names, opponents, every car's result: the whole line is the same.
        EXPECT_EQ(lines[static_cast<size_t>(i)], Lines(alone).at(0)) << "match " << i;
    }
    Json m = Json::ParseOrNull(lines[2]);
    EXPECT_EQ(m["seed"].AsInt(), 9);
    for (const Json& c : m["cars"].items()) {
        const std::string out = c["out"].AsString("?");
        EXPECT_TRUE(out == "" || out == "wreck" || out == "fall") << c.Dump();
        // A car that left has the time it left at; one still in has none.
        if (out.empty())
            EXPECT_LT(c["time_out"].AsDouble(), 0.0);
        else
            EXPECT_LE(c["time_out"].AsDouble(), m["length"].AsDouble());
        EXPECT_EQ(c["explosions"].AsInt(), out == "wreck" ? 1 : 0);
        for (const char* k : {"kills", "damage_dealt", "damage_taken"}) EXPECT_TRUE(c.Contains(k)) << k;
    }
}

TEST(SimulatorProgram, TheSubcommandMayFollowTheOptionsAndTheSummaryAddsUpTheBatch) {
    const TestSupport::TempDir tmp("simulate-order");
    std::string out;
    // Options before the sub-command: still the simulator, on the named profile.
    ASSERT_EQ(RunProgram("--profile " + tmp.path() + " simulate --matches 2 --level arena_docks --summary --json", out),
              0)
        << out;
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out; // two matches, the summary's head and its row
    int explosions = 0, falls = 0, matchCars = 0;
    for (int i : {0, 1}) {
        // Kept in a variable: a temporary in the range expression would die before the loop.
        const Json match = Json::ParseOrNull(lines[static_cast<size_t>(i)]);
        for (const Json& c : match["cars"].items()) {
            ++matchCars;
            explosions += c["explosions"].AsInt();
            falls += c["falls"].AsInt();
        }
    }
    EXPECT_EQ(lines[2].rfind("level", 0), 0u) << lines[2];
    std::istringstream row(lines[3]);
    std::string level;
    int matches = 0, cars = 0, rowExplosions = -1, rowFalls = -1;
    row >> level >> matches >> cars >> rowExplosions >> rowFalls;
    EXPECT_EQ(level, "arena_docks");
    EXPECT_EQ(matches, 2);
    EXPECT_EQ(cars, matchCars);
    EXPECT_EQ(cars, 16); // the docks' eight cars, twice
    EXPECT_EQ(rowExplosions, explosions);
    EXPECT_EQ(rowFalls, falls);
    // The same options with the same seed print the same: the batch seed does not leak into start-up.
    std::string again;
    ASSERT_EQ(RunProgram("simulate --level arena_docks --summary --json --matches 2", again), 0);
    EXPECT_EQ(out, again);

    // A sub-command after another word is refused, not taken for the windowed game.
    EXPECT_EQ(RunProgram("--headless skidlark://survey simulate --level arena_docks", out), 2);
    EXPECT_EQ(RunProgram("--headless simulate --level arena_docks --seed x", out), 2);
}

TEST(SimulatorProgram, TheIdleDriverLeavesThePlayersCarAloneAndARunLogsNoErrors) {
    const TestSupport::TempDir tmp("simulate-idle");
    // A clean batch says nothing on standard error: no error lines (the local backend used
    // to refuse the simulator's score posts).
    const std::string err = tmp.File("stderr.txt");
    std::string out;
    const std::string cmd = std::string(SKIDLARK_BINARY) +
                            " simulate --level arena_foundry --seed 11 --matches 3 --json >/dev/null 2>" + err;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream errIn(err);
    for (std::string line; std::getline(errIn, line);) EXPECT_NE(line.rfind("E ", 0), 0u) << line;

    // 40 s of a race: the computer drives the player's car round at least a lap; with the
    // idle driver nobody does, and the match does not end (exit code 1).
    auto playerCar = [](const std::string& row) {
        const Json cars = Json::ParseOrNull(row)["cars"];
        for (const Json& c : cars.items())
            if (c["player"].AsBool()) return c;
        return Json::MakeObject();
    };
    ASSERT_EQ(RunProgram("simulate --level race_loop --seed 3 --timeout 40 --json", out), 1) << out;
    EXPECT_EQ(Json::ParseOrNull(Lines(out).at(0))["driver"].AsString(""), "computer");
    EXPECT_GE(playerCar(Lines(out).at(0))["laps"].AsInt(), 1) << out;
    ASSERT_EQ(RunProgram("simulate --level race_loop --seed 3 --timeout 40 --driver idle --json --summary", out), 1);
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(Json::ParseOrNull(lines[0])["driver"].AsString(""), "idle");
    const Json idle = playerCar(lines[0]);
    EXPECT_EQ(idle["laps"].AsInt(), 0) << idle.Dump();
    EXPECT_FALSE(idle["finished"].AsBool());
    EXPECT_NE(lines[1].find("driver"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].substr(lines[2].find_last_not_of(' ') - 3), "idle") << lines[2];
    EXPECT_EQ(RunProgram("simulate --level race_loop --driver nobody", out), 2);
}

TEST(SimulatorProgram, SeededFightsOnEveryArenaEndAndAreWonByWrecking) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIDLARK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SKIDLARK_UNDER_ASAN)
    // Twelve whole fights of the sanitizer-built game take longer than the test may run on a
    // small machine; the normal build runs this batch, the sanitizers check the same code
    // through the shorter simulator tests.
    GTEST_SKIP() << "too long under the address sanitizer; run by the normal build";
#endif
    // A small batch per arena: a check of the rules, not the balance table (docs/balance.md).
    int wrecks = 0, falls = 0;
    for (const char* level : {"arena_crater", "arena_docks", "arena_rooftop", "arena_foundry"}) {
        std::string out;
        ASSERT_EQ(RunProgram(std::string("simulate --level ") + level + " --matches 3 --json", out), 0)
            << level << " has a match that did not end";
        int arenaWrecks = 0, arenaFalls = 0;
        for (const std::string& line : Lines(out)) {
            Json m = Json::ParseOrNull(line);
            EXPECT_TRUE(m["ended"].AsBool()) << level << " seed " << m["seed"].AsInt();
            // The showdown ends every fight: none is left to the level's time limit.
            EXPECT_FALSE(m["time_up"].AsBool()) << level << " seed " << m["seed"].AsInt();
            for (const Json& c : m["cars"].items()) {
                arenaWrecks += c["explosions"].AsInt();
                arenaFalls += c["falls"].AsInt();
            }
        }
        // At least one car out in three is a wreck in every arena.
        EXPECT_GE(2 * arenaWrecks, arenaFalls) << level << ": " << arenaWrecks << " wrecks, " << arenaFalls << " falls";
        wrecks += arenaWrecks;
        falls += arenaFalls;
    }
    EXPECT_GE(wrecks, falls);
}

TEST(SimulatorProgram, SeededRacesKeepTheirCarsOnTheTrack) {
#if defined(__SANITIZE_ADDRESS__) || defined(SKIDLARK_UNDER_ASAN)
    GTEST_SKIP() << "too long under the address sanitizer; run by the normal build";
#endif
    // Two races per track: fewer than one car in twenty may leave it (the full table is in
    // docs/balance.md), and every race ends with cars across the line.
    int cars = 0, falls = 0;
    for (const char* level : {"race_loop", "race_canyon", "race_harbour"}) {
        std::string out;
        ASSERT_EQ(RunProgram(std::string("simulate --level ") + level + " --matches 2 --json", out), 0)
            << level << " has a race that did not end";
        for (const std::string& line : Lines(out)) {
            Json m = Json::ParseOrNull(line);
            EXPECT_FALSE(m["time_up"].AsBool()) << level << " seed " << m["seed"].AsInt();
            int finished = 0;
            for (const Json& c : m["cars"].items()) {
                ++cars;
                falls += c["falls"].AsInt();
                finished += c["finished"].AsBool() ? 1 : 0;
            }
            EXPECT_GT(finished, 0) << level << " seed " << m["seed"].AsInt();
        }
    }
    ASSERT_GT(cars, 0);
    EXPECT_LT(falls * 20, cars) << falls << " of " << cars << " cars left the track";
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
    // The match is heard: the intro (or already the loop), five engine loops at most.
    Json a = game.Send(R"({"cmd":"audio"})");
    EXPECT_EQ(a.GetString("device"), "loopback");
    EXPECT_TRUE(a["music"]["inGameMode"].AsBool());
    EXPECT_TRUE(a["music"]["introPlaying"].AsBool() || a["music"]["loopPlaying"].AsBool());
    EXPECT_GE(a["voicesPlaying"].AsInt(), 2);
    EXPECT_LE(a["voicesPlaying"].AsInt(), 1 + 5 * 2 + 16);
    EXPECT_EQ(game.Send(R"({"cmd":"until","state":"success","timeout":300})").GetBool("ok"), true);
    EXPECT_TRUE(game.Send(R"({"cmd":"match"})").GetBool("ended"));
    // The results bring the track back.
    game.Send(R"({"cmd":"advance","seconds":0.5})");
    Json after = game.Send(R"({"cmd":"audio"})");
    EXPECT_FALSE(after["music"]["inGameMode"].AsBool());
    EXPECT_TRUE(after["music"]["loopPlaying"].AsBool());
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}

TEST(SimulatorProgram, EachSpecialArenaPlaysAMatchThatEndsUnderItsOwnRules) {
    for (const char* id : {"arena_football", "arena_hextiles", "arena_moon"}) {
        SCOPED_TRACE(id);
        std::string cmd = std::string(SKIDLARK_BINARY) + " simulate --level " + id + " --seed 3 --json 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        int rc = p ? pclose(p) : -1;
        ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
        Json m = Json::ParseOrNull(out.substr(0, out.find('\n')));
        EXPECT_EQ(m["mode"].AsString(""), std::string(id).substr(6));
        EXPECT_TRUE(m["ended"].AsBool());
        EXPECT_GT(m["cars"].size(), 6u);
    }
}
