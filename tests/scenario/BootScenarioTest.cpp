// The real game program, headless, driven through its console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestUtil.h"

using Engine::Json;

// The run covers one launch from start to quit: 2.8 seconds of game time leave the loading view up
// with no state set, and the menu may come only once the clock reads 3.0 or more.
TEST(BootScenario, FreshLaunchShowsLoadingThenMenuAndTheBackKeyQuits) {
    const TestSupport::TempDir tmp("boot");
    const std::string& profile = tmp.path();
    TestSupport::GameProcess game({"--seed", "1"}, profile);
    Json s = game.Send(R"({"cmd":"advance","seconds":2.8})");
    ASSERT_TRUE(s.GetBool("ok")) << s.Dump();
    s = game.Send(R"({"cmd":"state"})");
    ASSERT_TRUE(s["views"].IsArray());
    EXPECT_EQ(s["views"][0].AsString(), "loading");
    EXPECT_EQ(s.GetString("state"), "");
    s = game.Send(R"({"cmd":"until","state":"menu","timeout":3})");
    EXPECT_TRUE(s.GetBool("ok")) << s.Dump();
    EXPECT_EQ(s.GetString("state"), "menu");
    EXPECT_GE(s.GetDouble("time"), 3.0);

    // Bad commands get an error answer and the game goes on.
    for (const char* bad : {"not json", R"({"nocmd":1})", R"({"cmd":"fly"})", R"({"cmd":"advance","seconds":"x"})",
                            R"({"cmd":"key","key":"NoSuchKey"})", R"([1,2])"}) {
        Json a = game.Send(bad);
        // The default of true makes an answer without an "ok" field fail here too, so a refusal
        // has to be explicit.
        EXPECT_FALSE(a.GetBool("ok", true)) << bad;
        EXPECT_FALSE(a.GetString("error").empty()) << bad;
    }
    Json prefs = game.Send(R"({"cmd":"prefs"})");
    // The default of -1 keeps a missing entry from passing as the expected 2.
    EXPECT_EQ(prefs["prefs"]["privacy_consent"].GetInt("value", -1), 2);
    EXPECT_EQ(prefs["prefs"]["privacy_consent"].GetString("kind"), "int");

    // After the key the game still needs some frames to act on it, hence the short advance before
    // waiting for the exit code.
    game.Send(R"({"cmd":"key","key":"Escape"})");
    game.Send(R"({"cmd":"advance","seconds":0.1})");
    EXPECT_EQ(game.Wait(), 0);
}

