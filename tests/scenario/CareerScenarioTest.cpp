// The career and the leaderboards played by clicks on the real game program, against the
// game's own local backend filled with other pilots' scores by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/services/BackendManager.h"
#include "tests/support/BackendTestSupport.h"
#include "tests/support/ScenarioSteps.h"
#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
using namespace TestSupport::Steps;

const char* const c_Career = "career";
const char* const c_Board = "leaderboard";
// This path and the others that end in a slash are prefixes: the tests append the rest, such as
// "Content/Infos/Top1/Label", to reach one node of a block.
const std::string c_Kills = "SafeArea/ScrollView/Viewport/Content/CareerKillsBloc/";
const std::string c_Loop = "SafeArea/ScrollView/Viewport/Content/CareerRaceBlocrace_loop/";
const std::string c_Canyon = "SafeArea/ScrollView/Viewport/Content/CareerRaceBlocrace_canyon/";
const std::string c_Country = "SafeArea/SubHeader/Filters/ToggleButtonCountry";
const std::string c_Period = "SafeArea/SubHeader/Filters/ToggleButtonTime";
const std::string c_Cells = "SafeArea/ScrollView/Viewport/Content/";

Json Cmd(TestSupport::GameProcess& game, Json c) { return game.SendJson(c); }

// A node that cannot be queried is recorded as a failure but the test goes on, so a wrong path is
// not mistaken for a hidden node.
bool Shown(TestSupport::GameProcess& game, const std::string& view, const std::string& path) {
    Json a = Cmd(game, At("node", view, path));
    EXPECT_TRUE(a.GetBool("ok")) << path << ": " << a.Dump();
    return a.GetBool("shown");
}

// Advances until the label there reads something else than `from` (the backend answered).
std::string UntilChanged(TestSupport::GameProcess& game, const std::string& view, const std::string& path,
                         const std::string& from) {
    // Gives up after 100 steps of 0.1, ten seconds of game time, and then returns the unchanged
    // text, so the caller's comparison fails and shows it. If the label already differs from
    // `from`, it returns at once without advancing.
    std::string now = Text(game, view, path);
    for (int i = 0; i < 100 && now == from; ++i) {
        Advance(game, 0.1);
        now = Text(game, view, path);
    }
    return now;
}

// Advances until the view's loader is gone (the backend answered); false on time-out.
bool UntilLoaded(TestSupport::GameProcess& game, const std::string& view) {
    // The loader is looked at before each step, so a board that is already loaded costs no game
    // time. The limit is again 100 steps of 0.1 seconds.
    for (int i = 0; i < 100; ++i) {
        if (!Shown(game, view, "SafeArea/Loader")) return true;
        Advance(game, 0.1);
    }
    return false;
}

// Reads the store through the running game's console, not from the file; each entry is an object
// whose content is under "value".
Json Prefs(TestSupport::GameProcess& game) { return game.Send(R"({"cmd":"prefs"})")["prefs"]; }

// Looks through the whole list of open views, so the view need not be the first one.
bool ViewOpen(TestSupport::GameProcess& game, const std::string& id) {
    Json views = game.Send(R"({"cmd":"state"})")["views"];
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].AsString() == id) return true;
    return false;
}

// A profile whose local backend uses the test's credentials, so the test can post to it.
class CareerScenario : public ::testing::Test {
protected:
    // Every launch within one test uses this directory, so preferences, filters and posted scores
    // carry over from one run to the next.
    TestSupport::TempDir tmp{"career"};
    // This world lives in the test process and only drives the poster; the game under test runs in
    // a process of its own.
    Engine::World world;
    BackendManager* poster = nullptr;
    // Both are filled by Launch, so Connect and Pilot must come after it.
    std::string playerId, playerName;

    void SetUp() override {
        std::filesystem::create_directories(tmp.File("backend"));
        const std::string creds = tmp.File("backend/credentials.conf");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its mode is changed.
        std::ofstream(creds) << "SKIDLARK_BACKEND_TOKEN=" << TestSupport::c_Token << "\n"
                             << "SKIDLARK_BACKEND_KEY=" << TestSupport::c_Key << "\n";
        chmod(creds.c_str(), 0600);
        poster = world.CreateObject("Poster")->AddComponent<BackendManager>();
        // One frame is run so that the new component has been through the world's loop before
        // Connect configures it.
        world.Frame(1.0f / 60.0f);
    }

