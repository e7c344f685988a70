// The outside services played through the real game's console: a rewarded video watched to
// the end with the game paused behind it, a failed one with its message, the purchases'
// analytics records, and the reminders scheduled on leaving and cleared on return.
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
bool LogHas(TestSupport::GameProcess& game, const std::string& text) {
    Json log = game.Send(R"({"cmd":"log","since":0})");
    for (const Json& l : log["lines"].items())
        if (l.GetString("text").find(text) != std::string::npos) return true;
    return false;
}
bool ViewOpen(TestSupport::GameProcess& game, const std::string& id) {
    Json v = game.Send(R"({"cmd":"views"})");
    for (const Json& o : v["open"].items())
        if (o.AsString() == id) return true;
    return false;
}
} // namespace

TEST(ServicesScenario, RewardedVideosPauseTheGameAndPayOnlyWhenWatched) {
    const TestSupport::TempDir tmp("ads");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    game.Send(R"({"cmd":"advance","seconds":1.5})");
    Json ads = game.Send(R"({"cmd":"ads"})");
    ASSERT_TRUE(ads.GetBool("rewarded_ready")) << ads.Dump();
    EXPECT_TRUE(ads.GetBool("test_mode"));
    EXPECT_TRUE(ads.GetBool("user_consent")); // outside a consent country the game agreed

    game.Send(R"({"cmd":"ads","action":"show_rewarded"})");
    EXPECT_EQ(game.Send(R"({"cmd":"state"})").GetDouble("timeScale", -1), 0.0);
    EXPECT_TRUE(ViewOpen(game, "ad"));
    game.Send(R"({"cmd":"advance","seconds":6})");
    // The next load will fail: the video after this one is not there.
    game.Send(R"({"cmd":"ads","load":"fail"})");
    Json click = game.Send(R"({"cmd":"click","view":"ad","path":"SafeArea/Close"})");
    ASSERT_TRUE(click.GetBool("ok")) << click.Dump();
    game.Send(R"({"cmd":"advance","seconds":1})");
    EXPECT_TRUE(LogHas(game, "[AdManager] Reward received"));
    EXPECT_EQ(game.Send(R"({"cmd":"state"})").GetDouble("timeScale", -1), 1.0);
    EXPECT_FALSE(ViewOpen(game, "ad"));

    Json again = game.Send(R"({"cmd":"ads","action":"show_rewarded"})");
    EXPECT_FALSE(again.GetBool("rewarded_ready"));
    game.Send(R"({"cmd":"advance","seconds":0.2})");
    EXPECT_TRUE(ViewOpen(game, "message"));
    EXPECT_EQ(game.Send(R"({"cmd":"state"})").GetDouble("timeScale", -1), 1.0);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(ServicesScenario, PurchasesReachAnalyticsAndRemindersFollowTheWindow) {
    const TestSupport::TempDir tmp("services");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":100000})");
    ASSERT_TRUE(game.Send(R"({"cmd":"wallet","action":"buy","id":"car_buggy"})").GetBool("ok"));
    ASSERT_TRUE(game.Send(R"({"cmd":"progression","action":"upgrade","stat":"speed"})").GetBool("ok"));
    Json rec = game.Send(R"({"cmd":"analytics","event":"buy_car"})");
    ASSERT_EQ(rec["records"].size(), 2u) << rec.Dump(); // the game service cannot carry its text
    EXPECT_EQ(rec["records"][0].GetString("engine"), "facebook_analytics");
    Json up = game.Send(R"({"cmd":"analytics","engine":"firebase_analytics","event":"buy_upgrade"})");
    ASSERT_EQ(up["records"].size(), 1u) << up.Dump();
    EXPECT_EQ(up["records"][0]["data"]["params"].GetString("type"), "speed");
    EXPECT_EQ(up["records"][0]["data"]["params"].GetInt("upgrade_rank"), 2);

    game.Send(R"({"cmd":"advance","seconds":8})"); // past the first 10 s of the run
    game.Send(R"({"cmd":"focus","focused":false})");
    Json notes = game.Send(R"({"cmd":"notifications"})");
    EXPECT_GE(notes["notifications"].size(), 2u) << notes.Dump();
    game.Send(R"({"cmd":"focus","focused":true})");
    EXPECT_EQ(game.Send(R"({"cmd":"notifications"})")["notifications"].size(), 0u);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(ServicesScenario, ALaterLaunchHandsItsLinkToTheRunningGameAndEnds) {
    const TestSupport::TempDir tmp("handoff");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    {
        // The second launch has the same profile and a link: it gives the link and exits 0.
        TestSupport::GameProcess second({"skidlark://survey"}, tmp.path());
        EXPECT_EQ(second.Wait(10), 0);
    }
    game.Send(R"({"cmd":"advance","seconds":0.1})");
    EXPECT_TRUE(LogHas(game, "[InstanceLink] Link from a later launch"));
    EXPECT_TRUE(LogHas(game, "DEEP LINK URL : skidlark://survey"));
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
