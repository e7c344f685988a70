/*
 * Runs game code for tests in two ways: inside the test process through WorldFixture, or as a
 * child process through RunProgram() and GameProcess. The fixture resets engine state that is
 * shared by the whole process, so its set-up and tear-down have to mirror each other. GameProcess
 * talks over two pipes in lock-step, one command line out and one answer line back, until Wait()
 * or the destructor closes them.
 */
#include "tests/support/TestUtil.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/localize/Localizer.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/Canvas.h"

namespace TestSupport {

// Waits without a time limit, so the arguments must make the program end by itself. An exit code
// of 127 can mean that exec failed, and -1 that a signal ended the program.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dir) {
    ProgramRun run;
    const std::string outPath = dir + "/run-output.log";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        // Both streams share one open file and therefore one write position, so their output lands
        // in the order written and neither overwrites the other.
        dup2(out, 1);
        dup2(out, 2);
        std::vector<std::string> all{SKIDLARK_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        // execv() wants writable char pointers; they point into `all`, which must not change after
        // this.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(outPath);
    run.output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return run;
}

// The roots are set first, since the string files are looked up under them, and Reset() drops the
// locale loaded before.
void UseLocale(const std::string& locale) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Localizer::Reset();
    Engine::Localizer::Instance().LoadLocale(locale);
}

// The engine's state outlives a single test, so whatever an earlier one left is cleared here. The
// world comes last, when content, preferences, time and input are ready for it.
void WorldFixture::SetUp() {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Templates::ClearCache();
    Engine::Layers::Load();
    Engine::Application::SetProfileDir(m_dir);
    Engine::Application::SetHeadless(true);
    Engine::Application::ResetQuit();
    Engine::Prefs::Current().Open(m_dir + "/prefs.db");
    // Texts read by the tests are the English ones, whatever the machine's language.
    UseLocale("English");
    Engine::Time::Reset();
    Engine::Input::Reset();
    // Every world test also checks that a canvas skips its layout pass only when the pass
    // would change nothing.
    Engine::Canvas::SetCheckSettledLayout(true);
    m_world = std::make_unique<Engine::World>();
}

void WorldFixture::TearDown() {
    EXPECT_EQ(Engine::Canvas::SettledLayoutMismatches(), 0) << "a canvas skipped a layout pass it needed";
    Engine::Canvas::SetCheckSettledLayout(false);
    // The world goes while the preference store is still open, so objects that use the store as
    // they are destroyed still find it.
    m_world.reset();
    Engine::Prefs::Current().Close();
    Engine::Time::Reset();
}

// Pumps no HTTP completions, unlike RunFrames(). Seconds(0.25) arrives here as 15 frames.
void WorldFixture::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        Engine::Input::NewFrame();
        m_world->Frame(dt);
    }
}

GameProcess::GameProcess(const std::vector<std::string>& args, const std::string& profileDir,
                         const std::vector<std::pair<std::string, std::string>>& env) {
    int toChild[2], fromChild[2];
    // After a failure here m_in, m_out and m_pid keep their empty values, so SendRaw() returns ""
    // and Wait() returns -1.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    m_stderr = profileDir + "/stderr.log";
    m_pid = fork();
    if (m_pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        int err = open(m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        // The child must not keep the write end of its own input, or it would never see the end of
        // it when the test closes its side.
        close(toChild[1]);
        close(fromChild[0]);
        // The game speaks English unless a test asks for another language.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "C.UTF-8", 1);
        // Applied after the defaults above, so a test can set LANG or LC_ALL itself.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> all{SKIDLARK_BINARY, "--headless", "--control", "-", "--profile", profileDir};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's copies of the child's ends closed, reading the answers hits end of file
    // once the game has gone.
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fdopen(fromChild[0], "r");
}

// A game still running at this point is killed, not asked to finish. Call Wait() first when a test
// depends on what the game does on its way out.
GameProcess::~GameProcess() {
    if (m_in >= 0) close(m_in);
    if (m_out) fclose(m_out);
    if (m_pid > 0) {
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
}

// Reads exactly one line per command, so a line must not contain a line break: the game would see
// two commands and later answers would be off by one.
std::string GameProcess::SendRaw(const std::string& line) {
    if (m_in < 0 || !m_out) return {};
    std::string l = line + "\n";
    // A long line goes in pieces: the pipe takes 64 KB at a time.
    for (size_t done = 0; done < l.size();) {
        ssize_t n = write(m_in, l.data() + done, l.size() - done);
        if (n <= 0) return {};
        done += static_cast<size_t>(n);
    }
    std::string answer;
    int c;
    while ((c = fgetc(m_out)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
    return answer;
}

Engine::Json GameProcess::Send(const std::string& line) {
    std::string answer = SendRaw(line);
    if (answer.empty()) return {};
    Engine::Json j;
    Engine::Json::Parse(answer, j);
    return j;
}

// The end of its input is what tells the game to finish. m_in becomes -1 so that later sends
// return "" and the destructor does not close it twice. After a time-out m_pid is kept, which lets
// the destructor kill the process.
int GameProcess::Wait(int timeoutSeconds) {
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
    if (m_pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // The process is reaped now, and its id may be reused, so the destructor must not
            // signal it.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace TestSupport
