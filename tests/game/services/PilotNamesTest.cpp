/*
 * Exercises the shared pool of nicknames, which is filled from a resource, extended with the names
 * of real players and handed out one at a time. The pool is static and outlives a test, so each
 * test loads it first and compares against its own snapshot. Players arrive either by a direct
 * call to the receiving function or through a backend that the test runs.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "game/core/SaveManager.h"
#include "game/services/BackendManager.h"
#include "game/services/PilotNames.h"
#include "tests/support/BackendTestSupport.h"

using Engine::LogCapture;
using Game::Backend::RankedPlayerData;

namespace {
RankedPlayerData Named(const std::string& n) {
    RankedPlayerData p;
    p.Nickname = n;
    return p;
}
// A multiset ignores the order, which shuffling changes, but still counts duplicates.
std::multiset<std::string> Pool() { return {PilotNames::Names().begin(), PilotNames::Names().end()}; }
} // namespace

TEST(PilotNames, LoadsTheNamesResourceAndKeepsThePoolWhenOneIsMissing) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Rng::Seed(3);
    PilotNames::LoadNames("names");
    ASSERT_GT(PilotNames::Names().size(), 10u);
    for (const auto& n : PilotNames::Names()) EXPECT_FALSE(n.empty());
    auto before = Pool();
    LogCapture log;
    PilotNames::LoadNames("no_such_names");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no_such_names"));
    // A failed load must leave the old pool in place, not empty it.
    EXPECT_EQ(Pool(), before);
    // Every name comes round once per cycle.
    std::multiset<std::string> handed;
    for (size_t i = 0; i < before.size(); ++i) handed.insert(PilotNames::GetNickName());
    EXPECT_EQ(handed, before);
}

TEST(PilotNames, RealPlayersJoinThePoolExceptDefaultNamesAndTheLocalPlayer) {
    Engine::World world;
    auto* save = world.CreateObject("Save")->AddComponent<SaveManager>();
    world.Frame(1.0f / 60.0f);
    // Gives the local player a name, so that "Me" in the list below is recognised and left out.
    save->SetPlayerName("Me");
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    PilotNames::LoadNames("names");
    auto before = Pool();

    PilotNames::OnPilotsReceived("", {Named("Player#1234"), Named("Player#9"), Named("Me")});
    EXPECT_EQ(Pool(), before) << "only reshuffled";

    LogCapture log;
    // With an error set, the list is ignored even though it holds a usable name.
    PilotNames::OnPilotsReceived("boom", {Named("Zed")});
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Error fetching pilots: boom"));
    EXPECT_EQ(Pool(), before);

    PilotNames::OnPilotsReceived("", {Named("  Zed  "), Named("Zed"), Named("Player#5")});
    auto after = Pool();
    // Both spellings of Zed are added and "Player#5" is dropped, hence two more.
    EXPECT_EQ(after.size(), before.size() + 2) << "duplicates stay";
    EXPECT_EQ(after.count("  Zed  "), 1u);
    bool trimmed = false;
    // The pool keeps the spaces, and they are trimmed only when a name is handed out. As many
    // draws as there are names make a full cycle, so both Zeds come up.
    for (size_t i = 0; i < after.size(); ++i) {
        std::string n = PilotNames::GetNickName();
        if (n == "Zed") trimmed = true;
        EXPECT_NE(n.front(), ' ');
        EXPECT_NE(n.back(), ' ');
    }
    EXPECT_TRUE(trimmed);
}

TEST(PilotNames, LoadRealNamesAsksTheBackendOnceAtATime) {
    TestSupport::TestBackend server;
    Engine::World world;
    auto* backend = world.CreateObject("Backend")->AddComponent<BackendManager>();
    world.Frame(1.0f / 60.0f);
    backend->Configure(server.Url(), TestSupport::c_Token, TestSupport::c_Key);
    for (const char* n : {"Rita", "Sam", "Player#4242"}) {
        bool done = false;
        // The first letter keeps the ids apart: idR, idS and idP.
        backend->CreatePlayer(std::string("id") + n[0], n, "FR", [&](const std::string& e) {
            EXPECT_EQ(e, "");
            done = true;
        });
        ASSERT_TRUE(TestSupport::PumpUntil(world, [&] { return done; }));
    }
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    PilotNames::LoadNames("names");
    size_t before = PilotNames::Names().size();
    PilotNames::LoadRealNames();
    // The flag is up as soon as the call returns, which is what lets the second call be ignored.
    EXPECT_TRUE(PilotNames::IsLoading());
    PilotNames::LoadRealNames(); // ignored while in flight
    ASSERT_TRUE(TestSupport::PumpUntil(world, [] { return !PilotNames::IsLoading(); }));
    // Extra frames give a wrongly sent second request time to land. As duplicates stay in the
    // pool, it would add Rita and Sam again and break the count below.
    TestSupport::RunFrames(world, 5);
    auto pool = Pool();
    EXPECT_EQ(pool.size(), before + 2);
    EXPECT_EQ(pool.count("Rita"), 1u);
    EXPECT_EQ(pool.count("Player#4242"), 0u);
}
