#pragma once
// Shared fixtures: a fresh world over the real content with a private preference store, and
// a child process of the real game driven through its automation console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// The game's content roots and its string files in one locale ("English", "German", ...), for
// tests that read texts the game localises.
void UseLocale(const std::string& locale);

// A world with the content roots set, a store in a temp folder, time and input reset.
class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs frames of 1/60 s of real time.
    void Frames(int n, float dt = 1.0f / 60.0f);
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    TempDir m_tmp{"test"}; // removed with the fixture, whatever the test's outcome
    std::string m_dir = m_tmp.path();
    std::unique_ptr<Engine::World> m_world;
};

// The game program run once with these arguments (standard input empty) to its end: its exit
// code and what it printed (standard output and error), kept in dir/run-output.log.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dir);

// The game program run headless with --control -.
class GameProcess {
public:
    // env: variables set for the game only (name, value).
    explicit GameProcess(const std::vector<std::string>& args, const std::string& profileDir,
                         const std::vector<std::pair<std::string, std::string>>& env = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Sends one command line and returns the parsed answer (null when the game closed).
    Engine::Json Send(const std::string& line);
    // The answer line as the game wrote it ("" when the game closed).
    std::string SendRaw(const std::string& line);
    Engine::Json SendJson(const Engine::Json& command) { return Send(command.Dump()); }
    // Closes stdin and waits; returns the exit code (-1 on signal or time-out).
    int Wait(int timeoutSeconds = 30);
    const std::string& stderrPath() const { return m_stderr; }
    int pid() const { return m_pid; }

private:
    int m_pid = -1;
    int m_in = -1;
    FILE* m_out = nullptr;
    std::string m_stderr;
};

} // namespace TestSupport
