// The game program headless: with nothing configured it runs its own backend; --backend
// points it elsewhere. Read through the "backend" console command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "tests/support/BackendTestSupport.h"

namespace {
// Runs the real game program as a child process and talks to it through files. Commands go in as
// one JSON object per line on standard input, and each line of output is parsed into one answer,
// so the tests pick an answer by the position of its command. Every run gets its own profile
// inside the temporary directory.
std::vector<Engine::Json> RunGame(const TestSupport::TempDir& dir, const std::string& extra,
                                  const std::string& commands) {
    { std::ofstream(dir.File("cmds")) << commands; }
    // A backend address inherited from the caller's environment would defeat the case with nothing
    // configured, so it is removed. The two driver settings let the game start without a display
    // or a sound device.
    std::string cmd = "env -u SKIDLARK_BACKEND_URL SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                      std::string(SKIDLARK_BINARY) + " --headless --control - --quiet --seed 1 --profile " +
                      dir.File("profile") + " " + extra + " < " + dir.File("cmds") + " > " + dir.File("out") + " 2> " +
                      dir.File("err");
    // The call returns only when the game has exited, so the output file is complete before it is
    // read.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir.File("out"));
    std::vector<Engine::Json> answers;
    std::string line;
    while (std::getline(in, line)) answers.push_back(Engine::Json::ParseOrNull(line));
    return answers;
}
} // namespace

TEST(BackendScenario, TheGameRunsItsOwnBackendWhenNoneIsConfigured) {
    TestSupport::TempDir dir;
    auto a = RunGame(dir, "", "{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"backend\"}\n{\"cmd\":\"quit\"}\n");
    ASSERT_GE(a.size(), 2u);
    // Index 1, since the answer to "advance" comes first.
    const Engine::Json& b = a[1];
    EXPECT_TRUE(b.GetBool("ok")) << b.Dump();
    EXPECT_TRUE(b.GetBool("embedded"));
    EXPECT_TRUE(b.GetBool("usable"));
    // A search limited to position 0 tests for a prefix; the port after it is not fixed.
    EXPECT_EQ(b.GetString("endpoint").rfind("http://127.0.0.1:", 0), 0u) << b.Dump();
    std::ifstream creds(dir.File("profile/backend/credentials.conf"));
    EXPECT_TRUE(creds.good());
}

TEST(BackendScenario, BackendOptionPointsElsewhereAndRefusesPlainHttpOffLoopback) {
    TestSupport::TempDir dir;
    auto a = RunGame(dir, "--backend http://backend.example.org", "{\"cmd\":\"backend\"}\n{\"cmd\":\"quit\"}\n");
    ASSERT_GE(a.size(), 1u);
    // The command succeeds although the backend is refused: "ok" speaks for the command, "usable"
    // and "problem" for the backend.
    EXPECT_TRUE(a[0].GetBool("ok")) << a[0].Dump();
    EXPECT_FALSE(a[0].GetBool("embedded"));
    EXPECT_FALSE(a[0].GetBool("usable"));
    EXPECT_NE(a[0].GetString("problem").find("loopback"), std::string::npos) << a[0].Dump();
}
