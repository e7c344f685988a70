// The boss fight in the real scene: the hand-off from a won match, the entrance, and the win
// and loss flows with what they store and when they reach the results.
#include <gtest/gtest.h>
#include "game/flow/GameManager.h"
#include "game/app/GameBoot.h"

#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/camera/CutCamera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/boss/Boss.h"
#include "game/boss/BossManager.h"
#include "game/cars/Car.h"
#include "game/core/Pool.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "tests/support/TestUtil.h"

namespace {
class BossFightTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_content = m_dir + "/content";
        std::filesystem::create_directories(m_content + "/levels");
        Level("test_boss", R"("Arena":"arenas/crater","OpponentsCount":4,"OpponentsCars":["car_rally"],)"
                           R"("OpponentsCanMove":false,"BossData":"boss/robot")");
        Level("test_boss_nospawn", R"("Arena":"arenas/docks","OpponentsCount":2,"OpponentsCars":["car_rally"],)"
                                   R"("OpponentsCanMove":false,"BossData":"boss/robot")");
        Level("test_boss_nodata", R"("Arena":"arenas/crater","OpponentsCount":2,"OpponentsCars":["car_rally"],)"
                                  R"("OpponentsCanMove":false,"BossData":"boss/missing")");
        Level("test_boss_solo", R"("Arena":"arenas/crater","OpponentsCount":1,"BossData":"boss/robot")");
        // A robot that falls to one ram, and one that no car survives, for whole fights
        // played by computer drivers.
        std::filesystem::create_directories(m_content + "/boss");
        for (auto [name, health, damage] : {std::tuple{"test_weak", 1, 1}, std::tuple{"test_strong", 1000, 5000}})
            std::ofstream(m_content + "/boss/" + name + ".json")
                << R"({"Template":"boss/robot","Health":)" << health << R"(,"RageHealth":0.5,"CloseDistance":13,)"
                << R"("RotationSpeed":4,"ShootDistance":5,"ShootHeight":3,"MultiBulletsKnockback":0.3,"Bounciness":1,)"
                << R"("MultiBulletsDamage":)" << damage << ","
                << R"("FarPatterns":[{"PatternTrigger":"MultiBullets","TimeBefore":0.5,"TimeAfter":0.5}],)"
                << R"("ClosePatterns":[{"PatternTrigger":"MultiBullets","TimeBefore":0.5,"TimeAfter":0.5}],)"
                << R"("RageFarPatterns":[{"PatternTrigger":"MultiBullets","TimeBefore":0.5,"TimeAfter":0.5}],)"
                << R"("RageClosePatterns":[{"PatternTrigger":"MultiBullets","TimeBefore":0.3,"TimeAfter":0.3}]})";
        for (const char* b : {"test_weak", "test_strong"})
            Level(std::string("level_") + b, std::string(R"("Arena":"arenas/crater","OpponentsCount":2,)") +
                                                 R"("OpponentsCars":["car_rally"],"OpponentsCanMove":false,)" +
                                                 R"("BossData":"boss/)" + b + "\"");
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, m_content});
        Engine::Templates::ClearCache();
        Engine::Physics::LoadSettings();
        GameBoot::BuildScene();
        for (int i = 0; i < 600 && State() != "menu" && State() != "gdpr"; ++i) Frames(1);
        SaveManager::Instance()->SetLevel(3);
        CarsManager::Instance()->m_autopilot = true;
        BossManager* bm = BossManager::Instance();
        m_subs.push_back(
            bm->OnBossWarning.Subscribe([this](bool on) { m_hud.push_back(on ? "warning" : "-warning"); }));
        m_subs.push_back(bm->OnBossHealthBar.Subscribe([this](bool on) { m_hud.push_back(on ? "bar" : "-bar"); }));
        m_subs.push_back(bm->OnHideUI.Subscribe([this] { m_hud.push_back("hide"); }));
        m_subs.push_back(bm->OnAnnounce.Subscribe([this](const std::string& l) { m_lines.push_back(l); }));
    }
    void Level(const std::string& id, const std::string& body) {
        std::ofstream(m_content + "/levels/" + id + ".json") << R"({"LevelId":")" << id << R"(",)" << body << "}";
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    void Start(const std::string& level) {
        ASSERT_TRUE(LevelManager::Instance()->SelectLevelId(level)) << level;
        CarsManager::Instance()->m_autoStart = true; // the director alone: no intro, no countdown
        Engine::Rng::Seed(2);
        GameManager::Instance()->ChangeState(GameState::Game);
        Frames(2);
        ASSERT_TRUE(CarsManager::Instance()->IsStarted());
    }
    // Into the fight, once the entrance is over.
    Boss* Fight() {
        CarsManager* cm = CarsManager::Instance();
        EXPECT_EQ(cm->StartBossFight(), "");
        EXPECT_EQ(State(), "bossfight");
        Seconds(4.0f);
        EXPECT_TRUE(BossManager::Instance()->InFight());
        return BossManager::Instance()->CurrentBoss();
    }
    bool Defeated(const std::string& level) {
        return SaveManager::Instance()->GetBool(std::string("defeated_boss_") + level, false);
    }
    std::string m_content;
    std::vector<std::string> m_hud, m_lines;
    std::vector<Engine::Subscription> m_subs;
};
} // namespace

