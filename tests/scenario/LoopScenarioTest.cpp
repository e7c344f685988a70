// A match as a player sees it, through the console's clicks: the countdown that starts it,
// the on-screen stick, pause with resume, retry and exit, the results screen's button, and
// the pay of a match (coins and experience once, across a second press and a relaunch), the
// race's personal best and the score and time the game's own backend received.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
using TestSupport::GameProcess;

int Coins(GameProcess& g) { return g.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin"); }
int Energy(GameProcess& g) { return g.Send(R"({"cmd":"wallet"})")["balances"].GetInt("energy"); }
// Total experience as rank and experience inside it (compared as a pair).
std::pair<int, int> Experience(GameProcess& g) {
    Json p = g.Send(R"({"cmd":"progression"})");
    return {p.GetInt("rank"), p.GetInt("experience")};
}
Json Pending(GameProcess& g) {
    Json prefs = g.Send(R"({"cmd":"prefs"})")["prefs"];
    return Json::ParseOrNull(prefs["match_result_pending"].GetString("value"));
}
bool Click(GameProcess& g, const std::string& view, const std::string& path) {
    Json a = g.Send(R"({"cmd":"click","view":")" + view + R"(","path":")" + path + R"("})");
    return a.GetBool("ok");
}
std::string Text(GameProcess& g, const std::string& view, const std::string& path) {
    return g.Send(R"({"cmd":"text","view":")" + view + R"(","path":")" + path + R"("})").GetString("text");
}
double TimeScale(GameProcess& g) { return g.Send(R"({"cmd":"state"})").GetDouble("timeScale"); }
bool Started(GameProcess& g) { return g.Send(R"({"cmd":"match"})").GetBool("started"); }

// Rows of the game's own backend: (kind, arena, score).
std::vector<std::tuple<std::string, std::string, int>> BackendScores(const std::string& profile) {
    std::vector<std::tuple<std::string, std::string, int>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((profile + "/backend/backend.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    // The player's own posts: the local backend's computer rivals post theirs too.
    if (sqlite3_prepare_v2(
            db, "SELECT kind, arena, score FROM score_posts WHERE unique_id NOT LIKE 'cpu-rival-%' ORDER BY id", -1,
            &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
} // namespace

TEST(LoopScenario, ARacePaysOnceAndItsRecordReachesTheBackend) {
    const TestSupport::TempDir tmp("loop-race");
    const std::string& profile = tmp.path();
    int coins0 = 0;
    std::pair<int, int> expAfter;
    int coinsAfter = 0;
    {
        GameProcess game({"--seed", "3", "--level", "race_loop", "--autopilot"}, profile);
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":10})").GetBool("ok"));
        coins0 = Coins(game);
        // Just short of the next rank: this race's experience climbs it.
        Json prog = game.Send(R"({"cmd":"progression"})");
        const int rank0 = prog.GetInt("rank");
        game.Send(R"({"cmd":"progression","action":"add_exp","amount":)" +
                  std::to_string(prog.GetInt("goal") - prog.GetInt("experience") - 5) + "}");
        const std::pair<int, int> exp0 = Experience(game);
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"success","timeout":300})").GetBool("ok"));
        game.Send(R"({"cmd":"advance","seconds":1})");
        // Written down and counted, not yet paid.
        Json pending = Pending(game);
        ASSERT_TRUE(pending.IsObject()) << "no pending result";
        EXPECT_TRUE(pending.GetBool("race"));
        EXPECT_TRUE(pending.GetBool("finished"));
        EXPECT_TRUE(pending.GetBool("counted"));
        EXPECT_TRUE(pending.GetBool("personal_best")); // a fresh profile has no time yet
        const int owed = pending.GetInt("coins");
        const int matchKills = pending.GetInt("kills");
        EXPECT_GT(owed, 0);
        EXPECT_EQ(Coins(game), coins0);
        expAfter = Experience(game);
        EXPECT_GT(expAfter, exp0);
        Json prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
        const double best = prefs["race_pb_race_loop"].GetDouble("value");
        EXPECT_NEAR(best, pending.GetDouble("race_time"), 1e-3);
        EXPECT_EQ(Text(game, "success", "SafeArea/bgInfos/TimeMessage/TimeLabel").empty(), false);

        // The bar fills through the rank-up (a bang and a medium tap), then the reward of the
        // new rank shows.
        const int bangs = game.Send(R"({"cmd":"audio"})")["started"].GetInt("bang", 0);
        const int logFrom = game.Send(R"({"cmd":"log","since":0})").GetInt("next");
        game.Send(R"({"cmd":"advance","seconds":4})");
        EXPECT_EQ(Experience(game).first, rank0 + 1);
        EXPECT_GE(game.Send(R"({"cmd":"audio"})")["started"].GetInt("bang", 0), bangs + 1);
        {
            Json lines = game.Send(R"({"cmd":"log","since":)" + std::to_string(logFrom) + "}")["lines"];
            int taps = 0;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].GetString("text").find("[UISound] haptic medium") != std::string::npos) ++taps;
            EXPECT_EQ(taps, 1) << "one rank climbed, one tap";
        }
        Json views = game.Send(R"({"cmd":"views"})")["open"];
        ASSERT_TRUE(views.size() > 0 && views[0].AsString("") == "reward") << views.Dump();
        EXPECT_FALSE(Text(game, "reward", "SafeArea/RewardedTitle").empty());
        EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetInt("unlock_rank"), rank0 + 1);
        // The weapon turns on the garage's stand, lent to the screen after the match too.
        EXPECT_EQ(game.Send(R"({"cmd":"showroom"})").GetString("stage"), "reward");
        ASSERT_TRUE(Click(game, "reward", "All/PlayButton"));
        game.Send(R"({"cmd":"advance","seconds":1})");
        EXPECT_EQ(game.Send(R"({"cmd":"showroom"})").GetString("stage"), "") << "the stage stayed up after the match";

        // The button pays; a second press finds nothing.
        ASSERT_TRUE(Click(game, "success", "SafeArea/NextButton/PlayButton"));
        Click(game, "success", "SafeArea/NextButton/PlayButton");
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
        coinsAfter = Coins(game);
        EXPECT_EQ(coinsAfter, coins0 + owed);
        EXPECT_EQ(Experience(game), expAfter);
        EXPECT_TRUE(Pending(game).IsNull());

        // The backend got the time in hundredths once, and the kills score once (it keeps
        // no row for a score of nothing).
        int kills = 0, times = 0;
        for (const auto& [kind, arena, score] : BackendScores(profile)) {
            EXPECT_EQ(arena, "race_loop");
            if (kind == "kills") ++kills;
            if (kind == "times") {
                ++times;
                EXPECT_EQ(score, static_cast<int>(std::lround(best * 100.0)));
            }
        }
        EXPECT_EQ(kills, matchKills > 0 ? 1 : 0);
        EXPECT_EQ(times, 1);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    // The next launch pays nothing again.
    GameProcess again({"--seed", "4"}, profile);
    ASSERT_TRUE(again.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    EXPECT_EQ(Coins(again), coinsAfter);
    EXPECT_EQ(Experience(again), expAfter);
    again.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(again.Wait(), 0);
}

