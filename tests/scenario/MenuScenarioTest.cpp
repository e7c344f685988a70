// The screens around a match played by clicks only, on the real game program: consent,
// nickname, menu, garage, stage select and the start of a match.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ScenarioSteps.h"
#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
using namespace TestSupport::Steps;

std::string ItemState(TestSupport::GameProcess& game, const std::string& id) {
    Json items = game.Send(R"({"cmd":"wallet"})")["items"];
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].GetString("id") == id) return items[i].GetString("state");
    return "";
}

bool Listed(const Json& buttons, const std::string& view, const std::string& path) {
    const Json& list = buttons["buttons"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].GetString("view") == view && list[i].GetString("path") == path) return true;
    return false;
}

bool Logged(TestSupport::GameProcess& game, const std::string& text) {
    Json lines = game.Send(R"({"cmd":"log","since":0})")["lines"];
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].GetString("text").find(text) != std::string::npos) return true;
    return false;
}
} // namespace

TEST(MenuScenario, AFirstLaunchInAConsentCountryReachesAMatchByClicks) {
    const TestSupport::TempDir tmp("menus");
    TestSupport::GameProcess game({"--seed", "5"}, tmp.path(), {{"LC_ALL", "de_DE.UTF-8"}});

    // Consent first: the screen is uncovered and answers clicks.
    Until(game, "gdpr");
    Json buttons = game.Send(R"({"cmd":"buttons"})");
    EXPECT_TRUE(Listed(buttons, "gdpr", "Popup/Accept")) << buttons.Dump();
    EXPECT_TRUE(Listed(buttons, "gdpr", "Popup/Decline"));
    Click(game, "gdpr", "Popup/Accept");
    Until(game, "menu");
    EXPECT_EQ(game.Send(R"({"cmd":"prefs"})")["prefs"]["privacy_consent"].GetInt("value", -1), 2);

    // The nickname editor: an empty name is refused with a reason, a good one is kept.
    Click(game, "edit_name", "Popup/Save");
    EXPECT_EQ(Text(game, "edit_name", "Popup/Error"), "Gib zuerst einen Namen ein"); // in the phone's German
    Click(game, "edit_name", "Popup/PlayerName");
    game.Send(R"({"cmd":"type","text":"  Speedy Pilot "})");
    Advance(game, 0.1);
    Click(game, "edit_name", "Popup/Save");
    Advance(game, 0.6);
    EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetString("player_name"), "Speedy Pilot");
    EXPECT_EQ(Text(game, "menu", "SafeArea/Profile/Name"), "Speedy Pilot");
    EXPECT_TRUE(Logged(game, "[UISound] sound impact2")) << "the menu's crash sound";
    EXPECT_TRUE(Logged(game, "[UISound] announcer title")) << "the title line";

    // Garage: the stand shows the equipped car; a locked car is a silhouette that coins buy.
    Click(game, "menu", "SafeArea/Bottom/Garage");
    Until(game, "garage");
    Json room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_TRUE(room.GetBool("active")) << room.Dump();
    EXPECT_EQ(room.GetString("car"), "cars/car_rally");
    EXPECT_FALSE(room.GetBool("silhouette"));
    // The coins a few matches would have paid.
    game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":2000})");
    Click(game, "garage", "SafeArea/Right");
    Advance(game, 0.3);
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("car"), "cars/car_buggy");
    EXPECT_TRUE(room.GetBool("silhouette"));
    // A German phone: the game speaks German.
    EXPECT_EQ(Text(game, "garage", "All/UnlockInfo/Label"), "FREI IN\n3 RÄNGEN");
    EXPECT_EQ(Text(game, "garage", "SafeArea/CarName"), "???");
    Click(game, "garage", "All/BuyButton");
    Advance(game, 0.3);
    EXPECT_EQ(ItemState(game, "car_buggy"), "equipped");
    EXPECT_EQ(Balance(game, "coin"), 500);
    room = game.Send(R"({"cmd":"showroom"})");
    EXPECT_EQ(room.GetString("car"), "cars/car_buggy");
    EXPECT_FALSE(room.GetBool("silhouette"));

    // One speed level (the buggy starts at 2: level 3 costs 140), paint and a sticker.
    Click(game, "garage", "All/StatsAndCustom/Stats/StatSpeed/ButtonUpgrade");
    Json car = game.Send(R"({"cmd":"progression"})")["car"];
    EXPECT_EQ(car.GetString("id"), "car_buggy");
    EXPECT_EQ(car.GetInt("speed"), 3);
    EXPECT_EQ(Balance(game, "coin"), 360);
    Click(game, "garage", "All/StatsAndCustom/Custom/ColorPalette");
    Advance(game, 0.4);
    Click(game, "garage", "Panels/ColorPanel/ScrollRect/Viewport/Content/Color3");
    Click(game, "garage", "Panels/ColorPanel/Close");
    Click(game, "garage", "All/StatsAndCustom/Custom/Stickers");
    Advance(game, 0.4);
    Click(game, "garage", "Panels/DecalPanel/ScrollRect/Viewport/Content/sticker_flame");
    // A sticker the coins left cannot pay is refused with a message.
    Click(game, "garage", "Panels/DecalPanel/ScrollRect/Viewport/Content/sticker_checker");
    Advance(game, 0.2);
    EXPECT_EQ(ItemState(game, "sticker_checker"), "none");
    EXPECT_NE(game.Send(R"({"cmd":"views"})").Dump().find("\"message\""), std::string::npos);
    Click(game, "garage", "Panels/DecalPanel/Close");
    car = game.Send(R"({"cmd":"progression"})")["car"];
    EXPECT_EQ(car.GetInt("color_index"), 3);
    EXPECT_EQ(car.GetString("sticker"), "sticker_flame");
    Advance(game, 3.0); // the message goes away by itself

    // Stage select, and the back key to the garage and again.
    Click(game, "garage", "All/PlayButton");
    Until(game, "stageselect");
    game.Send(R"({"cmd":"key","key":"Escape"})");
    Until(game, "garage");
    EXPECT_EQ(game.Send(R"({"cmd":"showroom"})").GetString("car"), "cars/car_buggy");
    Click(game, "garage", "All/PlayButton");
    Until(game, "stageselect");

    // A swipe shows the next arena (a race still locked); the arrow goes back.
    EXPECT_EQ(Text(game, "stageselect", "SafeArea/ArenaName").substr(0, 6), "Krater");
    game.Send(R"({"cmd":"swipe","from":[800,1368],"to":[250,1368],"seconds":0.3})");
    Advance(game, 0.5);
    EXPECT_EQ(Text(game, "stageselect", "SafeArea/ArenaName").substr(0, 8), "Schleife");
    EXPECT_EQ(Text(game, "stageselect", "All/UnlockInfo/Label"), "FREI IN\n4 RÄNGEN");
    EXPECT_FALSE(game.Send(R"({"cmd":"click","view":"stageselect","path":"All/PlayButton"})").GetBool("ok"));
    Click(game, "stageselect", "SafeArea/Left");
    Advance(game, 0.5);
    EXPECT_EQ(Text(game, "stageselect", "SafeArea/ArenaName").substr(0, 6), "Krater");
    EXPECT_EQ(Text(game, "stageselect", "All/PlayButton/Icon/Label"), "1 ");

    // Play spends one energy point, once, and starts the match in the chosen arena.
    int energy = Balance(game, "energy");
    Click(game, "stageselect", "All/PlayButton");
    game.Send(R"({"cmd":"click","view":"stageselect","path":"All/PlayButton"})"); // a second press
    Json s = game.Send(R"({"cmd":"until","state":"game","timeout":10})");
    ASSERT_TRUE(s.GetBool("ok")) << s.Dump();
    EXPECT_EQ(Balance(game, "energy"), energy - 1);
    EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetInt("games_count"), 1);
    Advance(game, 1.0);
    EXPECT_EQ(game.Send(R"({"cmd":"match"})").GetString("level"), "arena_crater");
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
    // The new name reached the game's own backend.
    std::ifstream db(tmp.path() + "/backend/backend.db", std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("Speedy Pilot"), std::string::npos);
}

