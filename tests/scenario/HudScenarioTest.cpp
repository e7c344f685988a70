// The match screen and the screens after it as a player meets them, on the real game program:
// what the countdown, the pause menu and the reward screen are heard and felt to do, the
// football scoreboard and the warning at an arena's rim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "tests/support/ScenarioSteps.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
using namespace TestSupport::Steps;

// How many times a sound started this run (the audio answer's "started").
int Started(TestSupport::GameProcess& game, const std::string& id) {
    return game.Send(R"({"cmd":"audio"})")["started"].GetInt(id, 0);
}

// Log lines holding text since the line index since.
int Logged(TestSupport::GameProcess& game, const std::string& text, int since = 0) {
    Json lines = game.Send(R"({"cmd":"log","since":)" + std::to_string(since) + "}")["lines"];
    int n = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].GetString("text").find(text) != std::string::npos) ++n;
    return n;
}

bool Shown(TestSupport::GameProcess& game, const std::string& view, const std::string& path) {
    return game.SendJson(At("node", view, path)).GetBool("shown");
}

std::string Top(TestSupport::GameProcess& game) {
    Json open = game.Send(R"({"cmd":"views"})")["open"];
    return open.size() > 0 ? open[0].AsString("") : "";
}
} // namespace

TEST(HudScenario, TheCountdownIsHeardThePauseTapsAndTheFootballBoardKeepsTheScore) {
    const TestSupport::TempDir tmp("hud_count");
    TestSupport::GameProcess game({"--seed", "3", "--level", "arena_football", "--autopilot"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":15})").GetBool("ok"));
    // The intro is silent: the first word comes a second into the countdown.
    Advance(game, 1.0);
    EXPECT_EQ(Started(game, "s-ready"), 0);
    EXPECT_EQ(Started(game, "bip1"), 0);
    Advance(game, 9.0);
    ASSERT_TRUE(game.Send(R"({"cmd":"match"})").GetBool("started"));
    // "ready", then "three", "two", "one" on a beep each and "crash" on the higher one.
    Json started = game.Send(R"({"cmd":"audio"})")["started"];
    EXPECT_EQ(started.GetInt("bip1", 0), 3) << started.Dump();
    EXPECT_EQ(started.GetInt("bip2", 0), 1);
    for (const char* line : {"s-ready", "s-three", "s-two", "s-one", "s-crash"})
        EXPECT_EQ(started.GetInt(line, 0), 1) << line << " " << started.Dump();

    // Football only: the board of the player's goals against the rest.
    EXPECT_TRUE(Shown(game, "game", "SafeArea/Top/Score"));
    EXPECT_EQ(Text(game, "game", "SafeArea/Top/Score/Label"), "0 - 0");
    EXPECT_FALSE(Shown(game, "game", "SafeArea/Top/LapCounter"));

    // Pause and resume: each button taps, and the resume counts down again, beeps and all.
    const int logBefore = game.Send(R"({"cmd":"log","since":0})").GetInt("next");
    Click(game, "game", "SafeArea/Top/Pause");
    Advance(game, 1.0);
    Click(game, "pause", "SafeArea/PopUp/Resume");
    Advance(game, 4.5);
    EXPECT_EQ(Logged(game, "[UISound] haptic light", logBefore), 1);
    EXPECT_EQ(Started(game, "bip1"), 6);
    EXPECT_EQ(Started(game, "bip2"), 2);
    EXPECT_EQ(Started(game, "s-ready"), 1) << "a resume has no \"ready\"";

    // A minute of play: the board reads the goals as "mine - theirs".
    Advance(game, 60.0);
    const std::string score = Text(game, "game", "SafeArea/Top/Score/Label");
    EXPECT_TRUE(std::regex_match(score, std::regex("[0-9]+ - [0-9]+"))) << score;
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}