TEST_F(BossFightTest, AWonMatchOnABossLevelGoesToTheBoss) {
    // Set before Start so that the match is set up with it; HasBoss is checked right after.
    CarsManager::Instance()->m_forceBoss = true;
    Start("test_boss_solo");
    EXPECT_TRUE(CarsManager::Instance()->HasBoss());
    Seconds(6.0f); // the slow motion and 2 s of game time
    EXPECT_EQ(State(), "bossfight");
    EXPECT_TRUE(BossManager::Instance()->CurrentBoss());
}

TEST_F(BossFightTest, TheEntranceTakesTheOtherCarsAndRaisesTheBoss) {
    Start("test_boss");
    CarsManager* cm = CarsManager::Instance();
    // No frame runs between this call and the checks up to InFight, so they see the very start of
    // the entrance: the warning is up and the boss exists, but the fight is not on yet.
    ASSERT_EQ(cm->StartBossFight(), "");
    Boss* boss = BossManager::Instance()->CurrentBoss();
    ASSERT_TRUE(boss);
    EXPECT_EQ(m_hud, std::vector<std::string>{"warning"});
    Engine::Transform* spawn = cm->ArenaNode()->Find("BossSpawn");
    ASSERT_TRUE(spawn);
    EXPECT_NEAR(boss->transform()->position().y, spawn->position().y - 30.0f, 0.5f); // under the ground
    EXPECT_FALSE(BossManager::Instance()->InFight());
    Seconds(4.0f);
    EXPECT_TRUE(BossManager::Instance()->InFight());
    EXPECT_NEAR(glm::distance(boss->transform()->position(), spawn->position()), 0.0f, 0.05f);
    // The other cars are switched off, not removed: they stay in the list, and only the player's
    // car is still active.
    for (Car* c : cm->GetCars()) EXPECT_EQ(c->gameObject()->activeSelf(), c->IsPlayer());
    EXPECT_EQ(m_hud, (std::vector<std::string>{"warning", "-warning", "bar"}));
    EXPECT_EQ(m_lines, std::vector<std::string>{"RobotIntro"});
    EXPECT_FLOAT_EQ(cm->VirtualCamera("GameCamera")->fieldOfView, BossManager::c_FightFieldOfView);
    EXPECT_EQ(cm->VirtualCamera("BossIntroCamera")->priority, 0);
}

TEST_F(BossFightTest, KillingTheBossStoresItForThatLevelAndEndsInTheResults) {
    Start("test_boss");
    Boss* boss = Fight();
    ASSERT_TRUE(boss);
    // Read after the entrance, so this is the fight's own lens. The last check of the test wants
    // it changed again once the fight is over.
    const float fov = 0.0f + CarsManager::Instance()->VirtualCamera("GameCamera")->fieldOfView;
    boss->ApplyDamages(100.0f, true);
    Frames(2);
    EXPECT_TRUE(BossManager::Instance()->BossKilled());
    // The win is stored within two frames of the kill, not when the results open. The solo level
    // uses the same boss data, so the next check shows that the record belongs to the level and
    // not to the boss.
    EXPECT_TRUE(Defeated("test_boss"));
    EXPECT_FALSE(Defeated("test_boss_solo"));
    EXPECT_EQ(m_hud.back(), "hide");
    Seconds(3.0f); // near-frozen for 3 s: the 4 s wait has barely begun
    EXPECT_EQ(State(), "bossfight");
    // Eight seconds have now passed since the kill, more than the 3 s of near-freeze and the 4 s
    // wait together.
    Seconds(5.0f);
    EXPECT_EQ(State(), "success");
    EXPECT_FALSE(CarsManager::Instance()->GetPlayerCar()->IsPlaying());
    Seconds(1.0f);
    EXPECT_NE(CarsManager::Instance()->VirtualCamera("GameCamera")->fieldOfView, fov); // the lens is back
}