TEST(MenuScenario, PlayWithoutEnergyOpensTheRefillAndAWatchedVideoPaysTheMatch) {
    const TestSupport::TempDir tmp("noenergy");
    TestSupport::GameProcess game({"--seed", "6"}, tmp.path(), {{"LC_ALL", "en_US.UTF-8"}});
    Until(game, "menu");
    Click(game, "edit_name", "Popup/Close");
    Advance(game, 0.5);
    game.Send(R"({"cmd":"wallet","action":"add","id":"energy","amount":-20})");
    Click(game, "menu", "SafeArea/Bottom/Play");
    Until(game, "stageselect");
    ASSERT_EQ(Balance(game, "energy"), 0);
    Click(game, "stageselect", "All/PlayButton");
    Advance(game, 0.5);
    Json s = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(s.GetString("state"), "stageselect");
    EXPECT_EQ(s["views"][0].AsString(), "energy_refill") << s.Dump();
    EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetInt("games_count"), 0);
    EXPECT_EQ(Text(game, "energy_refill", "Popup/Title"), "OUT OF ENERGY");

    // The video watched to its end pays one point, and that point plays the arena at once.
    Click(game, "energy_refill", "Popup/Watch");
    Advance(game, 0.2);
    EXPECT_EQ(game.Send(R"({"cmd":"views"})")["open"][0].AsString(), "ad");
    EXPECT_EQ(Balance(game, "energy"), 0) << "nothing before the video ends";
    Advance(game, 6.0);
    Click(game, "ad", "SafeArea/Close");
    Json g = game.Send(R"({"cmd":"until","state":"game","timeout":10})");
    ASSERT_TRUE(g.GetBool("ok")) << g.Dump();
    EXPECT_EQ(Balance(game, "energy"), 0) << "the point paid the match";
    EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetInt("games_count"), 1);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(MenuScenario, TheRewardRoadClaimsOneRewardAfterAnotherInRankOrder) {
    const TestSupport::TempDir tmp("road");
    TestSupport::GameProcess game({"--seed", "7"}, tmp.path(), {{"LC_ALL", "en_US.UTF-8"}});
    Until(game, "menu");
    Click(game, "edit_name", "Popup/Close");
    // The experience of a few matches: rank 3, two rewards waiting (ranks 2 and 3).
    game.Send(R"({"cmd":"progression","action":"add_exp","amount":400})");
    Advance(game, 0.5);
    Click(game, "menu", "SafeArea/Bottom/Trophy");
    Until(game, "trophy");
    // Only the first waiting reward takes a click; the next one does not yet.
    EXPECT_TRUE(game.Send(R"({"cmd":"click","view":"trophy","path":"SafeArea/ScrollView/Viewport/Content/Tile3/Bg"})")
                    .GetString("error")
                    .find("not interactable") != std::string::npos);
    Click(game, "trophy", "SafeArea/ScrollView/Viewport/Content/Tile2/Bg");
    Advance(game, 0.3);
    EXPECT_EQ(game.Send(R"({"cmd":"progression"})").GetInt("unlock_rank"), 2);
    // The claim opens the reward screen with what it gave, as after a match.
    Json views = game.Send(R"({"cmd":"views"})")["open"];
    ASSERT_TRUE(views.size() > 0 && views[0].AsString("") == "reward") << views.Dump();
    EXPECT_EQ(Text(game, "reward", "SafeArea/RewardedTitle/RewardedTitle"), "Weapon unlocked");
    EXPECT_EQ(Text(game, "reward", "SafeArea/RewardedTitle"), "Hammer");
    Click(game, "reward", "All/PlayButton");
    Advance(game, 1.0);
    Click(game, "trophy", "SafeArea/BtnClaimBg");
    Advance(game, 0.3);
    views = game.Send(R"({"cmd":"views"})")["open"];
    ASSERT_TRUE(views.size() > 0 && views[0].AsString("") == "reward") << views.Dump();
    Click(game, "reward", "All/PlayButton");
    Advance(game, 1.0);
    Json p = game.Send(R"({"cmd":"progression"})");
    EXPECT_EQ(p.GetInt("unlock_rank"), 3);
    EXPECT_EQ(p["claimable"].size(), 0u) << p.Dump();
    // Nothing left to claim: the claim button goes.
    EXPECT_FALSE(game.Send(R"({"cmd":"click","view":"trophy","path":"SafeArea/BtnClaimBg"})").GetBool("ok"));
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST(MenuScenario, TheBackKeyOnTheConsentScreenDeclinesAndGoesOn) {
    const TestSupport::TempDir tmp("gdprback");
    TestSupport::GameProcess game({"--seed", "8"}, tmp.path(), {{"LC_ALL", "fr_FR.UTF-8"}});
    Until(game, "gdpr");
    game.Send(R"({"cmd":"key","key":"Escape"})");
    Json s = game.Send(R"({"cmd":"until","state":"menu","timeout":5})");
    ASSERT_TRUE(s.GetBool("ok")) << s.Dump();
    EXPECT_EQ(game.Send(R"({"cmd":"prefs"})")["prefs"]["privacy_consent"].GetInt("value", -1), 1);
    EXPECT_TRUE(Logged(game, "[GDPR] SETTING CONSENT TO : 1"));
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