    // A US player (the local region is the United States), past consent and nickname.
    std::unique_ptr<TestSupport::GameProcess> Launch(const std::vector<std::string>& args = {},
                                                     std::vector<std::pair<std::string, std::string>> env = {}) {
        std::vector<std::string> all{"--seed", "3"};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back({"LC_ALL", "en_US.UTF-8"});
        // The boards of these pilots only: no computer rivals on the local backend.
        env.push_back({"SKIDLARK_BACKEND_RIVALS", "0"});
        // The profile path is the fixture's directory, so a second call is a relaunch of the same
        // player.
        auto game = std::make_unique<TestSupport::GameProcess>(all, tmp.path(), env);
        Json c = Json::MakeObject();
        c["cmd"] = "until";
        c["state"] = "menu";
        c["timeout"] = 15;
        Json a = game->SendJson(c);
        // When the menu is not reached, the consent popup is taken to be in the way: it is
        // accepted and the same wait is sent again. A profile that has already consented passes
        // the first wait and skips this.
        if (!a.GetBool("ok")) {
            Click(*game, "gdpr", "Popup/Accept");
            game->SendJson(c);
        }
        // The nickname popup may open a little after the menu, so time passes before looking for
        // it; it is closed only if it is there.
        Advance(*game, 1.5);
        if (ViewOpen(*game, "edit_name")) Click(*game, "edit_name", "Popup/Close");
        Advance(*game, 0.5);
        Json p = game->Send(R"({"cmd":"progression"})");
        playerId = p.GetString("player_id");
        playerName = p.GetString("player_name");
        return game;
    }

    // Call this after Launch and before Pilot. It points the poster at the endpoint the game
    // reports, and refuses to go on unless the backend is the one embedded in the game.
    void Connect(TestSupport::GameProcess& game) {
        Json b = game.Send(R"({"cmd":"backend"})");
        ASSERT_TRUE(b.GetBool("embedded")) << b.Dump();
        poster->Configure(b.GetString("endpoint"), TestSupport::c_Token, TestSupport::c_Key);
        // The test posts for the game's own player too: with that player's secret, from the
        // game's profile (the console never shows it).
        const std::string key = std::string(BackendManager::c_SecretKey) + playerId;
        // This is a second store object opened on the game's file, separate from the test
        // process's current store, into which only the secret is copied.
        Engine::Prefs profile;
        profile.Open(tmp.File("prefs.db"));
        ASSERT_EQ(profile.GetString(key).size(), 64u) << "the game made its player's secret";
        Engine::Prefs::Current().SetString(key, profile.GetString(key));
    }

