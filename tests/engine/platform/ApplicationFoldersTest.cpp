// Where the game keeps its files: the XDG folders by default, everything under the profile
// with --profile, and files of older versions moved from the data folder without loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "tests/support/TempDir.h"

using Engine::Application;
namespace fs = std::filesystem;

namespace {
// Sets the XDG variables to folders of a temporary home for the test's life.
class XdgHome {
public:
    explicit XdgHome(const std::string& root) {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const char* old = std::getenv(v);
            m_saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_STATE_HOME", "relative/state", 1); // ignored: not an absolute path
        m_profile = Application::ProfileDir();
        Application::SetProfileDir(""); // the default folders, as without --profile
    }
    ~XdgHome() {
        for (auto& [name, value] : m_saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        Application::SetProfileDir(m_profile);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::string m_profile;
};

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
} // namespace

TEST(ApplicationFolders, TheXdgFoldersByDefaultAndTheProfileWithAGivenOne) {
    const TestSupport::TempDir tmp("xdg");
    {
        XdgHome home(tmp.path());
        EXPECT_EQ(Application::ProfileDir(), tmp.path() + "/data/skidlark");
        EXPECT_EQ(Application::ConfigDir(), tmp.path() + "/config/skidlark");
        EXPECT_EQ(Application::CacheDir(), tmp.path() + "/cache/skidlark");
        const char* h = std::getenv("HOME");
        EXPECT_EQ(Application::StateDir(), std::string(h ? h : ".") + "/.local/state/skidlark");
        Application::SetProfileDir(tmp.File("given"));
        for (const std::string& dir : {Application::ConfigDir(), Application::CacheDir(), Application::StateDir()})
            EXPECT_EQ(dir, tmp.File("given"));
    }
}

TEST(ApplicationFolders, OldFilesMoveOnceAndNothingIsLost) {
    const TestSupport::TempDir tmp("move");
    XdgHome home(tmp.path());
    const fs::path data = Application::ProfileDir();
    Write(data / "backend.conf", "SKIDLARK_BACKEND_TOKEN=abc\n");
    ::chmod((data / "backend.conf").c_str(), 0600);
    Write(data / "remote_config_cache.json", "{\"values\":{}}");

    EXPECT_TRUE(Application::MoveFromProfile("backend.conf", Application::ConfigDir()));
    EXPECT_TRUE(Application::MoveFromProfile("remote_config_cache.json", Application::CacheDir()));
    const fs::path conf = fs::path(Application::ConfigDir()) / "backend.conf";
    EXPECT_EQ(Read(conf), "SKIDLARK_BACKEND_TOKEN=abc\n");
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the token stays private";
    EXPECT_FALSE(fs::exists(data / "backend.conf"));
    EXPECT_EQ(Read(fs::path(Application::CacheDir()) / "remote_config_cache.json"), "{\"values\":{}}");

    // A file in both places: the one in use stays, the old one is left alone with a warning.
    Write(data / "backend.conf", "OLD\n");
    Engine::LogCapture log;
    EXPECT_TRUE(Application::MoveFromProfile("backend.conf", Application::ConfigDir()));
    EXPECT_EQ(Read(conf), "SKIDLARK_BACKEND_TOKEN=abc\n");
    EXPECT_EQ(Read(data / "backend.conf"), "OLD\n");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "is the one in use"));
    // Nothing to move is no error; a folder that cannot be made keeps the file where it is.
    EXPECT_TRUE(Application::MoveFromProfile("missing.json", Application::CacheDir()));
    Write(tmp.File("blocker"), "a file, not a folder");
    Write(data / "other.conf", "KEEP\n");
    EXPECT_FALSE(Application::MoveFromProfile("other.conf", tmp.File("blocker") + "/sub"));
    EXPECT_EQ(Read(data / "other.conf"), "KEEP\n");
}
