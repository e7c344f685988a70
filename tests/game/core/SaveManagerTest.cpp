// The save store's rules: defaults written through, booleans, the version wipe.
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"
#include "engine/core/Prefs.h"
#include "game/core/SaveManager.h"

using Engine::Prefs;

namespace {
// Tests the save store by comparing what the manager returns with what lies in the preferences
// beneath it. Make sets the version and then runs one frame, in that order, because the version
// check happens at start. The preferences outlive the world's objects, which lets a test replace
// the manager and see what a new version does to old data.
class SaveManagerTest : public TestSupport::WorldFixture {
protected:
    SaveManager* Make(const std::string& version = "1.0") {
        auto* go = m_world->CreateObject("Save");
        auto* s = go->AddComponent<SaveManager>();
        s->m_saveVersion = version;
        Frames(1); // Start: the version check
        return s;
    }
};
} // namespace

TEST_F(SaveManagerTest, AbsentKeysStoreTheirDefault) {
    SaveManager* s = Make();
    EXPECT_EQ(s->GetLevel(), 1);
    // The fallback of -7 differs from the default, so reading 1 proves that the first read stored
    // it.
    EXPECT_EQ(Prefs::Current().GetInt("Level", -7), 1);
    EXPECT_EQ(s->GetPlayerName(), "Player");
    EXPECT_EQ(Prefs::Current().GetString("PlayerName", ""), "Player");
    EXPECT_TRUE(s->GetSoundEnabled());
    EXPECT_EQ(Prefs::Current().GetInt("SoundEnabled", -1), 1);
    EXPECT_FLOAT_EQ(s->GetFloat("race_pb_x", 0.0f), 0.0f);
    // The value equals the fallback, so only the key's presence shows that it was written.
    EXPECT_TRUE(Prefs::Current().HasKey("race_pb_x"));
}

TEST_F(SaveManagerTest, LevelStepsAndTriesAndCounters) {
    SaveManager* s = Make();
    s->GoToPrevLevel();
    EXPECT_EQ(s->GetLevel(), 1); // never below 1
    s->GoToNextLevel();
    s->GoToNextLevel();
    EXPECT_EQ(s->GetLevel(), 3);
    s->GoToPrevLevel();
    EXPECT_EQ(s->GetLevel(), 2);
    s->AddLevelTry();
    s->AddLevelTry();
    EXPECT_EQ(s->GetLevelTries(), 2);
    s->ResetLevelTries();
    EXPECT_EQ(s->GetLevelTries(), 0);
    s->CountNewGame();
    EXPECT_EQ(s->GetGameCount(), 1);
}

TEST_F(SaveManagerTest, BooleansAreTrueOnlyForOne) {
    SaveManager* s = Make();
    const struct {
        int stored;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (auto c : cases) {
        Prefs::Current().SetInt("flag", c.stored);
        // The default passed is true, so a false for 2 or -1 comes from the stored number and not
        // from the default.
        EXPECT_EQ(s->GetBool("flag", true), c.expected) << c.stored;
    }
}

TEST_F(SaveManagerTest, AChangedVersionWipesEverythingAndAFreshStoreWritesNoVersion) {
    {
        SaveManager* s = Make("1.0");
        EXPECT_FALSE(Prefs::Current().HasKey("v")); // never written until the first wipe
        s->SetInt("Currencycoin", 500);
        s->SetLevel(4);
    }
    // Removes the first manager, since a second one beside it would destroy itself as a duplicate.
    // The stored keys stay.
    m_world->Clear();
    // Written by hand because a fresh store holds no version, and the wipe needs an old one that
    // differs from 2.0.
    Prefs::Current().SetString("v", "1.0");
    Make("2.0");
    auto all = Prefs::Current().All();
    // The coins and the level are gone, and the new version is the only entry left.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, "v");
    EXPECT_EQ(all[0].s, "2.0");
}

TEST_F(SaveManagerTest, ASecondSingletonDestroysItself) {
    SaveManager* a = Make();
    auto* go = m_world->CreateObject("Other");
    go->AddComponent<SaveManager>();
    Frames(1);
    EXPECT_EQ(SaveManager::Instance(), a);
    // The whole object goes, not just its component.
    EXPECT_EQ(m_world->Find("Other"), nullptr);
}