    // Turns an asynchronous backend call into a blocking step: `op` starts the request with the
    // callback it is given, and the world is pumped until that callback has run. An empty error
    // means success; the initial text can never pass for one.
    void Write(const std::function<void(Game::Backend::ErrorCallback)>& op) {
        bool done = false;
        std::string error = "(no answer)";
        op([&](const std::string& e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(TestSupport::PumpUntil(world, [&] { return done; }));
        ASSERT_EQ(error, "");
    }

    // One pilot with its kills and its time on the Loop (hundredths; 0: none).
    void Pilot(const std::string& id, const std::string& name, const std::string& country, int kills, int loopTime) {
        // The game's own player is not created here, only given scores; the other pilots must
        // exist before anything is posted for them.
        if (id != playerId) Write([&](auto cb) { poster->CreatePlayer(id, name, country, cb); });
        // Zero skips the post altogether, so such a pilot gets no entry from here rather than a
        // score of 0.
        if (kills > 0) Write([&](auto cb) { poster->SendScore(id, country, "arena_crater", kills, cb); });
        if (loopTime > 0) Write([&](auto cb) { poster->SendRaceTime(id, country, "race_loop", loopTime, cb); });
    }

    // Claims the rewards up to rank 5, which opens the Loop.
    static void UnlockTheLoop(TestSupport::GameProcess& game) {
        game.Send(R"({"cmd":"progression","action":"add_exp","amount":1100})");
        for (int i = 0; i < 4; ++i) game.Send(R"({"cmd":"progression","action":"claim"})");
    }

    // The local best time of the Loop in the store, before the game starts.
    void StoreLocalBest(float seconds) {
        // Opens the file directly, so no game may be running on the profile. On the first use,
        // before any launch, the file does not exist yet and is made here.
        Engine::Prefs prefs;
        ASSERT_TRUE(prefs.Open(tmp.File("prefs.db")));
        prefs.SetFloat("race_pb_race_loop", seconds);
        ASSERT_TRUE(prefs.Save());
        prefs.Close();
    }
};

} // namespace

// Walks through world, country and month filters on the career and then on both boards, and ends
// with a relaunch that must find the filters as they were left.
TEST_F(CareerScenario, BoardsShowTopThreeAndThePlayersPlaceWithBothFilters) {
    auto game = Launch();
    Connect(*game);
    // Done before the career is opened, since a locked race shows only placeholders, as the Canyon
    // checks below expect.
    UnlockTheLoop(*game);
    Pilot("ann", "Ann", "FR", 9, 6000);
    Pilot("bea", "Bea", "DE", 7, 6200);
    Pilot("cid", "Cid", "US", 5, 7000);
    Pilot("dan", "Dan", "US", 1, 8000);
    // The player is fourth of five by kills (9, 7, 5, 3, 1) but third on the Loop (60, 62, 65, 70
    // and 80 seconds). Among the US pilots it is second by kills, behind Cid, and first on the
    // Loop.
    Pilot(playerId, playerName, "US", 3, 6500);

    Click(*game, "wallet", "SafeArea/Header/Leaderboard");
    Until(*game, "career");
    // World, all time.
    EXPECT_EQ(UntilChanged(*game, c_Career, c_Kills + "Content/Infos/Top1/Label", "-----"), "Ann");
    EXPECT_FALSE(Shown(*game, c_Career, "SafeArea/Loader"));
    struct Row {
        std::string bloc, row, name, score;
    };
    // The times were posted in hundredths: 6500 is 65 seconds, shown as 1:05.00. On the Loop the
    // player stands twice, once in the top three and once in its own row.
    const Row world[] = {
        {c_Kills, "Top1", "Ann", "9"},           {c_Kills, "Top2", "Bea", "7"},
        {c_Kills, "Top3", "Cid", "5"},           {c_Kills, "Player", playerName, "3"},
        {c_Loop, "Top1", "Ann", "1:00.00"},      {c_Loop, "Top2", "Bea", "1:02.00"},
        {c_Loop, "Top3", playerName, "1:05.00"}, {c_Loop, "Player", playerName, "1:05.00"},
    };
    for (const Row& r : world) {
        EXPECT_EQ(Text(*game, c_Career, r.bloc + "Content/Infos/" + r.row + "/Label"), r.name) << r.bloc << r.row;
        EXPECT_EQ(Text(*game, c_Career, r.bloc + "Content/Infos/" + r.row + "/Time/Label"), r.score) << r.bloc << r.row;
    }
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Player/Rank"), "4");
    EXPECT_EQ(Text(*game, c_Career, c_Loop + "Content/Infos/Player/Rank"), "3");

    // A race not unlocked yet keeps its secret, whatever the server knows.
    EXPECT_EQ(Text(*game, c_Career, c_Canyon + "Header/Label"), "?????");
    EXPECT_FALSE(Shown(*game, c_Career, c_Canyon + "Content/Btn+"));
    EXPECT_EQ(Text(*game, c_Career, c_Canyon + "Content/Infos/Top1/Label"), "-----");

    // The local region; the period switch pressed while that request runs snaps back.
    Click(*game, c_Career, c_Country);
    Click(*game, c_Career, c_Period);
    // Read before any answer is waited for: the country switch has to be stored as soon as it is
    // pressed, while the period must still have its old value.
    Json prefs = Prefs(*game);
    EXPECT_EQ(prefs["lb_local"].GetInt("value"), 1);
    EXPECT_EQ(prefs["lb_monthly"].GetInt("value"), 0) << "frozen while the request ran";
    // The wait starts from the dashes, so it relies on the switch clearing the rows; a row still
    // showing the old world answer would come back at once as "Ann" and fail.
    EXPECT_EQ(UntilChanged(*game, c_Career, c_Kills + "Content/Infos/Top1/Label", "-----"), "Cid");
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Top2/Label"), playerName);
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Top3/Label"), "Dan");
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Player/Rank"), "2");
    // Once the answer is in, the period switches (this month holds every score posted now).
    Click(*game, c_Career, c_Period);
    EXPECT_EQ(Prefs(*game)["lb_monthly"].GetInt("value"), 1);
    EXPECT_EQ(UntilChanged(*game, c_Career, c_Kills + "Content/Infos/Top1/Label", "-----"), "Cid");

    // The kills block's detail: the full kills board, podium badges and numbers.
    Click(*game, c_Career, c_Kills + "Content/Btn+");
    // The board opens with the filters chosen on the career, here the local region, which is why
    // the next click on the country switch leads back to the world.
    Until(*game, "leaderboard");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/LabelTitle"), "Arena Kills");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/Separator/Kill"), "KILLS");
    Click(*game, c_Board, c_Country); // back to the world
    ASSERT_TRUE(UntilLoaded(*game, c_Board));
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/PlayerCell/Name"), playerName);
    // An empty badge stands for a place outside the podium, where the number is shown instead.
    struct Cell {
        int position;
        std::string name, badge, score;
    };
    const Cell cells[] = {{1, "Ann", "Gold", "9"},
                          {2, "Bea", "Silver", "7"},
                          {3, "Cid", "Bronze", "5"},
                          {4, playerName, "", "3"},
                          {5, "Dan", "", "1"}};
    for (const Cell& c : cells) {
        // The cells are named by position starting at 1, so the name alone fixes the order of the
        // list.
        const std::string cell = c_Cells + "LeaderboardCell" + std::to_string(c.position) + "/";
        EXPECT_EQ(Text(*game, c_Board, cell + "Name"), c.name);
        EXPECT_EQ(Text(*game, c_Board, cell + "Score/ScoreText"), c.score);
        // Badge and number exclude each other: places 1 to 3 show exactly one of the three badges
        // and no number, places 4 and 5 the number and no badge.
        EXPECT_EQ(Shown(*game, c_Board, cell + "Rank/Label"), c.badge.empty()) << c.position;
        if (c.badge.empty()) EXPECT_EQ(Text(*game, c_Board, cell + "Rank/Label"), std::to_string(c.position));
        for (const char* b : {"Gold", "Silver", "Bronze"})
            EXPECT_EQ(Shown(*game, c_Board, cell + "Rank/" + b), c.badge == b) << c.position << " " << b;
    }
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/PlayerCell/Rank/Label"), "4");
    EXPECT_FALSE(Shown(*game, c_Board, "SafeArea/LabelTitle/Medals")) << "no medals on the kills board";

    // Back to the career, then the Loop's board.
    Click(*game, "wallet", "SafeArea/Header/Back");
    Until(*game, "career");
    Click(*game, c_Career, c_Loop + "Content/Btn+");
    Until(*game, "leaderboard");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/LabelTitle"), "Loop");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/Separator/Kill"), "TIME");
    ASSERT_TRUE(UntilLoaded(*game, c_Board));
    EXPECT_EQ(Text(*game, c_Board, c_Cells + "LeaderboardCell1/Name"), "Ann");
    EXPECT_EQ(Text(*game, c_Board, c_Cells + "LeaderboardCell1/Score/ScoreText"), "1:00.00");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/PlayerCell/Score/ScoreText"), "1:05.00");
    // The local region again: the player leads the United States.
    Click(*game, c_Board, c_Country);
    ASSERT_TRUE(UntilLoaded(*game, c_Board));
    // Only the three US pilots are left, with 65, 70 and 80 seconds. This also leaves the country
    // filter on local, which the relaunch below depends on.
    EXPECT_EQ(Text(*game, c_Board, c_Cells + "LeaderboardCell1/Name"), playerName);
    EXPECT_EQ(Text(*game, c_Board, c_Cells + "LeaderboardCell2/Name"), "Cid");
    EXPECT_EQ(Text(*game, c_Board, "SafeArea/PlayerCell/Rank/Label"), "1");
    EXPECT_TRUE(Shown(*game, c_Board, "SafeArea/PlayerCell/Rank/Gold"));
    Click(*game, "wallet", "SafeArea/Header/Back");
    Until(*game, "career");
    // The game must have ended before its store is opened from here, or two processes would work
    // on the same file.
    ASSERT_EQ(game->Send(R"({"cmd":"quit"})").GetBool("ok"), true);
    EXPECT_EQ(game->Wait(), 0);

    // A new best on the Loop not looked at yet (as a finished race leaves it).
    {
        // The inner scope ends this object's life before the next launch opens the same store.
        Engine::Prefs store;
        ASSERT_TRUE(store.Open(tmp.File("prefs.db")));
        store.SetString("last_pb", "race_loop");
        ASSERT_TRUE(store.Save());
    }
    // The filters are kept: the next run opens on the local board of this month.
    game = Launch();
    EXPECT_TRUE(Shown(*game, "wallet", "SafeArea/Header/Leaderboard/Notif"));
    Click(*game, "wallet", "SafeArea/Header/Leaderboard");
    Until(*game, "career");
    // "Cid" proves that the country filter survived, since the world board would start with "Ann";
    // it also shows that the scores outlived the first process.
    EXPECT_EQ(UntilChanged(*game, c_Career, c_Kills + "Content/Infos/Top1/Label", "-----"), "Cid");
    EXPECT_TRUE(Shown(*game, c_Career, c_Loop + "Header/Notif"));
    EXPECT_FALSE(Shown(*game, c_Career, c_Kills + "Header/Notif"));
    // Looking at the board clears the mark.
    Click(*game, c_Career, c_Loop + "Content/Btn+");
    Until(*game, "leaderboard");
    // The mark goes when the board opens; there is no wait for the backend's answer first.
    EXPECT_EQ(Prefs(*game)["last_pb"].GetString("value"), "");
    Click(*game, "wallet", "SafeArea/Header/Back");
    Until(*game, "career");
    EXPECT_FALSE(Shown(*game, c_Career, c_Loop + "Header/Notif"));
}

