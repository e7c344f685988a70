// The level catalogue: loading and its strict checks, order by unlock rank, automatic and
// explicit selection, building and cleaning the arena.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/flow/LevelManager.h"
#include "game/match/Arena.h"

namespace {
// Writes small level files into a temporary content folder, loads them through a LevelManager and
// checks order, selection and the arena it builds. Ranks and unlocks come from two maps behind
// callbacks, so a test plays the player's progress by editing them. Files and ranks must be in
// place before Make, which loads and sorts at once; unlocks are looked up later too and can change
// between two Init calls.
class LevelManagerTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_content = m_dir + "/content";
        std::filesystem::create_directories(m_content + "/levels");
        std::filesystem::create_directories(m_content + "/templates/arenas");
        // The smallest arena these tests need: an Arena component plus the PhotoBooth child that
        // the showroom test looks up by name.
        Write(
            "templates/arenas/plain.json",
            R"({"name":"Plain","components":[{"type":"Arena"}],"children":[{"name":"PhotoBooth","components":[{"type":"PhotoBooth"}],
                  "children":[{"name":"CameraPivot","children":[{"name":"CameraDummy"}]},{"name":"CarDummy"}]}]})");
        Engine::Resources::SetRoots({m_content, SKIDLARK_CONTENT_DIR});
        // Templates cached by an earlier test would otherwise be reused in place of the files
        // written here.
        Engine::Templates::ClearCache();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it. Writing the same name again replaces the content.
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_content + "/" + name) << text; }
    // `extra` is inserted right before the closing brace, so it has to begin with a comma. The id
    // doubles as the file name, which the loader requires to match.
    void Level(const std::string& id, const std::string& extra = "") {
        Write("levels/" + id + ".json",
              R"({"LevelId":")" + id + R"(","Arena":"arenas/plain","OpponentsCount":1)" + extra + "}");
    }
    LevelManager* Make(const std::vector<std::string>& ids) {
        auto* go = m_world->CreateObject("LevelManager");
        auto* lm = go->AddComponent<LevelManager>();
        // -1 means the level is not listed. The count() test also keeps operator[] from adding a
        // rank of 0 for an unknown id.
        lm->m_unlockRankOf = [this](const std::string& id) { return m_ranks.count(id) ? m_ranks[id] : -1; };
        // Being in the map is what unlocks a level; the stored bool is not read.
        lm->m_isUnlocked = [this](const std::string& id) { return m_unlocked.count(id) > 0; };
        for (auto& id : ids) lm->m_levelFiles.push_back("levels/" + id);
        // Both callbacks are set by now, as sorting needs the ranks.
        lm->LoadCatalogue();
        lm->SortCatalogue();
        return lm;
    }
    std::string m_content;
    std::map<std::string, int> m_ranks;
    std::map<std::string, bool> m_unlocked;
};
} // namespace

TEST_F(LevelManagerTest, CatalogueIsOrderedByUnlockRankWithUnlistedLevelsLast) {
    Level("a");
    Level("b");
    Level("c");
    // "b" has no rank and gets -1, yet it must come last, so a plain ascending sort would fail
    // here. The files are also listed in a different order from the expected one.
    m_ranks = {{"a", 4}, {"c", 1}};
    LevelManager* lm = Make({"b", "a", "c"});
    ASSERT_EQ(lm->Levels().size(), 3u);
    EXPECT_EQ(lm->GetArenaNameFromIndex(0), "c");
    EXPECT_EQ(lm->GetArenaNameFromIndex(1), "a");
    EXPECT_EQ(lm->GetArenaNameFromIndex(2), "b");
    // An index outside the list gives an empty name on either side.
    EXPECT_EQ(lm->GetArenaNameFromIndex(-1), "");
    EXPECT_EQ(lm->GetArenaNameFromIndex(3), "");
    EXPECT_EQ(lm->GetLevelFromId("a"), lm->Levels()[1].get());
    EXPECT_EQ(lm->GetLevelFromId("zz"), nullptr);
}

