// The language of the real game program: picked from the device's locale at launch, and
// switched at run time with the screens that are open following at once, both their
// template labels and the texts their code sets.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {

std::string Text(TestSupport::GameProcess& game, const std::string& view, const std::string& path) {
    Json c = Json::MakeObject();
    c["cmd"] = "text";
    c["view"] = view;
    c["path"] = path;
    return game.SendJson(c).GetString("text");
}

void Send(TestSupport::GameProcess& game, const std::string& line) {
    Json a = game.Send(line);
    ASSERT_TRUE(a.GetBool("ok")) << line << ": " << a.Dump();
}

} // namespace

TEST(LocalizationScenario, OpenScreensFollowALanguageChange) {
    TestSupport::TempDir tmp("locale-switch");
    TestSupport::GameProcess game({"--seed", "4"}, tmp.path());
    Send(game, R"({"cmd":"until","state":"menu","timeout":30})");
    Send(game, R"({"cmd":"advance","seconds":1})");
    Send(game, R"({"cmd":"click","view":"edit_name","path":"Popup/Close"})");
    EXPECT_EQ(game.Send(R"({"cmd":"locale"})").GetString("locale"), "English");
    EXPECT_EQ(Text(game, "menu", "SafeArea/Bottom/Play/Label"), "PLAY");
    EXPECT_EQ(Text(game, "menu", "SafeArea/Teaser/Title"), "NEXT REWARD");
    Send(game, R"({"cmd":"click","view":"menu","path":"SafeArea/Bottom/Garage"})");
    Send(game, R"({"cmd":"until","state":"garage","timeout":10})");
    Send(game, R"({"cmd":"advance","seconds":1})");
    Send(game, R"({"cmd":"click","view":"garage","path":"SafeArea/Right"})");
    Send(game, R"({"cmd":"advance","seconds":0.5})");
    EXPECT_EQ(Text(game, "garage", "All/UnlockInfo/Label"), "UNLOCK IN\n3 RANKS");

    // The garage is open: its labels and the lines its code wrote change with the language.
    Send(game, R"({"cmd":"locale","name":"French"})");
    Send(game, R"({"cmd":"advance","seconds":0.1})");
    EXPECT_EQ(Text(game, "garage", "All/StatsAndCustom/Stats/StatSpeed/Name"), "VITESSE");
    EXPECT_EQ(Text(game, "garage", "All/UnlockInfo/Label"), "DISPO DANS\n3 RANGS");
    EXPECT_EQ(Text(game, "garage", "All/BuyButton/Label").substr(0, 7), "ACHETER");
    Send(game, R"({"cmd":"click","view":"garage","path":"SafeArea/Left"})");
    Send(game, R"({"cmd":"advance","seconds":0.5})");
    EXPECT_EQ(Text(game, "garage", "SafeArea/CarName"), "Rallye\nLa polyvalente de tous les débutants");
    EXPECT_EQ(Text(game, "garage", "SafeArea/Sticker/Label"), "Sans autocollant");

    // Back in the menu, which was closed during the change.
    Send(game, R"({"cmd":"key","key":"Escape"})");
    Send(game, R"({"cmd":"until","state":"menu","timeout":10})");
    Send(game, R"({"cmd":"advance","seconds":1})");
    EXPECT_EQ(Text(game, "menu", "SafeArea/Bottom/Play/Label"), "JOUER");
    EXPECT_EQ(Text(game, "menu", "SafeArea/Teaser/Title"), "PROCHAINE RÉCOMPENSE");

    // A language without a string file is refused and changes nothing.
    Json bad = game.Send(R"({"cmd":"locale","name":"Klingon"})");
    EXPECT_FALSE(bad.GetBool("ok", true)) << bad.Dump();
    EXPECT_EQ(game.Send(R"({"cmd":"locale"})").GetString("locale"), "French");
    game.Send(R"({"cmd":"quit"})");
}

TEST(LocalizationScenario, TheDeviceLanguagePicksTheTexts) {
    struct Case {
        const char* lang;
        const char* locale;
        const char* subtitle;
    } cases[] = {{"es_ES.UTF-8", "Spanish", "COMBATE  DE  COCHES"},
                 {"de_AT.UTF-8", "German", "AUTO-ARENAKAMPF"},
                 {"pt_BR.UTF-8", "English", "ARENA  CAR  COMBAT"}}; // no Portuguese file: English
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        TestSupport::TempDir tmp("locale-device");
        TestSupport::GameProcess game({"--seed", "4"}, tmp.path(), {{"LANG", c.lang}});
        EXPECT_EQ(game.Send(R"({"cmd":"locale"})").GetString("locale"), c.locale);
        Send(game, R"({"cmd":"advance","seconds":1})");
        EXPECT_EQ(Text(game, "loading", "SafeArea/Title"), "SKIDLARK");
        EXPECT_EQ(Text(game, "loading", "SafeArea/Subtitle"), c.subtitle);
        game.Send(R"({"cmd":"quit"})");
    }
}