TEST(HudScenario, TheEdgeWarningComesBeforeTheRimAndNotInTheMiddle) {
    const TestSupport::TempDir tmp("hud_edge");
    TestSupport::GameProcess game({"--seed", "2", "--level", "arena_crater"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":15})").GetBool("ok"));
    Advance(game, 10.0);
    ASSERT_TRUE(game.Send(R"({"cmd":"match"})").GetBool("started"));
    // Standing on the spawn, far from the rim: no warning, and no scoreboard outside football.
    EXPECT_FALSE(Shown(game, "game", "SafeArea/EdgeWarning"));
    EXPECT_FALSE(Shown(game, "game", "SafeArea/Top/Score"));
    // Steered at full throttle for the opening in the rim wall on the +x side: the warning
    // comes while the car still has ground under it.
    bool warned = false;
    double warnedAt = 0.0;
    for (int i = 0; i < 200 && !warned; ++i) {
        Json cars = game.Send(R"({"cmd":"cars"})")["cars"];
        ASSERT_GT(cars.size(), 0u);
        ASSERT_TRUE(cars[0]["player"].AsBool());
        ASSERT_TRUE(cars[0]["alive"].AsBool()) << "fell without a warning";
        const Json& p = cars[0]["position_xyz"];
        const double dx = 64.0 - p[0].AsDouble(), dz = 5.0 - p[2].AsDouble();
        const double d = std::max(1e-3, std::hypot(dx, dz));
        Json stick = Json::MakeObject();
        stick["cmd"] = "stick";
        stick["x"] = dx / d;
        stick["y"] = dz / d;
        game.SendJson(stick);
        Advance(game, 0.05);
        if (!Shown(game, "game", "SafeArea/EdgeWarning")) continue;
        warned = true;
        cars = game.Send(R"({"cmd":"cars"})")["cars"];
        EXPECT_TRUE(cars[0]["alive"].AsBool());
        EXPECT_TRUE(cars[0]["on_ground"].AsBool()) << "warned only once in the air";
        const Json& q = cars[0]["position_xyz"];
        warnedAt = std::hypot(q[0].AsDouble(), q[2].AsDouble());
    }
    ASSERT_TRUE(warned) << "no warning before the rim";
    EXPECT_GT(warnedAt, 10.0) << "warned in the middle of the arena";
    EXPECT_LT(warnedAt, 58.0) << "warned at the rim itself, too late";
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}

TEST(HudScenario, AnUnlockOnTheRewardScreenMovesOnByItselfAndAClaimBangs) {
    const TestSupport::TempDir tmp("hud_reward");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    Until(game, "menu");
    Click(game, "edit_name", "Popup/Close");
    game.Send(R"({"cmd":"progression","action":"add_exp","amount":400})");
    Advance(game, 0.5);
    Click(game, "menu", "SafeArea/Bottom/Trophy");
    Until(game, "trophy");
    // The first reward, a weapon: its crate turns on the stand, then it goes by itself,
    // without a bang.
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.5);
    ASSERT_EQ(Top(game), "reward");
    int bangs = Started(game, "bang");
    Json room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("crate"), "bonuses/bonus_hammer") << room.Dump();
    Advance(game, 3.0);
    EXPECT_NE(Top(game), "reward") << "the unlock waited for its button";
    EXPECT_EQ(Started(game, "bang"), bangs);
    // The next one closed by its button: a bang.
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.5);
    ASSERT_EQ(Top(game), "reward");
    bangs = Started(game, "bang");
    Click(game, "reward", "All/PlayButton");
    Advance(game, 0.5);
    EXPECT_EQ(Started(game, "bang"), bangs + 1);
    EXPECT_NE(Top(game), "reward");
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}