TEST(LoopScenario, AQuitOnTheResultsScreenIsPaidOnceOnTheNextLaunch) {
    const TestSupport::TempDir tmp("loop-quit");
    const std::string& profile = tmp.path();
    int coins0 = 0, owed = 0;
    std::pair<int, int> expCounted;
    {
        GameProcess game({"--seed", "5", "--level", "arena_crater", "--autopilot"}, profile);
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":10})").GetBool("ok"));
        coins0 = Coins(game);
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"success","timeout":300})").GetBool("ok"));
        game.Send(R"({"cmd":"advance","seconds":1})");
        Json pending = Pending(game);
        ASSERT_TRUE(pending.IsObject());
        owed = pending.GetInt("coins");
        expCounted = Experience(game);
        game.Send(R"({"cmd":"quit"})"); // no button pressed
        EXPECT_EQ(game.Wait(), 0);
    }
    GameProcess again({"--seed", "6"}, profile);
    ASSERT_TRUE(again.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    EXPECT_EQ(Coins(again), coins0 + owed);
    EXPECT_EQ(Experience(again), expCounted); // counted before the quit, not again
    EXPECT_TRUE(Pending(again).IsNull());
    again.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(again.Wait(), 0);
    // A third launch: still once.
    GameProcess third({"--seed", "7"}, profile);
    ASSERT_TRUE(third.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    EXPECT_EQ(Coins(third), coins0 + owed);
    third.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(third.Wait(), 0);
}

TEST(LoopScenario, TheBackKeyOnTheResultsBanksTheCoinsAndGoesToTheMenu) {
    const TestSupport::TempDir tmp("loop-back");
    GameProcess game({"--seed", "3", "--level", "arena_crater", "--autopilot"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":10})").GetBool("ok"));
    const int coins0 = Coins(game);
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"success","timeout":300})").GetBool("ok"));
    game.Send(R"({"cmd":"advance","seconds":1})");
    const int owed = Pending(game).GetInt("coins");
    game.Send(R"({"cmd":"key","key":"Escape"})");
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    EXPECT_EQ(Coins(game), coins0 + owed);
    EXPECT_TRUE(Pending(game).IsNull());
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(LoopScenario, TheStickDrivesAndPauseResumesRetriesAndExits) {
    const TestSupport::TempDir tmp("loop-pause");
    const std::string& profile = tmp.path();
    GameProcess game({"--seed", "8", "--level", "arena_docks"}, profile);
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":10})").GetBool("ok"));
    // No pause during the intro and the countdown; the countdown reads 3-2-1.
    game.Send(R"({"cmd":"advance","seconds":1})");
    EXPECT_TRUE(Click(game, "game", "SafeArea/Top/Pause"));
    game.Send(R"({"cmd":"advance","seconds":0.2})");
    EXPECT_EQ(TimeScale(game), 1.0);
    game.Send(R"({"cmd":"advance","seconds":4.2})");
    EXPECT_EQ(Text(game, "game", "CountDown/Text"), "3");
    EXPECT_FALSE(Started(game));
    game.Send(R"({"cmd":"advance","seconds":4})");
    ASSERT_TRUE(Started(game));

    // A finger on the lower screen dragged up drives the car forward.
    game.Send(R"({"cmd":"pointer","action":"down","x":562,"y":500})");
    game.Send(R"({"cmd":"advance","seconds":0.1})");
    game.Send(R"({"cmd":"pointer","action":"move","x":562,"y":800})");
    game.Send(R"({"cmd":"advance","seconds":1.5})");
    EXPECT_GT(game.Send(R"({"cmd":"car"})").GetDouble("speedFactor"), 0.5);
    game.Send(R"({"cmd":"pointer","action":"up","x":562,"y":800})");
    game.Send(R"({"cmd":"advance","seconds":0.2})");

    // Pause stops time; resume counts down on real time before it starts again.
    ASSERT_TRUE(Click(game, "game", "SafeArea/Top/Pause"));
    game.Send(R"({"cmd":"advance","seconds":0.5})");
    EXPECT_EQ(TimeScale(game), 0.0);
    ASSERT_TRUE(Click(game, "pause", "SafeArea/PopUp/Resume"));
    game.Send(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(TimeScale(game), 0.0);
    game.Send(R"({"cmd":"advance","seconds":2.5})");
    EXPECT_EQ(TimeScale(game), 1.0);

    // Retry pays one match's energy, once, and plays the level again from its countdown.
    const int energy = Energy(game);
    const int cost = game.Send(R"({"cmd":"progression"})")["energy"].GetInt("cost");
    ASSERT_GT(cost, 0);
    ASSERT_TRUE(Click(game, "game", "SafeArea/Top/Pause"));
    game.Send(R"({"cmd":"advance","seconds":0.5})");
    ASSERT_TRUE(Click(game, "pause", "SafeArea/PopUp/Retry"));
    game.Send(R"({"cmd":"advance","seconds":1.5})");
    EXPECT_EQ(Energy(game), energy - cost);
    EXPECT_FALSE(Started(game));
    EXPECT_EQ(TimeScale(game), 1.0);
    game.Send(R"({"cmd":"advance","seconds":9})");
    EXPECT_TRUE(Started(game));
    EXPECT_EQ(Energy(game), energy - cost);

    // Exit leaves for the menu with time running and no match pay.
    ASSERT_TRUE(Click(game, "game", "SafeArea/Top/Pause"));
    game.Send(R"({"cmd":"advance","seconds":0.5})");
    ASSERT_TRUE(Click(game, "pause", "SafeArea/PopUp/Exit"));
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":5})").GetBool("ok"));
    EXPECT_EQ(TimeScale(game), 1.0);
    EXPECT_TRUE(Pending(game).IsNull());
    EXPECT_EQ(Energy(game), energy - cost);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
