// A whole 20-car fight on the real main scene with crates coming quickly: the crates are
// taken, every one of the ten bonuses comes into play, and the match still ends. Nothing of
// the pool is made during the match.
#include <gtest/gtest.h>
#include "game/flow/GameManager.h"
#include "game/app/GameBoot.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/Rng.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/bonuses/BonusManager.h"
#include "game/cars/Car.h"
#include "game/core/Pool.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "game/progression/ProgressionManager.h"
#include "tests/support/TestUtil.h"

namespace {
class BonusMatchTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        std::string content = m_dir + "/content";
        std::filesystem::create_directories(content + "/levels");
        std::ofstream(content + "/levels/test_crates.json")
            << R"({"LevelId":"test_crates","Arena":"arenas/foundry","OpponentsCount":20,)"
            << R"("OpponentsCars":["car_rally","car_buggy","car_muscle","car_monster","car_formula"],)"
            << R"("OpponentsAgressivity":0.85,"FirstSpawnDelay":1,"SpawnInterval":{"min":1,"max":2}})";
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, content});
        Engine::Templates::ClearCache();
        Engine::Physics::LoadSettings();
        GameBoot::BuildScene();
        for (int i = 0; i < 600 && State() != "menu" && State() != "gdpr"; ++i) Frames(1);
        SaveManager::Instance()->SetLevel(3);
        ProgressionManager::Instance()->SetUnlockRank(30); // every bonus unlocked
        CarsManager::Instance()->m_autopilot = true;
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
};

TEST_F(BonusMatchTest, ATwentyCarFightWithCratesUsesEveryBonusAndEnds) {
    BonusManager* bm = BonusManager::Instance();
    Pool* pool = Pool::Instance();
    ASSERT_TRUE(bm && pool);
    // The crates hand out the ten bonuses in turn, so each comes up within a few pickups.
    const std::vector<std::string>& ids = BonusManager::EffectIds();
    size_t next = 0;
    bm->m_forceDraw = [&](Car&, BonusFamily) { return ids[next++ % ids.size()]; };
    std::map<std::string, int> taken;
    auto sub = bm->OnAnyBonusTaken.Subscribe([&](Car&, const std::string& id) { ++taken[id]; });
    std::map<std::string, int> idleBefore;
    for (const char* kind :
         {"hammer", "wrecking_ball", "gun_bullet", "landmine", "damage_zone", "bonus_heal", "bonus_gun"})
        idleBefore[kind] = pool->IdleCount(kind);

    ASSERT_TRUE(LevelManager::Instance()->SelectLevelId("test_crates"));
    CarsManager::Instance()->m_autoStart = true; // the match alone: no intro, no countdown
    Engine::Rng::Seed(5);
    GameManager::Instance()->ChangeState(GameState::Game);
    Frames(2);
    ASSERT_TRUE(CarsManager::Instance()->IsStarted());
    ASSERT_EQ(bm->Spawns().size(), 8u); // six for the match, two for the boss phase
    bool sawCrates = false;
    for (int i = 0; i < 60 * 600 && State() == "game"; ++i) {
        Frames(1);
        sawCrates = sawCrates || !bm->LiveCrates().empty();
    }
    EXPECT_TRUE(sawCrates);
    EXPECT_NE(State(), "game") << "the fight did not end";
    for (const std::string& id : ids) EXPECT_GT(taken[id], 0) << id << " never came into play";

    // Back to the menu: every crate and weapon goes home, and the pool never had to grow.
    GameManager::Instance()->ChangeState(GameState::Menu);
    Frames(2);
    EXPECT_TRUE(bm->LiveCrates().empty());
    for (auto& [kind, idle] : idleBefore) EXPECT_EQ(pool->IdleCount(kind), idle) << kind;
}
} // namespace
