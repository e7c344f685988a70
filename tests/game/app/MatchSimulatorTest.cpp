/*
 * Checks two separate parts of the match simulator: the median and the way a batch puts the
 * player's profile back between scenes. The profile test points the application at a temporary
 * directory, lets one SceneBuilding call note preferences and files, changes both, and lets a
 * second call restore them. The noted profile, the preferences and the profile directory outlive
 * the test body, so it forgets any earlier note first and resets all three at the end.
 */
#include "game/app/MatchSimulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Prefs.h"
#include "engine/platform/Application.h"
#include "tests/support/TempDir.h"

namespace {
// Binary mode keeps the bytes as written, so contents compare exactly; a file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    // An output stream does not create missing folders, so "analytics" and "backend" must exist
    // first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
} // namespace

TEST(MatchSimulator, MedianIsTheMiddleValueOrTheMeanOfTheTwoMiddleOnes) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    // Inputs may be unsorted: 10, 1, 3, 2 sorts to 1, 2, 3, 10, giving (2 + 3) / 2 = 2.5.
    const Case cases[] = {
        {{}, 0.0}, {{7.0}, 7.0}, {{1.0, 5.0}, 3.0}, {{4.0, 1.0, 3.0}, 3.0}, {{10.0, 1.0, 3.0, 2.0}, 2.5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(MatchSimulator::Median(c.values), c.median) << c.values.size();
}

// A batch's scenes each start from the profile as it was before the first one: what a match
// wrote (a beaten boss, a new rank, the local backend's data) is gone, what was there is back.
TEST(MatchSimulator, EverySceneOfABatchStartsFromTheFirstProfile) {
    const TestSupport::TempDir profile("sim-profile");
    const std::string before = Engine::Application::ProfileDir();
    Engine::Application::SetProfileDir(profile.path());
    Engine::Prefs& prefs = Engine::Prefs::Current();
    prefs.DeleteAll();
    prefs.SetInt("level", 3);
    prefs.SetString("player_name", "Player#1");
    WriteFile(profile.fsPath() / "remote_config_cache.json", "{\"values\":{}}");
    WriteFile(profile.fsPath() / "analytics" / "events.jsonl", "one\n");

    MatchSimulator::ForgetProfile();
    MatchSimulator::SceneBuilding(); // the first scene: noted

    prefs.SetInt("defeated_boss_arena_crater", 1);
    prefs.SetInt("level", 9);
    prefs.DeleteKey("player_name");
    WriteFile(profile.fsPath() / "remote_config_cache.json", "changed");
    WriteFile(profile.fsPath() / "analytics" / "events.jsonl", "one\ntwo\n");
    WriteFile(profile.fsPath() / "backend" / "backend.db", "scores");

    MatchSimulator::SceneBuilding(); // the next scene: put back
    EXPECT_FALSE(prefs.HasKey("defeated_boss_arena_crater"));
    EXPECT_EQ(prefs.GetInt("level"), 3);
    EXPECT_EQ(prefs.GetString("player_name"), "Player#1");
    // Counting the keys also catches a leftover that the lines above do not name.
    EXPECT_EQ(prefs.All().size(), 2u);
    EXPECT_EQ(ReadFile(profile.fsPath() / "remote_config_cache.json"), "{\"values\":{}}");
    EXPECT_EQ(ReadFile(profile.fsPath() / "analytics" / "events.jsonl"), "one\n");
    // The folder appeared after the note, so it must go along with its file.
    EXPECT_FALSE(std::filesystem::exists(profile.fsPath() / "backend"));

    MatchSimulator::ForgetProfile();
    prefs.DeleteAll();
    Engine::Application::SetProfileDir(before);
}
