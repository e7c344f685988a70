// The settings played by clicks in the real game: the switches turned off stay off after a
// relaunch and still act (no sound comes out, no vibration, no reminder), and a new nickname
// typed from the settings reaches the game's own backend.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/support/ScenarioSteps.h"
#include "tests/support/TestUtil.h"

using Engine::Json;
using TestSupport::GameProcess;

namespace {
using namespace TestSupport::Steps;
// The loudest sample the game sent to its output over one second.
double Loudest(GameProcess& g) {
    g.Send(R"({"cmd":"audio","listen":true})");
    Advance(g, 1.0);
    Json r = g.Send(R"({"cmd":"audio","listen":false})");
    EXPECT_NEAR(r.GetDouble("seconds"), 1.0, 0.05) << r.Dump();
    return r.GetDouble("peak", -1);
}
int PrefInt(GameProcess& g, const char* key) { return g.Send(R"({"cmd":"prefs"})")["prefs"][key].GetInt("value", -1); }
std::string BackendName(const std::string& profile, const std::string& playerId) {
    std::string name;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((profile + "/backend/backend.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM players WHERE unique_id = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, playerId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return name;
}
void ToMenu(GameProcess& g) {
    ASSERT_TRUE(g.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    Advance(g, 1.0);
}
} // namespace

TEST(SettingsScenario, SwitchesOffSurviveARelaunchAndANewNameReachesTheBackend) {
    const TestSupport::TempDir tmp("settings");
    std::string playerId;
    {
        GameProcess game({"--seed", "3"}, tmp.path());
        ToMenu(game);
        Click(game, "edit_name", "Popup/Close");
        Advance(game, 0.5);
        EXPECT_GT(Loudest(game), 0.01) << "the menu music plays with the sound on";
        Click(game, "wallet", "SafeArea/Header/Settings");
        Advance(game, 0.6);
        for (const char* s : {"SoundToggle", "HapticsToggle", "NotificationToggle"})
            Click(game, "settings", std::string("Popup/Scroll/Content/") + s);
        // The click lands on the next frame, and the mixer ramps the gain down over its first
        // block (a few milliseconds): after that, nothing at all.
        Advance(game, 0.05);
        EXPECT_EQ(Loudest(game), 0.0) << "muted is silence";
        Click(game, "settings", "Popup/Scroll/Content/ButtonsPart/NicknameButton");
        Advance(game, 0.6);
        Click(game, "edit_name", "Popup/PlayerName");
        game.Send(R"({"cmd":"type","text":" Night Rider "})");
        Advance(game, 0.1);
        Click(game, "edit_name", "Popup/Save");
        Advance(game, 2.0);
        Json p = game.Send(R"({"cmd":"progression"})");
        EXPECT_EQ(p.GetString("player_name"), "Night Rider");
        playerId = p.GetString("player_id");
        game.Send(R"({"cmd":"quit"})");
        ASSERT_EQ(game.Wait(), 0);
    }
    EXPECT_EQ(BackendName(tmp.path(), playerId), "Night Rider");

    GameProcess game({"--seed", "3"}, tmp.path());
    ToMenu(game);
    EXPECT_EQ(PrefInt(game, "SoundEnabled"), 0);
    EXPECT_EQ(PrefInt(game, "HapticsEnabled"), 0);
    EXPECT_EQ(PrefInt(game, "notifications"), 0);
    Json audio = game.Send(R"({"cmd":"audio"})");
    EXPECT_FALSE(audio.GetBool("active", true)) << audio.Dump();
    EXPECT_FALSE(audio["haptics"].GetBool("enabled", true));
    EXPECT_EQ(Loudest(game), 0.0) << "muted from the first frame of the next launch";
    Advance(game, 8.0); // past the first 10 s of the run
    game.Send(R"({"cmd":"focus","focused":false})");
    EXPECT_EQ(game.Send(R"({"cmd":"notifications"})")["notifications"].size(), 0u);
    game.Send(R"({"cmd":"focus","focused":true})");
    // The settings show the saved positions; sound on again is heard again.
    Click(game, "wallet", "SafeArea/Header/Settings");
    Advance(game, 0.6);
    Click(game, "settings", "Popup/Scroll/Content/SoundToggle");
    EXPECT_GT(Loudest(game), 0.01);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// Volumes, drawing quality and the display options set by clicks are found again after a
// relaunch (every group at 0 % is silence from the first frame); a confirmed progress reset starts
// the game again, fresh, with those settings kept.
TEST(SettingsScenario, OptionsSurviveARelaunchAndAResetStartsFreshKeepingThem) {
    const TestSupport::TempDir tmp("settings_options");
    {
        GameProcess game({"--seed", "3"}, tmp.path());
        ToMenu(game);
        Click(game, "edit_name", "Popup/Close");
        game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":500})");
        Click(game, "wallet", "SafeArea/Header/Settings");
        Advance(game, 0.6);
        for (const char* row : {"MusicVolume", "EffectsVolume", "VoiceVolume"})
            for (int i = 0; i < 10; ++i) Click(game, "settings", std::string("Popup/Scroll/Content/") + row + "/Minus");
        Click(game, "settings", "Popup/Scroll/Content/EffectsVolume/Plus");
        for (int i = 0; i < 3; ++i) Click(game, "settings", "Popup/Scroll/Content/Quality"); // auto, high, medium, low
        Click(game, "settings", "Popup/Scroll/Content/ColorBlindToggle");
        Click(game, "settings", "Popup/Scroll/Content/LargeTextToggle");
        Advance(game, 0.2);
        EXPECT_EQ(Text(game, "settings", "Popup/Scroll/Content/MusicVolume/Value"), "0%");
        EXPECT_EQ(Text(game, "settings", "Popup/Scroll/Content/EffectsVolume/Value"), "10%");
        Click(game, "settings", "Popup/Scroll/Content/EffectsVolume/Minus");
        EXPECT_EQ(Text(game, "settings", "Popup/Scroll/Content/Quality/Value"), "LOW");
        game.Send(R"({"cmd":"quit"})");
        ASSERT_EQ(game.Wait(), 0);
    }
    GameProcess game({"--seed", "3"}, tmp.path());
    ToMenu(game);
    Json prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
    EXPECT_EQ(prefs["volume_Music"].GetDouble("value", -1), 0.0);
    EXPECT_EQ(prefs["volume_Effects"].GetDouble("value", -1), 0.0);
    EXPECT_EQ(prefs["volume_Voices"].GetDouble("value", -1), 0.0);
    EXPECT_EQ(prefs["display_quality"].GetString("value"), "low");
    EXPECT_EQ(PrefInt(game, "colorblind_damage"), 1);
    EXPECT_EQ(PrefInt(game, "large_text"), 1);
    EXPECT_EQ(Loudest(game), 0.0) << "every group at 0 % from the start: silence";
    EXPECT_EQ(game.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin", -1), 500);
    Click(game, "wallet", "SafeArea/Header/Settings");
    Advance(game, 0.6);
    EXPECT_EQ(Text(game, "settings", "Popup/Scroll/Content/MusicVolume/Value"), "0%");
    EXPECT_EQ(Text(game, "settings", "Popup/Scroll/Content/Quality/Value"), "LOW");
    // Reset: the question first; keep changes nothing.
    Click(game, "settings", "Popup/Scroll/Content/ButtonsPart/ResetButton");
    Advance(game, 0.5);
    Click(game, "reset_progress", "Panel/Cancel");
    Advance(game, 0.5);
    EXPECT_EQ(game.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin", -1), 500);
    Click(game, "settings", "Popup/Scroll/Content/ButtonsPart/ResetButton");
    Advance(game, 0.5);
    Click(game, "reset_progress", "Panel/Confirm");
    // The game shuts down and starts again in the same process, on the same console.
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":30})").GetBool("ok"));
    Advance(game, 1.0);
    EXPECT_EQ(game.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin", -1), 0) << "the coins are gone";
    Json views = game.Send(R"({"cmd":"state"})")["views"];
    EXPECT_NE(views.Dump().find("edit_name"), std::string::npos) << "a fresh player is asked for a name";
    prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
    EXPECT_EQ(prefs["volume_Music"].GetDouble("value", -1), 0.0) << "the settings stay";
    EXPECT_EQ(prefs["display_quality"].GetString("value"), "low");
    EXPECT_EQ(PrefInt(game, "large_text"), 1);
    EXPECT_EQ(PrefInt(game, "reset_progress_pending"), -1) << "the reset is done once";
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
