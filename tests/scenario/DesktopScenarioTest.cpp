// The game as a desktop program: its command line, its run logs, a second launch that brings
// the running game forward, and Ctrl-C or a session's end that saves before the game ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Json.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestUtil.h"

using Engine::Json;
namespace fs = std::filesystem;

namespace {
using TestSupport::ProgramRun;
using TestSupport::RunProgram;

bool LogHas(TestSupport::GameProcess& game, const std::string& text) {
    Json log = game.Send(R"({"cmd":"log","since":0})");
    for (const Json& l : log["lines"].items())
        if (l.GetString("text").find(text) != std::string::npos) return true;
    return false;
}

std::vector<fs::path> RunLogs(const std::string& profile) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(profile + "/logs", ec))
        if (e.path().extension() == ".log") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
} // namespace

TEST(DesktopScenario, HelpVersionAndUnknownShortOptions) {
    const TestSupport::TempDir tmp("cmdline");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* output;
    };
    const Case cases[] = {
        {{"--version"}, 0, "skidlark 0."},
        {{"-h"}, 0, "Usage: skidlark [options]"},
        {{"--help"}, 0, "--verbose"},
        {{"-x"}, 2, "unknown option -x"},
        {{"--profile", tmp.File("p"), "-v"}, 2, "unknown option -v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun r = RunProgram(c.args, tmp.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(tmp.File("p"))) << "a refused command line opens no profile";
}

// Every run writes a log file with time stamps under the profile's logs/, and only the last
// few runs are kept; the terminal gets the warnings and errors only, unless --verbose.
TEST(DesktopScenario, EachRunHasItsLogFileAndTheOldestGo) {
    const TestSupport::TempDir tmp("runlogs");
    const std::string profile = tmp.File("profile");
    for (int i = 0; i < 7; ++i) {
        const ProgramRun r = RunProgram({"--headless", "--profile", profile, "--frames", "2", "--seed", "1"},
                                        tmp.path());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[Localizer] Locale"), std::string::npos) << "an information line on the terminal";
    }
    const auto logs = RunLogs(profile);
    ASSERT_EQ(logs.size(), 5u);
    const std::string text = ReadAll(logs.back());
    // "2027-01-05 01:40:12.345 info    [App] Skidlark 0.1, profile ..."
    EXPECT_NE(text.find(" info    [App] Skidlark "), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find(" info    [Localizer] Locale English"), std::string::npos);
    ASSERT_GE(text.size(), 24u);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[0])) && text[4] == '-' && text[13] == ':' &&
                text[19] == '.')
        << text.substr(0, 40);

    const ProgramRun verbose = RunProgram(
        {"--headless", "--profile", profile, "--frames", "2", "--seed", "1", "--verbose"}, tmp.path());
    EXPECT_NE(verbose.output.find("[Localizer] Locale English"), std::string::npos) << verbose.output;
    EXPECT_EQ(RunLogs(profile).size(), 5u);
}

// A windowed launch on the profile of a running game hands over and ends: the running game
// is asked to bring its window forward (a headless one has none and only logs it).
TEST(DesktopScenario, ASecondWindowedLaunchBringsTheRunningGameForward) {
    const TestSupport::TempDir tmp("raise");
    TestSupport::GameProcess game({"--seed", "3"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
    const TestSupport::TempDir out("raise-out");
    const ProgramRun second = RunProgram({"--profile", tmp.path()}, out.path());
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("its window was brought to the front"), std::string::npos) << second.output;
    game.Send(R"({"cmd":"advance","seconds":0.1})");
    EXPECT_TRUE(LogHas(game, "[InstanceLink] A later launch asked for this game's window"));
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// SIGTERM (a session's end) and SIGINT (Ctrl-C) stop the game as a quit does: what was
// earned is saved, the exit code is 128 + the signal, and the next launch finds it.
TEST(DesktopScenario, ASignalSavesAndEndsTheGame) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const TestSupport::TempDir tmp("signal");
        {
            TestSupport::GameProcess game({"--seed", "1"}, tmp.path());
            ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":15})").GetBool("ok"));
            ASSERT_TRUE(game.Send(R"({"cmd":"wallet","action":"add","id":"coin","amount":321})").GetBool("ok"));
            ASSERT_EQ(kill(game.pid(), sig), 0);
            EXPECT_EQ(game.Wait(), 128 + sig);
        }
        const auto logs = RunLogs(tmp.path());
        ASSERT_FALSE(logs.empty());
        EXPECT_NE(ReadAll(logs.back()).find("[App] Stopping on signal " + std::to_string(sig)), std::string::npos);
        TestSupport::GameProcess again({"--seed", "1"}, tmp.path());
        EXPECT_EQ(again.Send(R"({"cmd":"wallet"})")["balances"].GetInt("coin"), 321);
        again.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(again.Wait(), 0);
    }
}
