// Scenario through the automation console: the real program, headless, on a fresh profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/TempDir.h"

namespace {

// Each object owns one temporary directory, and its runs share the profile inside it. Calling Run
// twice on one object is therefore a relaunch, while a new object starts from a fresh profile.
class ConsoleRun {
public:
    // Runs the program once with these command lines; returns one parsed answer per line.
    std::vector<Engine::Json> Run(const std::vector<std::string>& commands) {
        const auto input = m_dir / "commands.txt";
        {
            // The inner scope closes the stream, so all commands are on disk before the program
            // reads them.
            std::ofstream out(input);
            for (auto& c : commands) out << c << "\n";
        }
        const std::string profile = (m_dir / "profile").string();
        std::filesystem::create_directories(profile);
        // popen opens the pipe in one direction only, so the commands come from a file redirected
        // to standard input. Standard error goes to its own file, which keeps log text out of the
        // answers. The quotes keep paths with spaces whole in the shell.
        const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '") + SKIDLARK_BINARY +
                                "' --headless --control - --profile '" + profile + "' < '" + input.string() + "' 2>'" +
                                (m_dir / "stderr.txt").string() + "'";
        std::vector<Engine::Json> answers;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return answers;
        std::string line;
        char buf[65536];
        // fgets can hand over a line longer than the buffer in pieces, so the pieces are joined
        // until the newline arrives. A last line without a newline is not added to the answers.
        while (fgets(buf, sizeof buf, p)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') {
                // A line that does not parse still takes its place in the list, so later answers
                // keep their index.
                answers.push_back(Engine::Json::ParseOrNull(line));
                line.clear();
            }
        }
        // pclose waits for the program to end and returns a wait status, not the bare exit code.
        m_exit = pclose(p);
        return answers;
    }
    int exitStatus() const { return m_exit; }

private:
    TestSupport::TempDir m_tmp{"progression-console"};
    // Initialised from m_tmp, so it must stay declared after it.
    std::filesystem::path m_dir = m_tmp.fsPath();
    int m_exit = -1;
};

TEST(ProgressionConsole, FreshLaunchCreatesTheProfileKeys) {
    ConsoleRun run;
    auto answers = run.Run({R"({"cmd":"advance","seconds":0.5})", R"({"cmd":"prefs"})", R"({"cmd":"progression"})",
                            R"({"cmd":"wallet"})", R"({"cmd":"wallet","action":"buy","id":"car_nope"})",
                            R"({"cmd":"quit"})"});
    ASSERT_EQ(answers.size(), 6u) << "exit " << run.exitStatus();
    // Only the first four commands are meant to succeed; the fifth asks for an id that does not
    // exist.
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(answers[i].GetBool("ok")) << answers[i].Dump();
    const Engine::Json& prefs = answers[1].At("prefs");
    for (const char* key : {"player_id", "install_date", "PlayerName", "energy_update_time", "Currencyenergy",
                            "ItemStatecar_rally", "speed_car_rally", "steer_car_rally", "strength_car_rally"})
        EXPECT_TRUE(prefs.Contains(key)) << key;
    EXPECT_EQ(prefs.At("Currencyenergy").GetInt("value"), 20);
    EXPECT_EQ(prefs.At("ItemStatecar_rally").GetInt("value"), 2);
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(prefs.At("PlayerName").GetString("value").rfind("Player#", 0), 0u);
    EXPECT_EQ(prefs.At("player_id").GetString("value").size(), 36u);

    const Engine::Json& prog = answers[2];
    EXPECT_EQ(prog.GetInt("rank"), 1);
    EXPECT_EQ(prog.GetInt("goal"), 150);
    EXPECT_EQ(prog.At("energy").GetInt("value"), 20);
    EXPECT_EQ(prog.At("car").GetString("id"), "car_rally");
    EXPECT_EQ(answers[3].At("balances").GetInt("energy"), 20);
    // The default of true makes the check fail if the answer has no "ok" field at all.
    EXPECT_FALSE(answers[4].GetBool("ok", true));
    EXPECT_NE(answers[4].GetString("error").find("car_nope"), std::string::npos);
}

TEST(ProgressionConsole, ProgressSurvivesARelaunch) {
    ConsoleRun run;
    auto first = run.Run({R"({"cmd":"advance","seconds":0.1})",
                          R"({"cmd":"progression","action":"add_exp","amount":400})",
                          R"({"cmd":"progression","action":"claim"})", R"({"cmd":"progression","action":"spend"})",
                          R"({"cmd":"wallet","action":"add","id":"coin","amount":500})",
                          R"({"cmd":"progression","action":"upgrade","stat":"speed"})", R"({"cmd":"quit"})"});
    // The program must answer each command, quit included, otherwise the indexes below would not
    // match the commands.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[1].GetInt("rank"), 3); // 150 + 220, 30 left
    EXPECT_EQ(first[1].GetInt("experience"), 30);
    EXPECT_EQ(first[2].At("claimed").GetString("value"), "bonus_hammer");
    EXPECT_TRUE(first[3].GetBool("spent"));
    EXPECT_TRUE(first[5].GetBool("upgraded")) << first[5].Dump();
    auto second = run.Run({R"({"cmd":"progression"})", R"({"cmd":"wallet"})", R"({"cmd":"quit"})"});
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].GetInt("rank"), 3);
    EXPECT_EQ(second[0].GetInt("experience"), 30);
    EXPECT_EQ(second[0].GetInt("unlock_rank"), 2);
    EXPECT_EQ(second[0].At("car").GetInt("speed"), 2);
    // Rank 3 was reached but only the bonus of rank 2 was claimed, so one remains.
    EXPECT_EQ(second[0].At("claimable").size(), 1u);
    // The single spend took 1 from the 20 of a fresh profile, and the relaunch did not refill it.
    EXPECT_EQ(second[1].At("balances").GetInt("energy"), 19);
    // The upgrade from speed 1 to 2 cost 110, leaving 390.
    EXPECT_EQ(second[1].At("balances").GetInt("coin"), 500 - 110);
}

} // namespace