// Each case damages one file in a private copy of the content, starts the game on it and expects
// it to end by itself with code 2, naming the file and the cause on stderr.
TEST(BootScenario, ABrokenContentFileStopsTheGameWithExitCodeTwo) {
    struct Case {
        const char* file;     // under content/
        const char* contents; // nullptr: the file is removed
        std::vector<std::string> expected;
    };
    // The three cases differ in kind: a field of the wrong type, which must be reported with its
    // path inside the JSON, a sound that cannot be decoded, and a track that is absent.
    const Case cases[] = {
        {"templates/fx/bolts.json",
         R"({"name": "bolts", "components": [{"type": "ParticleSystem", "lifetime": "long"}]})",
         {"templates/fx/bolts.json", "/components/0/lifetime"}},
        {"audio/sfx/gear.ogg", "OggS but cut short", {"audio/sfx/gear.ogg", "does not decode"}},
        {"music/fight_loop.ogg", nullptr, {"music/fight_loop", "not found"}},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps the damage of one case out of the next, and the
        // shipped content is never touched.
        const TestSupport::TempDir tmp("content");
        const std::string& dir = tmp.path();
        std::filesystem::copy(SKIDLARK_CONTENT_DIR, dir + "/content", std::filesystem::copy_options::recursive);
        if (c.contents) {
            std::ofstream out(dir + "/content/" + c.file, std::ios::trunc);
            out << c.contents;
        } else {
            std::filesystem::remove(dir + "/content/" + c.file);
        }
        TestSupport::GameProcess game({"--content", dir + "/content"}, dir);
        EXPECT_EQ(game.Wait(), 2) << c.file;
        std::ifstream err(game.stderrPath());
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        for (const std::string& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.file << ": " << text;
    }
}

// The two runs share one profile directory, so the balance can only reach the second process
// through the store on disk.
TEST(BootScenario, AValueSavedBeforeQuitIsThereOnTheNextLaunch) {
    const TestSupport::TempDir tmp("relaunch");
    const std::string& profile = tmp.path();
    int coins = -1;
    {
        TestSupport::GameProcess game({}, profile);
        game.Send(R"({"cmd":"until","state":"menu","timeout":5})");
        Json w = game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":77})");
        // The balance is remembered as the game reports it, since a new profile may already hold
        // coins; the second run is compared with this number and not with 77.
        coins = w["balances"].GetInt("coin", -1);
        EXPECT_GE(coins, 77);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    TestSupport::GameProcess again({}, profile);
    Json prefs = again.Send(R"({"cmd":"prefs"})");
    EXPECT_EQ(prefs["prefs"]["Currencycoin"].GetInt("value", 0), coins);
    again.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(again.Wait(), 0);
}

TEST(BootScenario, TheUiCommandsReadTheLoadingViewAndDriveThePointer) {
    const TestSupport::TempDir tmp("ui");
    const std::string& profile = tmp.path();
    TestSupport::GameProcess game({"--seed", "3"}, profile);
    Json v = game.Send(R"({"cmd":"views"})");
    ASSERT_TRUE(v.GetBool("ok")) << v.Dump();
    EXPECT_EQ(v["open"][size_t(0)].AsString(), "loading");
    Json t = game.Send(R"({"cmd":"text","view":"loading","path":"SafeArea/Title"})");
    EXPECT_EQ(t.GetString("text"), "SKIDLARK") << t.Dump();
    game.Send(R"({"cmd":"advance","seconds":1.5})");
    t = game.Send(R"({"cmd":"text","view":"loading","path":"SafeArea/Progress/Label"})");
    // "text" and "raw" are two readings of the same label, and the colour tag is looked for in the
    // raw one.
    EXPECT_NE(t.GetString("text").find("LOADING"), std::string::npos) << t.Dump();
    EXPECT_NE(t.GetString("raw").find("<color="), std::string::npos) << t.Dump();
    t = game.Send(R"({"cmd":"text","view":"loading","path":"SafeArea/Tip"})");
    // rfind with start 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(t.GetString("text").rfind("TIP:", 0), 0u) << t.Dump();
    Json c = game.Send(R"({"cmd":"click","view":"loading","path":"SafeArea/Title"})");
    EXPECT_FALSE(c.GetBool("ok", true));
    EXPECT_NE(c.GetString("error").find("takes no clicks"), std::string::npos) << c.Dump();
    game.Send(R"({"cmd":"until","state":"menu","timeout":5})");
    Json p = game.Send(R"({"cmd":"pointer","action":"down","x":500,"y":1000})");
    EXPECT_TRUE(p.GetBool("ok")) << p.Dump();
    EXPECT_NEAR(p["screen"][size_t(0)].AsDouble(), 500.0, 0.01); // headless: canvas units are pixels
    // The pointer is released before the swipe, which brings its own press.
    game.Send(R"({"cmd":"pointer","action":"up","x":500,"y":1000})");
    Json before = game.Send(R"({"cmd":"state"})");
    Json s = game.Send(R"({"cmd":"swipe","from":[900,1200],"to":[200,1200],"seconds":0.25})");
    EXPECT_TRUE(s.GetBool("ok")) << s.Dump();
    // A quarter of a second is 15 frames at 60 a second, and the swipe takes two more, 17 in all.
    // The clock must move by the same 17/60, about 0.283 seconds, so the state commands around it
    // may not advance time.
    EXPECT_EQ(s.GetInt("frames"), 17);
    Json after = game.Send(R"({"cmd":"state"})");
    EXPECT_NEAR(after.GetDouble("time") - before.GetDouble("time"), 17.0 / 60.0, 1e-3);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
