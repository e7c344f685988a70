// With no backend configured the game runs its own on loopback, with credentials made once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/platform/Application.h"
#include "game/services/BackendManager.h"
#include "game/services/BackendSettings.h"
#include "game/services/EmbeddedBackend.h"
#include "game/services/RivalBoards.h"
#include "tests/support/BackendTestSupport.h"

using Game::Backend::BackendSettings;
using Game::Backend::EmbeddedBackend;

namespace {

// Keeps only the permission bits, so the result compares directly with 0600. The struct starts
// zeroed, so a path that does not exist gives 0 and fails the comparison.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Stands for one launch of the game: the backend component alone in a world, given one frame to
// start. Destroying the Scene ends the launch.
struct Scene {
    Engine::World world;
    BackendManager* backend;
    Scene() {
        backend = world.CreateObject("Backend")->AddComponent<BackendManager>();
        world.Frame(1.0f / 60.0f);
    }
    // Turns a call that answers through a callback into one that waits, stepping the world until
    // the answer comes. An empty result means success, so the text starts as "(no callback)" to
    // keep a missing answer from passing as one.
    std::string Run(const std::function<void(Game::Backend::ErrorCallback)>& op) {
        bool done = false;
        std::string error = "(no callback)";
        op([&](const std::string& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(TestSupport::PumpUntil(world, [&] { return done; }));
        return error;
    }
};

} // namespace

TEST(EmbeddedBackend, StartsOnLoopbackWithPrivateCredentialsMadeOnce) {
    // An address in the environment would be used in place of the embedded backend.
    unsetenv("SKIDLARK_BACKEND_URL");
    TestSupport::TempDir profile;
    // Set before the first Scene, because the credentials are written below this folder. Both
    // launches share it, which is what lets the second find what the first made.
    Engine::Application::SetProfileDir(profile.path());
    const std::string folder = profile.File(EmbeddedBackend::c_Folder);
    const std::string creds = folder + "/" + EmbeddedBackend::c_Credentials;
    std::string token;
    {
        // The block ends the first launch before the second opens the same folder and database.
        Scene s;
        ASSERT_TRUE(s.backend->EnsureBackend()) << s.backend->ConfigurationError();
        EXPECT_TRUE(s.backend->IsEmbedded());
        // rfind with position 0 tests for a prefix. The port after it is not fixed, so it is left
        // out.
        EXPECT_EQ(s.backend->Endpoint().rfind("http://127.0.0.1:", 0), 0u) << s.backend->Endpoint();
        // Only the owner may read or write the file, and only the owner may enter its folder.
        EXPECT_EQ(ModeOf(creds), 0600u);
        EXPECT_EQ(ModeOf(folder), 0700u);
        std::ifstream in(creds);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Skips the 6 characters of "TOKEN=" and keeps the 32 of the token, to compare with the
        // file as the second launch finds it.
        token = text.substr(text.find("TOKEN=") + 6, 32);
        EXPECT_EQ(s.Run([&](auto cb) { s.backend->CreatePlayer("me", "Ann", "FR", cb); }), "");
        EXPECT_EQ(s.Run([&](auto cb) { s.backend->SendScore("me", "FR", "arena_1", 3, cb); }), "");
    }
    {
        Scene s; // the next launch: same credentials, same database
        ASSERT_TRUE(s.backend->EnsureBackend());
        std::ifstream in(creds);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.substr(text.find("TOKEN=") + 6, 32), token);
        int rank = 0;
        bool done = false;
        std::vector<Game::Backend::RankedPlayerData> board;
        s.backend->GetLeaderboard("me", "World", false, false, "",
                                  [&](const std::string& e, int r, int, const std::string&, const auto& list) {
            EXPECT_EQ(e, "");
            rank = r;
            board = list;
            done = true;
        });
        ASSERT_TRUE(TestSupport::PumpUntil(s.world, [&] { return done; }));
        // The player's 3 kills are kept, below the computer rivals (8 kills and more each).
        EXPECT_EQ(rank, Game::Backend::RivalBoards::c_Count + 1);
        // Fatal on purpose: the loop and board.back() below rely on a filled board. The loop stops
        // before the last entry, which is the player's.
        ASSERT_EQ(board.size(), static_cast<size_t>(Game::Backend::RivalBoards::c_Count + 1));
        for (size_t i = 0; i + 1 < board.size(); ++i)
            EXPECT_TRUE(Game::Backend::RivalBoards::IsRival(board[i].Nickname)) << board[i].Nickname;
        EXPECT_EQ(board.back().Nickname, "Ann");
        EXPECT_EQ(board.back().Score, 3);
    }
}

TEST(EmbeddedBackend, DamagedOrOpenCredentialsAreRepaired) {
    TestSupport::TempDir dir;
    const std::string path = dir.File(EmbeddedBackend::c_Credentials);
    { std::ofstream(path) << "garbage without equals\n"; }
    std::string token, key, error;
    // A file that cannot be read as credentials is replaced and the call still succeeds, with a
    // new token and key of 32 characters each.
    ASSERT_TRUE(EmbeddedBackend::LoadOrCreateCredentials(dir.path(), token, key, error)) << error;
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(ModeOf(path), 0600u);
    // Only the mode is wrong this time, so the contents must survive: the same token and key come
    // back and the file is narrowed to 0600 again.
    chmod(path.c_str(), 0644);
    std::string token2, key2;
    ASSERT_TRUE(EmbeddedBackend::LoadOrCreateCredentials(dir.path(), token2, key2, error));
    EXPECT_EQ(token2, token);
    EXPECT_EQ(key2, key);
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(BackendSettings, EnvironmentThenProfileFileThenOptionDecide) {
    TestSupport::TempDir profile;
    // Variables set on the machine would otherwise decide the first results.
    unsetenv("SKIDLARK_BACKEND_URL");
    unsetenv("SKIDLARK_BACKEND_TOKEN");
    unsetenv("SKIDLARK_BACKEND_KEY");
    EXPECT_TRUE(BackendSettings::Resolve(profile.path(), "").embedded);

    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Resolve reads it.
        std::ofstream(profile.File(BackendSettings::c_SettingsFile))
            << "SKIDLARK_BACKEND_URL=https://backend.example.org/\nSKIDLARK_BACKEND_TOKEN=fileToken\n"
               "SKIDLARK_BACKEND_KEY=000102030405060708090a0b0c0d0e0f\n";
    }
    BackendSettings s = BackendSettings::Resolve(profile.path(), "");
    EXPECT_FALSE(s.embedded);
    // The slash at the end of the address in the file has been dropped.
    EXPECT_EQ(s.endpoint, "https://backend.example.org");
    EXPECT_EQ(s.token, "fileToken");
    EXPECT_EQ(s.error, "");

    setenv("SKIDLARK_BACKEND_TOKEN", "envToken", 1);
    // Each value is settled by itself: the address passed in beats the one in the file, while the
    // token comes from the environment and beats the file's.
    s = BackendSettings::Resolve(profile.path(), "https://other.example.org");
    EXPECT_EQ(s.endpoint, "https://other.example.org");
    EXPECT_EQ(s.token, "envToken");

    // Plain http is accepted for loopback only, and the reason comes back in `error`. The same
    // host over https gave the endpoint above.
    s = BackendSettings::Resolve(profile.path(), "http://other.example.org");
    EXPECT_NE(s.error.find("loopback"), std::string::npos) << s.error;
    // The environment belongs to the whole process, so the variable would reach later tests.
    unsetenv("SKIDLARK_BACKEND_TOKEN");
}
