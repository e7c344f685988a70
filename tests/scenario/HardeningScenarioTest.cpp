// The real game program against hostile input: console lines, command lines, content and a
// profile it cannot write or that another game holds.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/StringUtils.h"
#include "tests/support/TestUtil.h"

using Engine::Json;
namespace fs = std::filesystem;

namespace {

// Runs the game with these arguments (stdin empty) and waits for it.
using RunResult = TestSupport::ProgramRun;
RunResult RunGame(const std::vector<std::string>& args, const std::string& dir) {
    return TestSupport::RunProgram(args, dir);
}

// Two passes in this order: the bytes are walked first, so bad UTF-8 is reported with its offset,
// and the JSON parser only sees text that passed. The answer must then be an object whose "ok" is
// a real boolean. On false, why holds the reason for the failure message.
bool IsStrictUtf8Json(const std::string& line, std::string& why) {
    for (size_t i = 0; i < line.size();) {
        size_t n = Engine::Utf8Length(line, i);
        // A length of 0 marks a byte that starts no valid sequence. Returning here also keeps the
        // loop finite, because i moves on only by n.
        if (n == 0) {
            why = "invalid UTF-8 at byte " + std::to_string(i);
            return false;
        }
        i += n;
    }
    Json j;
    if (!Json::Parse(line, j, &why)) return false;
    if (!j.IsObject() || !j.At("ok").IsBool()) {
        why = "no \"ok\"";
        return false;
    }
    return true;
}

// The count constructor of std::string repeats a single char, so a character of several bytes
// needs this helper. An n of 0 gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

// Every answer is one line of valid UTF-8 JSON with "ok", whatever the line held; long input
// comes back cut; numbers out of range are refused before they are converted; the game goes on.
TEST(HardeningScenario, HostileConsoleLinesGetValidShortAnswersAndTheGameGoesOn) {
    const TestSupport::TempDir tmp("hostile");
    TestSupport::GameProcess game({"--seed", "1"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    // Builds one object with 60,000 extra keys, k0 to k59999. It comes to about 878 KB, less than
    // the 900 KB lines below that are still read as commands, so this case tries the number of
    // keys and not the length of the line.
    std::string manyKeys = "{\"cmd\":\"state\"";
    for (int i = 0; i < 60000; ++i) manyKeys += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    manyKeys += "}";
    struct Case {
        const char* name;
        std::string line;
        bool ok;
        const char* error; // a piece of the error, when refused
    };
    const std::vector<Case> cases = {
        {"bytes that are not UTF-8", "\xFF\xFE{\"cmd\":\"state\"}", false, "malformed JSON"},
        {"a command name of bad bytes", "{\"cmd\":\"\xC3(\"}", false, "malformed JSON"},
        {"an unknown command named in valid UTF-8", "{\"cmd\":\"\xE2\x82\xAC-fly\"}", false, "unknown command"},
        {"an unknown key", "{\"cmd\":\"key\",\"key\":\"\xF0\x9F\x98\x80\"}", false, "unknown key"},
        {"a control character", "{\"cmd\":\"key\",\"key\":\"\\u0001\\u007f\"}", false, "unknown key"},
        {"30,000 levels", "{\"cmd\":\"state\",\"x\":" + std::string(30000, '[') + std::string(30000, ']') + "}", false,
         "nested deeper than 256"},
        {"60,000 keys", manyKeys, true, ""},
        {"a 2 MB line", "{\"cmd\":\"state\",\"x\":\"" + std::string(2 << 20, 'a') + "\"}", false, "line longer than"},
        {"a 10 MB unknown command", "{\"cmd\":\"" + std::string(10 << 20, 'z') + "\"}", false, "line longer than"},
        {"an unknown command of 900 KB", "{\"cmd\":\"" + std::string(900000, 'z') + "\"}", false, "unknown command"},
        {"a deep link that forges a log line", R"({"cmd":"deeplink","url":"skidlark://x\nE [Forged] line\u001b[2J"})",
         true, ""},
        {"a deep link of 900 KB", "{\"cmd\":\"deeplink\",\"url\":\"skidlark://" + std::string(900000, 'q') + "\"}",
         true, ""},
        {"a key name of 900 KB", "{\"cmd\":\"key\",\"key\":\"" + Repeat("\xC3\xA9", 450000) + "\"}", false,
         "unknown key"},
        {"log since 1e300", R"({"cmd":"log","since":1e300})", false, "must be from 0"},
        {"log since -1", R"({"cmd":"log","since":-1})", false, "must be from 0"},
        {"log since 2.5", R"({"cmd":"log","since":2.5})", false, "whole number"},
        {"pointer id 1e300", R"({"cmd":"pointer","action":"down","x":1,"y":1,"id":1e300})", false, "from 0 to 9"},
        {"pointer at 1e300", R"({"cmd":"pointer","action":"down","x":1e300,"y":1})", false, "between"},
        {"swipe to 1e300", R"({"cmd":"swipe","from":[1,1],"to":[1e300,1]})", false, "between"},
        {"stick at 1e300", R"({"cmd":"stick","x":1e300,"y":0})", false, "between"},
        {"wallet add 1e300", R"({"cmd":"wallet","action":"add","id":"coin","amount":1e300})", false, "must be from"},
        {"wallet add 0.5", R"({"cmd":"wallet","action":"add","id":"coin","amount":0.5})", false, "whole number"},
        {"wallet below 0", R"({"cmd":"wallet","action":"add","id":"energy","amount":-1000000})", false,
         "cannot go below 0"},
        {"add_exp 10,000,000", R"({"cmd":"progression","action":"add_exp","amount":10000000})", false,
         "must be from 0 to 1000000"},
        {"add_exp -1", R"({"cmd":"progression","action":"add_exp","amount":-1})", false, "must be from 0"},
        {"advance NaN-like text", R"({"cmd":"advance","seconds":"1e999"})", false, "must be a number"},
        {"a number past double", R"({"cmd":"advance","seconds":1e999})", false, "number overflow"},
    };
    // One process takes all the cases in turn, so each answer also shows that the game survived
    // the line before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw bytes are kept because the UTF-8 check has to see the answer before any parser
        // touches it.
        const std::string raw = game.SendRaw(c.line);
        std::string why;
        ASSERT_TRUE(IsStrictUtf8Json(raw, why)) << why << ": " << Engine::Excerpt(raw, 300);
        // The 900 KB names show why this matters: an error that quoted one in full would be far
        // over 4,096 bytes. The name made of two-byte characters also means that a cut in the
        // middle of one would fail the UTF-8 check above.
        EXPECT_LE(raw.size(), 4096u) << "input is not echoed whole";
        Json a = Json::ParseOrNull(raw);
        EXPECT_EQ(a.GetBool("ok"), c.ok) << Engine::Excerpt(raw, 300);
        if (!c.ok) {
            EXPECT_NE(a.GetString("error").find(c.error), std::string::npos) << a.GetString("error");
        }
    }
    // The log cut the long lines too, and the game still answers.
    Json log = game.Send(R"({"cmd":"log","since":0})");
    ASSERT_TRUE(log.GetBool("ok"));
    // Covers the log as the console returns it; the loop at the end checks the same limit on what
    // was written to stderr.
    for (const Json& l : log["lines"].items()) EXPECT_LE(l.GetString("text").size(), 4200u);
    EXPECT_TRUE(game.Send(R"({"cmd":"state"})").GetBool("ok"));
    // The game has to end before its stderr file is read, otherwise the last lines could still be
    // missing.
    EXPECT_EQ(game.Wait(), 0);
    std::ifstream err(game.stderrPath());
    std::string line;
    while (std::getline(err, line)) {
        // rfind with position 0 matches only at the start of the line, so the forged text may
        // appear inside a longer entry but may not begin one.
        EXPECT_NE(line.rfind("E [Forged]", 0), 0u) << "outside input started a log line of its own";
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "a terminal escape reached the log";
        EXPECT_LE(line.size(), 4200u);
    }
}

// Three adds of a billion used to leave coin at -1,294,967,296; a big add_exp looped 1.7 s.
TEST(HardeningScenario, WalletAndExperienceStopAtTheirLimitsAndNeverWrap) {
    const TestSupport::TempDir tmp("limits");
    TestSupport::GameProcess game({"--seed", "1"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    // An unfinished command: each use appends the amount and the closing brace.
    const std::string add = R"({"cmd":"wallet","action":"add","id":"coin","amount":)";
    // Three billion is more than a 32-bit int holds. The add that passes the limit is still
    // answered with ok, and the balance stops at 2,147,483,647.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.Send(add + "1000000000}").GetBool("ok"));
    EXPECT_EQ(game.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin"), 2147483647);
    // From the cap, 2,147,483,647 - 2,000,000,000 leaves 147,483,647. One more billion would give
    // -852,516,353, so the next one has to be refused.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(game.Send(add + "-1000000000}").GetBool("ok"));
    // A balance never goes below 0: the third is refused and changes nothing.
    Json refused = game.Send(add + "-1000000000}");
    EXPECT_FALSE(refused.GetBool("ok"));
    EXPECT_NE(refused.GetString("error").find("cannot go below 0"), std::string::npos) << refused.GetString("error");
    // Read again after the refusal, to show that the amount was not partly taken.
    EXPECT_EQ(game.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin"), 147483647);

    // steady_clock does not jump when the system time is set. The measured span includes the round
    // trip to the game.
    const auto start = std::chrono::steady_clock::now();
    Json p = game.Send(R"({"cmd":"progression","action":"add_exp","amount":1000000})");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(p.GetBool("ok")) << p.GetString("error");
    EXPECT_LT(seconds, 2.0);
    EXPECT_GT(p.GetInt("rank"), 700);
    // Experience left at or above the goal would mean that a rank-up was still owed.
    EXPECT_LT(p.GetInt("experience"), p.GetInt("goal"));
    EXPECT_GE(p.GetInt("experience"), 0);
    // Counted from rank 1: reaching rank 701, for example, takes 700 rank-ups, and the step that
    // ends partway to the next rank makes 701.
    EXPECT_EQ(static_cast<int>(p["steps"].size()), p.GetInt("rank")) << "one step per rank-up and the last partial one";
    Json prefs = game.Send(R"({"cmd":"prefs"})");
    EXPECT_EQ(prefs["prefs"]["Level"].GetInt("value"), p.GetInt("rank")) << "the rank reached the store";
    EXPECT_EQ(game.Wait(), 0);
}

TEST(HardeningScenario, BadCommandLinesAreRefusedWithExitCodeTwo) {
    const TestSupport::TempDir tmp("args");
    const std::string profile = tmp.File("profile");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The numbers sit just past a limit or are not plain whole numbers. 18446744073709551616 is
    // 2^64, one more than an unsigned 64-bit seed holds, and 2147483648 is 2^31, one more than a
    // 32-bit int holds. "12abc" starts with digits, so a parser that stops at the first other
    // character would wrongly take it as 12. In the first case the word after --level is itself an
    // option and must not be taken as the level's name.
    const std::vector<Case> cases = {
        {{"--level", "--profile", profile}, "--level needs a value"},
        {{"--profile", profile, "--log"}, "--log needs a value"},
        {{"--profile", ""}, "--profile takes a folder"},
        {{"--profile", profile, "--seed", "-5"}, "--seed takes a whole number"},
        {{"--profile", profile, "--seed", "18446744073709551616"}, "--seed takes a whole number"},
        {{"--profile", profile, "--seed", "12abc"}, "--seed takes a whole number"},
        {{"--profile", profile, "--frames", "2147483648"}, "--frames takes a whole number"},
        {{"--profile", profile, "--frames", "-1"}, "--frames takes a whole number"},
        {{"simulate", "--level", "race_loop", "--timeout", "99999999999999999999"}, "--timeout takes"},
        {{"simulate", "--level", "race_loop", "--matches", "1e3"}, "--matches takes"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The quotes keep an empty argument visible in the trace, as in '--profile' ''.
        for (auto& a : c.args) joined += "'" + a + "' ";
        SCOPED_TRACE(joined);
        RunResult r = RunGame(c.args, tmp.path());
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The largest values that are in range are taken.
    RunResult ok = RunGame({"--headless", "--profile", profile, "--seed", "18446744073709551615", "--frames", "1"},
                           tmp.path());
    // 18446744073709551615 is 2^64 - 1, so together with the refused case above it pins the limit
    // from both sides.
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}

// Two games on one profile wrote over each other; the second one is now refused.
TEST(HardeningScenario, ASecondGameOnTheSameProfileIsRefused) {
    const TestSupport::TempDir tmp("lock");
    const std::string profile = tmp.File("profile");
    {
        TestSupport::GameProcess first({"--seed", "1"}, profile);
        // The answer proves that the first game is up before the second one starts; without it the
        // two launches could race for the profile.
        ASSERT_TRUE(first.Send(R"({"cmd":"state"})").GetBool("ok"));
        RunResult second = RunGame({"--headless", "--profile", profile, "--frames", "1"}, tmp.path());
        EXPECT_EQ(second.exitCode, 2);
        EXPECT_NE(second.output.find("is in use by another running game"), std::string::npos) << second.output;
        // A different profile works while the first game still runs, so the refusal belongs to the
        // folder and not to the program.
        RunResult other = RunGame({"--headless", "--profile", tmp.File("other"), "--frames", "1"}, tmp.path());
        EXPECT_EQ(other.exitCode, 0) << other.output;
        // The first game must have ended before the launch below, which expects the profile to be
        // free again.
        EXPECT_EQ(first.Wait(), 0);
    }
    RunResult after = RunGame({"--headless", "--profile", profile, "--frames", "1"}, tmp.path());
    EXPECT_EQ(after.exitCode, 0) << "the lock goes with the game: " << after.output;
}

// A disk that takes no more bytes (a file size limit of 0 for the game): the save is read,
// left in place, the player is told, and the next launch with room finds it intact.
TEST(HardeningScenario, ALaunchOnAFullDiskKeepsTheSave) {
    const TestSupport::TempDir tmp("fulldisk");
    const std::string profile = tmp.File("profile");
    {
        TestSupport::GameProcess game({"--seed", "1"}, profile);
        ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
        ASSERT_TRUE(game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":777})").GetBool("ok"));
        // Waiting for a clean exit puts the 777 coins on disk before the limit is set.
        ASSERT_EQ(game.Wait(), 0);
    }
    {
        // The limit and the ignored signal pass to the child; the test process gets its own back.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // By default SIGXFSZ ends a process that writes past its file size limit. With the signal
        // ignored the write fails with an error instead, which is the case the game has to handle.
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // Only the soft limit drops to 0. The hard limit stays as it was, because an unprivileged
        // process cannot raise it again and the restore below would fail.
        rlimit full{0, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        // The game must be started between the two setrlimit calls, since a child takes its limits
        // when it is created. Restoring them afterwards does not change the child's copy, and the
        // test process can write files again.
        TestSupport::GameProcess game({"--seed", "1"}, profile);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        Json prefs = game.Send(R"({"cmd":"prefs"})");
        ASSERT_TRUE(prefs.GetBool("ok")) << prefs.Dump();
        EXPECT_EQ(prefs["prefs"]["Currencycoin"].GetInt("value"), 777) << "the save was read";
        EXPECT_FALSE(prefs.GetString("save_problem").empty());
        Json w = game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":5})");
        // Play goes on in memory: 777 + 5 = 782, although the new balance cannot be stored.
        EXPECT_EQ(w["balances"].GetInt("coin"), 782);
        Json log = game.Send(R"({"cmd":"log","since":0})");
        int told = 0;
        for (const Json& l : log["lines"].items())
            if (l.GetString("text").find("[SaveManager] Your progress cannot be saved") != std::string::npos) ++told;
        EXPECT_EQ(told, 1) << "the player is told once";
        // The log line comes once, but the state answer still carries the warning at this later
        // point.
        EXPECT_NE(game.Send(R"({"cmd":"state"})").GetString("save_warning").find("cannot be saved"), std::string::npos);
        EXPECT_EQ(game.Wait(), 0);
    }
    // A failed write must not make the good save count as a broken one, so no file in the profile
    // may have "damaged" in its name.
    for (auto& e : fs::directory_iterator(profile))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    TestSupport::GameProcess again({"--seed", "1"}, profile);
    Json prefs = again.Send(R"({"cmd":"prefs"})");
    // 777 and not 782: the 5 coins were added while nothing could be written, so the next launch
    // finds the older save.
    EXPECT_EQ(prefs["prefs"]["Currencycoin"].GetInt("value"), 777);
    EXPECT_EQ(prefs.GetString("save_problem"), "");
    EXPECT_EQ(again.Wait(), 0);
}

TEST(HardeningScenario, ContentOutsidePlausibleRangesOrMissingStopsTheGame) {
    const TestSupport::TempDir tmp("badcontent");
    struct Case {
        const char* name;
        const char* file;    // relative to the content folder
        std::string text;    // "" removes the file
        const char* message; // a piece of the error
    };
    // -1e308 is a valid double, so it parses and has to be refused by its value; /gravity/1 points
    // at the second element of the array. The two cases with a bolts.json text replace the whole
    // template, one failing on its depth and the other on its layer number.
    const std::vector<Case> cases = {
        {"gravity of 1e308", "settings/physics.json", R"({"gravity":[0,-1e308,0]})", "/gravity/1"},
        {"no physics settings", "settings/physics.json", "", "settings/physics.json: file not found"},
        {"no layer names", "settings/layers.json", "", "settings/layers.json: file not found"},
        {"a template 30,000 levels deep", "templates/fx/bolts.json",
         "{\"name\":\"bolts\",\"x\":" + std::string(30000, '[') + std::string(30000, ']') + "}",
         "nested deeper than 256"},
        {"a whole number past 32 bits", "templates/fx/bolts.json", R"({"name":"bolts","layer":1e300,"components":[]})",
         "templates/fx/bolts.json"},
        {"a level the scene names is missing", "templates/scenes/main.json", "",
         "levels/nowhere.json: level file not found"},
        {"no view ids", "ids/ViewIds.json", "", "ids/ViewIds.json: the identifier list is missing"},
        {"a template the game builds by name", "templates/ui/widgets/log_line.json", "",
         "templates/ui/widgets/log_line.json: the template is missing"},
        {"a template a view names", "templates/ui/widgets/leaderboard_cell.json", "",
         "the template 'ui/widgets/leaderboard_cell' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index names the folder, content-0, content-1 and so on. The subtraction works
        // only because c is a reference into the vector; with a copy the address would mean
        // nothing.
        const std::string content = tmp.File(std::string("content-") + std::to_string(&c - cases.data()));
        // Each case breaks its own full copy, so the real content stays untouched and each error
        // has a single cause.
        fs::copy(SKIDLARK_CONTENT_DIR, content, fs::copy_options::recursive);
        // This branch must come before the test for empty text: the scene case has an empty text
        // too, but its file is edited, not removed.
        if (std::string(c.file) == "templates/scenes/main.json") {
            // The scene's level manager names its levels, one of which is not there.
            std::ifstream in(content + "/" + c.file);
            std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The match is exact, down to the space after the colon. If the scene file is
            // formatted differently, the assertion below stops the test instead of letting it run
            // on unchanged content.
            const std::string from = "\"type\": \"LevelManager\"";
            ASSERT_NE(scene.find(from), std::string::npos);
            // The matched text is put back with a "levels" member after it, so the object stays
            // valid JSON. arena_crater stands beside the missing level, and the error has to name
            // levels/nowhere.json.
            scene.replace(scene.find(from), from.size(),
                          from + ", \"levels\": [\"levels/arena_crater\", \"levels/nowhere\"]");
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the game starts.
            std::ofstream(content + "/" + c.file, std::ios::trunc) << scene;
        } else if (c.text.empty())
            fs::remove(content + "/" + c.file);
        else
            std::ofstream(content + "/" + c.file, std::ios::trunc) << c.text;
        // With one headless frame, a game that wrongly accepted the content would end soon and
        // fail the exit code check below, not run on.
        RunResult r = RunGame({"--headless", "--profile", tmp.File("profile"), "--content", content, "--frames", "1"},
                              tmp.path());
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << Engine::Excerpt(r.output, 2000);
        fs::remove_all(content);
    }
}