// Runs the same profile four times with a different local best each time and opens the Loop's
// board; the smaller of the local and the server time must stay, and the medals must follow it.
TEST_F(CareerScenario, TheServersBetterTimeReplacesTheLocalBestAndItsMedals) {
    // The player's time on the server is 0:50:00 (the Loop's gold is 51 s, its dev time 47 s).
    struct Case {
        float local, kept;
        bool gold;
    };
    // A local 0 means no time yet, so the server's 50 replaces it just as it replaces 70, while
    // 48.5 and 46 are faster and stay. All the kept times are under the 51 of the gold medal.
    const Case cases[] = {{0.0f, 50.0f, true}, {70.0f, 50.0f, true}, {48.5f, 48.5f, true}, {46.0f, 46.0f, true}};
    bool posted = false;
    for (const Case& c : cases) {
        SCOPED_TRACE("local best " + std::to_string(c.local));
        StoreLocalBest(c.local);
        auto game = Launch();
        // The player, the unlocked race and the posted time live in the shared profile, so one
        // round of posting serves all four runs.
        if (!posted) {
            Connect(*game);
            UnlockTheLoop(*game);
            // 5000 hundredths are the 50 seconds expected below; with 0 kills no arena score is
            // sent.
            Pilot(playerId, playerName, "US", 0, 5000);
            posted = true;
        }
        // From the stage select's own button, on the Loop.
        Click(*game, "menu", "SafeArea/Bottom/Play");
        Until(*game, "stageselect");
        // Steps right until the name begins with "Loop", for at most 12 clicks, so a missing stage
        // cannot hang the test. The pause after each click lets the selection settle before the
        // name is read again.
        for (int i = 0; i < 12 && Text(*game, "stageselect", "SafeArea/ArenaName").rfind("Loop", 0) != 0; ++i) {
            Click(*game, "stageselect", "SafeArea/Right");
            Advance(*game, 0.4);
        }
        Click(*game, "stageselect", "SafeArea/BestTime/Leaderboard");
        Until(*game, "leaderboard");
        ASSERT_TRUE(UntilLoaded(*game, c_Board));
        EXPECT_EQ(Text(*game, c_Board, "SafeArea/PlayerCell/Name"), playerName);
        // Checked only after the loader has gone, because the server's time is not known to the
        // game before its answer.
        EXPECT_FLOAT_EQ(Prefs(*game)["race_pb_race_loop"].GetDouble("value"), c.kept);
        EXPECT_EQ(Shown(*game, c_Board, "SafeArea/LabelTitle/Medals/Gold"), c.gold);
        // Only the 46 second case gets under 47; 50 and 48.5 have the gold medal without this one.
        EXPECT_EQ(Shown(*game, c_Board, "SafeArea/LabelTitle/Medals/Dev"), c.kept <= 47.0f);
        Click(*game, "wallet", "SafeArea/Header/Back");
        Until(*game, "stageselect");
        // The game has to be gone before the next case writes its local best into the same store.
        game->Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game->Wait(), 0);
    }
}

