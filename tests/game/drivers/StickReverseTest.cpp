// A newcomer's car nosed into a wall: with the stick pulled straight back the car backs out
// within two seconds, in the real foundry with its walls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/app/GameBoot.h"
#include "game/cars/Car.h"
#include "game/core/StateManager.h"
#include "game/drivers/StickInput.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "tests/support/TestUtil.h"

namespace {
class StickReverseTest : public TestSupport::WorldFixture {
protected:
    void TearDown() override {
        StickInput::Hold({0.0f, 0.0f});
        WorldFixture::TearDown();
    }
};
} // namespace

TEST_F(StickReverseTest, ACarPressedIntoAWallBacksOutWithTheStickPulledBack) {
    const std::string content = m_dir + "/content";
    std::filesystem::create_directories(content + "/levels");
    std::ofstream(content + "/levels/test_wall.json")
        << R"({"LevelId":"test_wall","Arena":"arenas/foundry","OpponentsCount":4,"OpponentsCars":["car_rally"],)"
        << R"("OpponentsCanMove":false})";
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, content});
    Engine::Templates::ClearCache();
    Engine::Physics::LoadSettings();
    GameBoot::BuildScene();
    for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
    ASSERT_TRUE(LevelManager::Instance()->SelectLevelId("test_wall"));
    CarsManager* cars = CarsManager::Instance();
    cars->m_autoStart = true;
    Engine::Rng::Seed(4);
    GameManager::Instance()->ChangeState(GameState::Game);
    Frames(2);
    Car* car = cars->GetPlayerCar();
    ASSERT_TRUE(car);
    const glm::vec3 ahead = car->GetDirection();
    // Full stick ahead (world forward is up the stick, the car starts facing it) into the wall.
    StickInput::Hold({ahead.x, ahead.z});
    Seconds(9.0f);
    const glm::vec3 atWall = car->GetPosition();
    Seconds(1.0f);
    ASSERT_TRUE(car->Alive());
    ASSERT_LT(glm::distance(car->GetPosition(), atWall), 4.0f)
        << "the car is pressed into the wall (flat out it would cover 28 m)";
    // Full stick back: it reverses out.
    StickInput::Hold({-ahead.x, -ahead.z});
    Seconds(2.0f);
    StickInput::Hold({0.0f, 0.0f});
    EXPECT_GT(glm::dot(atWall - car->GetPosition(), ahead), 4.0f) << "backed away from the wall";
    EXPECT_TRUE(car->Alive());
}
