// The shop and the energy refill played by clicks on the real game: free coins for a watched
// video (paid once, logged), a video that cannot be shown (nothing paid, the apology shown),
// and the refill over the pause menu (closed: the pause menu again; watched: the match
// replays at once).
#include <gtest/gtest.h>

#include "tests/support/ScenarioSteps.h"
#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
using namespace TestSupport::Steps;
using TestSupport::GameProcess;

std::string TopView(GameProcess& g) { return g.Send(R"({"cmd":"views"})")["open"][0].AsString(""); }
double TimeScale(GameProcess& g) { return g.Send(R"({"cmd":"state"})").GetDouble("timeScale", -1); }
// How many times one analytics engine logged the event with that origin.
int Logged(GameProcess& g, const std::string& event, const std::string& origin) {
    Json r = g.Send(R"({"cmd":"analytics","engine":"firebase_analytics","event":")" + event + R"("})")["records"];
    int n = 0;
    for (const Json& rec : r.items()) n += rec["data"]["params"].GetString("origin") == origin ? 1 : 0;
    return n;
}
int LogCount(GameProcess& g, const std::string& text) {
    Json lines = g.Send(R"({"cmd":"log","since":0})")["lines"];
    int n = 0;
    for (const Json& l : lines.items()) n += l.GetString("text").find(text) != std::string::npos ? 1 : 0;
    return n;
}
void WatchToTheEnd(GameProcess& g) {
    Advance(g, 0.2);
    ASSERT_EQ(TopView(g), "ad");
    Advance(g, 6.0);
    Click(g, "ad", "SafeArea/Close");
}
const char* c_Watch = "SafeArea/Scroll View/Viewport/Content/ShopCellRewarded/WatchButton";
} // namespace

TEST(ShopScenario, FreeCoinsArePaidOnceForAWatchedVideoAndNotForAFailedOne) {
    const TestSupport::TempDir tmp("shop");
    GameProcess game({"--seed", "5"}, tmp.path(), {{"LC_ALL", "en_US.UTF-8"}});
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    Advance(game, 1.5);
    Click(game, "edit_name", "Popup/Close");
    Advance(game, 0.5);

    // Either counter of the header leads to the shop; a tap there again stays.
    Click(game, "wallet", "SafeArea/Header/Energy");
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"shop","timeout":5})").GetBool("ok"));
    Advance(game, 1.0);
    Click(game, "wallet", "SafeArea/Header/Coins");
    Advance(game, 1.0);
    Json st = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(st.GetString("state"), "shop");
    EXPECT_EQ(st.GetString("previous"), "menu");
    EXPECT_EQ(Logged(game, "rewarded_offered", "free_coins"), 1);
    EXPECT_EQ(
        game.Send(
                R"({"cmd":"text","view":"shop","path":"SafeArea/Scroll View/Viewport/Content/ShopCellRewarded/PackValue/ValueText"})")
            .GetString("text")
            .substr(0, 3),
        "250");

    const int before = Balance(game, "coin");
    Click(game, "shop", c_Watch);
    WatchToTheEnd(game);
    Advance(game, 0.5);
    EXPECT_EQ(TopView(game), "reward");
    EXPECT_EQ(Balance(game, "coin"), before + 250);
    Click(game, "reward", "All/PlayButton");
    Advance(game, 1.5);
    EXPECT_EQ(Balance(game, "coin"), before + 250) << "claiming adds nothing more";
    EXPECT_EQ(Logged(game, "rewarded_watched", "free_coins"), 1);

    // A video that fails to show pays nothing and says so; so does a press with none loaded.
    game.Send(R"({"cmd":"ads","show":"fail"})");
    Click(game, "shop", c_Watch);
    Advance(game, 0.3);
    EXPECT_EQ(TopView(game), "message");
    EXPECT_EQ(game.Send(R"({"cmd":"text","view":"message","path":"Popup/Text"})").GetString("text"),
              "No video available right now. Try again later!");
    EXPECT_EQ(TimeScale(game), 1.0);
    Advance(game, 3.5);
    game.Send(R"({"cmd":"ads","load":"fail","count":3})");
    Click(game, "shop", c_Watch);
    Advance(game, 3.5);
    Click(game, "shop", c_Watch);
    Advance(game, 0.3);
    EXPECT_EQ(TopView(game), "message");
    EXPECT_EQ(Balance(game, "coin"), before + 250);
    EXPECT_EQ(Logged(game, "rewarded_watched", "free_coins"), 1);

    // Back returns to where the shop was opened from.
    Click(game, "wallet", "SafeArea/Header/Back");
    Advance(game, 1.0);
    EXPECT_EQ(game.Send(R"({"cmd":"state"})").GetString("state"), "menu");
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(ShopScenario, TheRefillOverThePauseMenuGivesItBackOrReplaysTheMatch) {
    const TestSupport::TempDir tmp("refill-pause");
    GameProcess game({"--seed", "8", "--level", "arena_docks"}, tmp.path(), {{"LC_ALL", "en_US.UTF-8"}});
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"game","timeout":10})").GetBool("ok"));
    Advance(game, 10.0);
    ASSERT_TRUE(game.Send(R"({"cmd":"match"})").GetBool("started"));
    game.Send(R"({"cmd":"wallet","action":"add","id":"energy","amount":)" + std::to_string(-Balance(game, "energy")) +
              "}");
    ASSERT_EQ(Balance(game, "energy"), 0);
    const int starts = LogCount(game, "Level Start : ");

    // No energy to retry: the refill takes the pause menu's place, time stays stopped.
    Click(game, "game", "SafeArea/Top/Pause");
    Advance(game, 0.5);
    Click(game, "pause", "SafeArea/PopUp/Retry");
    Advance(game, 0.5);
    EXPECT_EQ(TopView(game), "energy_refill");
    EXPECT_EQ(TimeScale(game), 0.0);
    EXPECT_EQ(Logged(game, "rewarded_offered", "extra_energy"), 1);
    // Closed without a video: the pause menu comes back, still paused.
    Click(game, "energy_refill", "Popup/Close");
    Advance(game, 0.5);
    EXPECT_EQ(TopView(game), "pause");
    EXPECT_EQ(TimeScale(game), 0.0);
    EXPECT_EQ(Balance(game, "energy"), 0);

    // Watched: the point pays the replay at once, with no pause menu and no reward screen.
    Click(game, "pause", "SafeArea/PopUp/Retry");
    Advance(game, 0.5);
    ASSERT_EQ(TopView(game), "energy_refill");
    Click(game, "energy_refill", "Popup/Watch");
    WatchToTheEnd(game);
    Advance(game, 0.1);
    EXPECT_EQ(TimeScale(game), 0.0) << "the match waits under the cover";
    Advance(game, 1.5);
    EXPECT_EQ(LogCount(game, "Level Start : "), starts + 1);
    EXPECT_EQ(TimeScale(game), 1.0);
    EXPECT_EQ(Balance(game, "energy"), 0) << "earned one point, paid one";
    EXPECT_EQ(Logged(game, "rewarded_watched", "extra_energy"), 1);
    Json views = game.Send(R"({"cmd":"views"})")["open"];
    for (const Json& v : views.items()) {
        EXPECT_NE(v.AsString(), "pause");
        EXPECT_NE(v.AsString(), "reward");
        EXPECT_NE(v.AsString(), "energy_refill");
    }
    EXPECT_FALSE(game.Send(R"({"cmd":"match"})").GetBool("started")) << "the replay starts from its intro";
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