TEST(HudScenario, AnUnlockedCarTurnsOnTheGarageStandBehindTheRewardAndTheMenuGetsItsBoothBack) {
    const TestSupport::TempDir tmp("hud_reward_car");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    Until(game, "menu");
    Click(game, "edit_name", "Popup/Close");
    // Rank 4, whose reward is the buggy; the weapons of ranks 2 and 3 claimed already.
    game.Send(R"({"cmd":"progression","action":"add_exp","amount":2000})");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(game.Send(R"({"cmd":"progression","action":"claim"})").GetBool("ok"));
    Advance(game, 0.5);
    Click(game, "menu", "SafeArea/Bottom/Trophy");
    Until(game, "trophy");
    Json room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "arena") << room.Dump();
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.6);
    ASSERT_EQ(Top(game), "reward");
    EXPECT_EQ(Text(game, "reward", "SafeArea/RewardedTitle"), "Buggy");
    // The car itself on the turning stand, in the player's paint, instead of a picture.
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "reward") << room.Dump();
    EXPECT_EQ(room.GetString("car"), "cars/car_buggy");
    EXPECT_FALSE(room.GetBool("silhouette"));
    EXPECT_EQ(room.GetString("crate"), "");
    EXPECT_FALSE(Shown(game, "reward", "PreviewContainer/PreviewReward/Preview"));
    const double a = room.GetDouble("turn");
    Advance(game, 0.5);
    EXPECT_NEAR(std::fmod(game.Send(R"({"cmd":"showroom"})").GetDouble("turn") - a + 360.0, 360.0), 15.0, 3.0);
    // Gone by itself; the menu arena's booth has the stand again, the garage stage is put away.
    Advance(game, 3.0);
    EXPECT_NE(Top(game), "reward");
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "arena") << room.Dump();
    EXPECT_EQ(room.GetString("crate"), "");
    EXPECT_FALSE(room.Contains("turn")) << "the garage stage stayed up";
    // The next reward, a weapon, turns as its crate; an arena after it shows its picture.
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.6);
    ASSERT_EQ(Top(game), "reward");
    EXPECT_TRUE(Shown(game, "reward", "PreviewContainer/PreviewReward/Preview")) << "the arena's preview";
    EXPECT_EQ(game.Send(R"({"cmd":"showroom"})").GetString("stage"), "arena");
    Advance(game, 3.5);
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.6);
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "reward") << room.Dump();
    EXPECT_EQ(room.GetString("crate"), "bonuses/bonus_shield");
    EXPECT_EQ(room.GetString("car"), "");
    Click(game, "reward", "All/PlayButton");
    Advance(game, 1.0);
    // The garage finds its stage as always, with the car the reward equipped.
    Click(game, "wallet", "SafeArea/Header/Back");
    Until(game, "menu");
    Click(game, "menu", "SafeArea/Bottom/Garage");
    Until(game, "garage");
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "garage") << room.Dump();
    EXPECT_EQ(room.GetString("car"), "cars/car_buggy");
    EXPECT_EQ(room.GetString("crate"), "");
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}

TEST(HudScenario, TheGarageShowsTheCarOnItsOwnTurningStageAndGivesTheMenuItsBoothBack) {
    const TestSupport::TempDir tmp("hud_garage");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    Until(game, "menu");
    Click(game, "edit_name", "Popup/Close");
    EXPECT_EQ(game.Send(R"({"cmd":"showroom"})").GetString("stage"), "arena");
    Click(game, "menu", "SafeArea/Bottom/Garage");
    Until(game, "garage");
    Json room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "garage") << room.Dump();
    EXPECT_EQ(room.GetString("car"), "cars/car_rally");
    // The turntable turns by itself, about 30 degrees a second.
    const double a = room.GetDouble("turn");
    Advance(game, 0.5);
    const double b = game.Send(R"({"cmd":"showroom"})").GetDouble("turn");
    const double turned = std::fmod(b - a + 360.0, 360.0);
    EXPECT_NEAR(turned, 15.0, 3.0) << a << " -> " << b;
    // A car not owned yet stands there as a silhouette.
    Click(game, "garage", "SafeArea/Right");
    Advance(game, 0.3);
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "garage");
    EXPECT_TRUE(room.GetBool("silhouette"));
    // Back on the menu, the arena's booth shows the equipped car again.
    Click(game, "wallet", "SafeArea/Header/Back");
    Until(game, "menu");
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("stage"), "arena") << room.Dump();
    EXPECT_EQ(room.GetString("car"), "cars/car_rally");
    EXPECT_FALSE(room.GetBool("silhouette"));
    game.Send(R"({"cmd":"quit"})");
    game.Wait();
}