TEST_F(CareerScenario, WithTheBackendDownTheMessageShowsAndTheLoaderStays) {
    // A free port has no listener, so connections to this address find no server.
    const std::string down = "http://127.0.0.1:" + std::to_string(TestSupport::FreeLoopbackPort());
    // This run is sent to another address instead of the embedded backend, with its credentials in
    // the environment; Connect is not called, as nothing can be posted.
    auto game = Launch({"--backend", down}, {{"SKIDLARK_BACKEND_TOKEN", TestSupport::c_Token},
                                             {"SKIDLARK_BACKEND_KEY", TestSupport::c_Key}});
    Click(*game, "wallet", "SafeArea/Header/Leaderboard");
    Until(*game, "career");
    // Polls for up to ten seconds of game time, as the failure is reported only when the request
    // has given up.
    for (int i = 0; i < 100 && !ViewOpen(*game, "message"); ++i) Advance(*game, 0.1);
    ASSERT_TRUE(ViewOpen(*game, "message"));
    EXPECT_EQ(Text(*game, "message", "Popup/Text"), "Error retrieving career");
    EXPECT_TRUE(Shown(*game, c_Career, "SafeArea/Loader"));
    EXPECT_EQ(Text(*game, c_Career, "SafeArea/Loader/Label"), "Server unreachable.\nSwitch a filter to try again.");
    // The placeholders must stay in place: a failed request may not leave empty labels or a
    // made-up rank.
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Top1/Label"), "-----");
    EXPECT_EQ(Text(*game, c_Career, c_Kills + "Content/Infos/Player/Rank"), "--");

    // The first message must be gone before the second wait, or that loop would find it still open
    // and end at once.
    Advance(*game, 3.0); // the message closes itself
    // The detail button has to work even though the career's loader is still showing.
    Click(*game, c_Career, c_Kills + "Content/Btn+");
    Until(*game, "leaderboard");
    for (int i = 0; i < 100 && !ViewOpen(*game, "message"); ++i) Advance(*game, 0.1);
    ASSERT_TRUE(ViewOpen(*game, "message"));
    EXPECT_EQ(Text(*game, "message", "Popup/Text"), "Error retrieving leaderboard");
    EXPECT_TRUE(Shown(*game, c_Board, "SafeArea/Loader"));
    // Neither the player's row nor the empty-board notice may appear, because an unreachable
    // server is not the same as a board without scores.
    EXPECT_FALSE(Shown(*game, c_Board, "SafeArea/PlayerCell"));
    EXPECT_FALSE(Shown(*game, c_Board, "SafeArea/Empty"));
}