TEST_F(BossFightTest, LosingTheFightEndsInTheResultsWithTheBossAlive) {
    Start("test_boss");
    Boss* boss = Fight();
    ASSERT_TRUE(boss);
    CarsManager::Instance()->GetPlayerCar()->Kill();
    Seconds(1.0f); // slow motion for 1 s: not yet 2 s of game time
    EXPECT_EQ(State(), "bossfight");
    // Brings the total to 3.5 s, past the 1 s of slow motion plus 2 s of game time.
    Seconds(2.5f);
    // The results state is called "success" after a loss too. Only BossKilled and the stored flag
    // tell the two outcomes apart.
    EXPECT_EQ(State(), "success");
    EXPECT_FALSE(BossManager::Instance()->BossKilled());
    EXPECT_FALSE(Defeated("test_boss"));
    EXPECT_TRUE(boss->Alive());
}

// Whole fights with the player's car driven by a computer driver reach the results, the
// boss killed by a weak robot's first ram and never by the strong one, over a few seeds.
TEST_F(BossFightTest, SimulatedFightsEndBothWays) {
    struct Row {
        const char* level;
        bool killed;
    };
    for (const Row& r : {Row{"level_test_weak", true}, Row{"level_test_strong", false}})
        for (unsigned long long seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(r.level) + " seed " + std::to_string(seed));
            ASSERT_TRUE(LevelManager::Instance()->SelectLevelId(r.level));
            CarsManager::Instance()->m_autoStart = true;
            Engine::Rng::Seed(seed);
            GameManager::Instance()->ChangeState(GameState::Game);
            Frames(2);
            ASSERT_EQ(CarsManager::Instance()->StartBossFight(), "");
            for (int i = 0; i < 60 * 300 && State() != "success"; ++i) Frames(1);
            ASSERT_EQ(State(), "success");
            EXPECT_EQ(BossManager::Instance()->BossKilled(), r.killed);
            EXPECT_EQ(Defeated(r.level), r.killed);
            EXPECT_EQ(CarsManager::Instance()->GetPlayerCar()->Alive(), r.killed);
        }
}

// An arena without a boss spawn, or boss data that does not load, cannot stage a fight: the
// match goes on to its results (not won) instead of staying in the fight for ever.
TEST_F(BossFightTest, AFightThatCannotBeStagedEndsInTheResults) {
    for (const char* level : {"test_boss_nospawn", "test_boss_nodata"}) {
        SCOPED_TRACE(level);
        Start(level);
        // Created after Start, so messages from setting up the match cannot satisfy the check at
        // the end.
        Engine::LogCapture log;
        // An empty answer means only that the request was accepted. The missing spawn or data
        // shows up afterwards, as a logged error and a move to the results.
        ASSERT_EQ(CarsManager::Instance()->StartBossFight(), "");
        Seconds(5.0f);
        EXPECT_EQ(State(), "success");
        EXPECT_FALSE(BossManager::Instance()->BossKilled());
        EXPECT_FALSE(BossManager::Instance()->CurrentBoss());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[BossManager]"));
    }
}

// The fight camera keeps the boss in the frame with the player's car; the boss's end is
// filmed by the end camera's cut, around the boss wherever it stands, then the fight camera
// has the car alone again.
TEST_F(BossFightTest, TheCamerasFrameTheBossAndCutAroundItsEnd) {
    Start("test_boss");
    Boss* boss = Fight();
    ASSERT_TRUE(boss);
    CarsManager* cm = CarsManager::Instance();
    Engine::VirtualCamera* game = cm->VirtualCamera("GameCamera");
    Engine::VirtualCamera* end = cm->VirtualCamera("BossEndCamera");
    ASSERT_TRUE(game && end);
    EXPECT_EQ(game->FrameAlso(), boss->transform());
    auto* cut = end->gameObject()->GetComponent<Engine::CutCamera>();
    ASSERT_TRUE(cut) << "the rig's end camera carries the cut";
    boss->ApplyDamages(100.0f, true);
    Frames(2);
    EXPECT_EQ(end->priority, 100);
    EXPECT_TRUE(cut->IsTraveling());
    EXPECT_LT(glm::distance(end->transform()->position(), boss->transform()->position()), 45.0f)
        << "the shots stand around the boss";
    Seconds(10.0f);
    EXPECT_FALSE(cut->IsTraveling());
    EXPECT_EQ(end->priority, 0);
    EXPECT_EQ(game->FrameAlso(), nullptr);
}