TEST_F(LevelManagerTest, AutomaticSelectionBuildsTheNewestUnlockedLevel) {
    Level("a");
    Level("b");
    Level("c");
    m_ranks = {{"a", 1}, {"b", 2}, {"c", 3}};
    // "c" has the highest rank but is locked, so the automatic choice is "b" at index 1.
    m_unlocked = {{"a", true}, {"b", true}};
    LevelManager* lm = Make({"a", "b", "c"});
    lm->Init(false);
    EXPECT_EQ(lm->GetSelectedIndex(), 1);
    EXPECT_EQ(lm->CurrentLevelId(), "b");
    ASSERT_NE(lm->GetArena(), nullptr);
    EXPECT_EQ(lm->GetArena()->transform()->parent(), lm->transform());
    // The selection stays; an explicit one is kept; an out-of-range one returns to automatic.
    m_unlocked["c"] = true;
    lm->Init(false);
    EXPECT_EQ(lm->CurrentLevelId(), "b");
    lm->SelectLevelIndex(0, true);
    EXPECT_TRUE(lm->IsDoubleXP());
    lm->Init(false);
    EXPECT_EQ(lm->CurrentLevelId(), "a");
    // With three levels the valid indices are 0 to 2. 5 is turned into -1, the mark for automatic
    // selection, and the next Init picks again, now finding "c" unlocked.
    lm->SelectLevelIndex(5, false);
    EXPECT_EQ(lm->GetSelectedIndex(), -1);
    lm->SelectLevelIndex(-1, false);
    lm->Init(false);
    EXPECT_EQ(lm->CurrentLevelId(), "c");
    EXPECT_EQ(lm->GetLastUnlockedIndex(), 2);
}

TEST_F(LevelManagerTest, NothingUnlockedBuildsTheFirstLevelAndDebugLevelWins) {
    Level("a");
    Level("b");
    LevelManager* lm = Make({"a", "b"});
    Engine::LogCapture log;
    lm->Init(false);
    EXPECT_EQ(lm->CurrentLevelId(), "a");
    EXPECT_TRUE(log.Contains("No level is unlocked"));
    // The debug level replaces "a" although the Init before had already selected it. An unknown id
    // is refused with false.
    ASSERT_TRUE(lm->SetDebugLevel("b"));
    lm->Init(false);
    EXPECT_EQ(lm->CurrentLevelId(), "b");
    EXPECT_FALSE(lm->SetDebugLevel("nope"));
}

TEST_F(LevelManagerTest, OnlyOneArenaAtATimeAndTheBoothFollowsTheShowroom) {
    Level("a");
    m_unlocked = {{"a", true}};
    LevelManager* lm = Make({"a"});
    // The argument chooses the showroom: true leaves the photo booth active, false switches it
    // off.
    lm->Init(true);
    Arena* first = lm->GetArena();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->transform()->Find("PhotoBooth")->gameObject()->activeSelf());
    lm->Init(false);
    // The child count is read a frame later, which gives the replaced arena time to leave the
    // hierarchy.
    Frames(1);
    EXPECT_EQ(lm->transform()->childCount(), 1u);
    // Asks for the arena again, because `first` points into the build that the second Init
    // replaced.
    EXPECT_FALSE(lm->GetArena()->transform()->Find("PhotoBooth")->gameObject()->activeSelf());
    lm->Clean();
    Frames(1);
    EXPECT_EQ(lm->GetArena(), nullptr);
    EXPECT_EQ(lm->transform()->childCount(), 0u);
    EXPECT_FALSE(lm->IsBuilt());
}

TEST_F(LevelManagerTest, BadLevelFilesAreRefusedWithTheirPlace) {
    // `fragment` is the part of the error message that names the fault, usually the key at issue.
    struct Case {
        std::string body, fragment;
    } cases[] = {
        {R"({"LevelId":"bad","Arena":"arenas/none"})", "no arena template"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":0})", "OpponentsCount"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":5})", "OpponentsCars"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":1,"RaceMode":true,"RaceLaps":0})", "RaceLaps"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":1,"Lapz":2})", "Lapz"},
        {R"({"LevelId":"other","Arena":"arenas/plain","OpponentsCount":1})", "file name"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":1,"RaceMode":true,"GoldRaceTime":500})", "medal"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":1,"DamageMultiplier":0})", "DamageMultiplier"},
        {R"({"LevelId":"bad","Arena":"arenas/plain","OpponentsCount":1,"DamageMultiplier":-1})", "DamageMultiplier"},
    };
    for (auto& c : cases) {
        Write("levels/bad.json", c.body);
        try {
            LevelData::Load("levels/bad");
            // Reached when Load did not throw. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const Engine::ContentError& e) {
            // A message has to name both the fault and the level file, so that an author can find
            // the place.
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("levels/bad"), std::string::npos) << e.what();
        }
    }
    // A bad file in the catalogue is left out with an error, the others still load.
    Level("good");
    Engine::LogCapture log;
    // bad.json still holds the last body of the table. Load throws on it, as above, but loading
    // the catalogue logs the error and goes on, so one of the two levels remains.
    LevelManager* lm = Make({"good", "bad"});
    EXPECT_EQ(lm->Levels().size(), 1u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Level left out"));
}
