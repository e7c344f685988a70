// The computer driver against a fake match: the level's tuning, following the track the
// match gives, driving straight out of the spawn where there is none, and ramming a boss.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/drivers/IAPilot.h"
#include "tests/game/cars/CarTestWorld.h"

namespace {
// A track whose next point always lies 50 to the right of the start.
struct RightTurnTrack : CarTrack {
    int CheckpointsCount() const override { return 4; }
    std::optional<int> LastCheckpoint(const Car&) const override { return 0; }
    std::optional<int> PlayerCheckpoint() const override { return std::nullopt; }
    glm::vec3 PointAfter(int, float) const override { return {50.0f, 0.0f, 0.0f}; }
};

class ComputerDriverTest : public CarTestWorld {
protected:
    // A computer-driven car at the origin heading +z, given a few frames to drive.
    float YawAfterDriving(const CarTrack* track) {
        FlatGround();
        m_context.track = track;
        m_context.tuning = CarDriverTuning{0.5f, {0.3f, 0.3f}};
        Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
        m_pilot = car->gameObject()->AddComponent<IAPilot>();
        car->StartGame(); // hands the start to the driver
        Step(40);
        return Yaw(car->GetDirection());
    }
    // A computer-driven car in a fight of its own at start, heading +z, started.
    Car* PilotIn(FakeCarContext& fight, const glm::vec3& start) {
        Car* car = MakeCar(start, start + glm::vec3(0, 0, 10));
        car->SetContext(&fight);
        car->gameObject()->AddComponent<IAPilot>();
        car->StartGame();
        return car;
    }
    // How far each car turned (degrees, right positive) while the world ran some steps.
    std::vector<float> TurnedOver(const std::vector<Car*>& cars, const std::vector<float>& before, int steps) {
        Step(steps);
        std::vector<float> out;
        for (size_t i = 0; i < cars.size(); ++i) out.push_back(Yaw(cars[i]->GetDirection()) - before[i]);
        return out;
    }
    IAPilot* m_pilot = nullptr;
};
} // namespace

TEST_F(ComputerDriverTest, TakesTheLevelsTuningAndFollowsTheTrackItIsGiven) {
    RightTurnTrack track;
    float yaw = YawAfterDriving(&track);
    EXPECT_FLOAT_EQ(m_pilot->Skill(), 0.3f);
    EXPECT_FLOAT_EQ(m_pilot->Agressivity(), 0.5f);
    EXPECT_GT(yaw, 10.0f); // turned right, toward the track's next point
}

TEST_F(ComputerDriverTest, WithoutATrackDrivesStraightOutOfTheSpawn) {
    float yaw = YawAfterDriving(nullptr);
    EXPECT_NEAR(yaw, 0.0f, 2.0f);
}

// A boss a little off the nose is well inside the dead zone of an ordinary target, yet the
// driver turns onto it; a boss it has just rammed (touching its nose) it turns away from.
// The cars drive side by side, far apart, each in its own fight.
TEST_F(ComputerDriverTest, InABossFightAimsTightlyAtTheBossAndBacksOffAfterARam) {
    struct Case {
        glm::vec3 boss; // from the car, which heads +z
        float minYaw, maxYaw;
    };
    const Case cases[] = {
        {{6.0f, 0.0f, 40.0f}, 3.0f, 20.0f},    // about 9 degrees right: turns right onto it
        {{-6.0f, 0.0f, 40.0f}, -20.0f, -3.0f}, // the same on the left
        {{0.5f, 0.0f, 5.0f}, -180.0f, -30.0f}, // rammed, slightly right: swings away left
    };
    FlatGround();
    FakeCarContext fights[std::size(cases)];
    std::vector<Car*> cars;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const glm::vec3 start(100.0f * static_cast<float>(i), 0.0f, 0.0f);
        fights[i].boss = start + cases[i].boss;
        cars.push_back(PilotIn(fights[i], start));
    }
    Step(25);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        float yaw = Yaw(cars[i]->GetDirection());
        EXPECT_GT(yaw, cases[i].minYaw);
        EXPECT_LT(yaw, cases[i].maxYaw);
    }
}

// A crate ahead and to the right is worth the detour; in a showdown, where the last cars go
// for each other, and when it lies close beside the car (inside its turn, where steering at
// it only circles it), the driver leaves it.
TEST_F(ComputerDriverTest, FetchesACrateAheadButNotInAShowdownNorOneBesideIt) {
    struct Case {
        const char* name;
        glm::vec3 crate; // from the car, which heads +z
        bool showdown;
        bool turns; // toward the crate, to the right
    };
    const Case cases[] = {
        {"ahead", {8.0f, 0.0f, 25.0f}, false, true},
        {"ahead, in a showdown", {8.0f, 0.0f, 25.0f}, true, false},
        {"beside", {6.0f, 0.0f, 0.0f}, false, false},
    };
    FlatGround();
    FakeCarContext fights[std::size(cases)];
    std::vector<Car*> cars;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const glm::vec3 start(100.0f * static_cast<float>(i), 0.0f, 0.0f);
        fights[i].showdown = cases[i].showdown;
        cars.push_back(PilotIn(fights[i], start));
    }
    Step(150); // past the drive straight out of the spawn
    std::vector<float> before;
    for (size_t i = 0; i < std::size(cases); ++i) {
        fights[i].crate = cars[i]->GetPosition() + cases[i].crate;
        before.push_back(Yaw(cars[i]->GetDirection()));
    }
    const std::vector<float> turnedBy = TurnedOver(cars, before, 20);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const float turned = turnedBy[i];
        if (cases[i].turns)
            EXPECT_GT(turned, 4.0f);
        else
            EXPECT_LT(turned, 2.0f);
    }
}

TEST_F(ComputerDriverTest, PlaysTheArenasBallButHuntsTheLastCarInAShowdown) {
    struct Case {
        const char* name;
        bool showdown;
        glm::vec3 prey;  // where the other car stands still, from the driver's start
        bool turnsRight; // toward the ball (right); the prey is to the left
    };
    const Case cases[] = {
        {"the match goes on: the ball", false, {-80, 0, 90}, true},
        {"a showdown: the prey", true, {-80, 0, 90}, false},
        {"a still car within reach: the prey before the ball", false, {-25, 0, 40}, false},
    };
    FlatGround();
    FakeCarContext fights[std::size(cases)];
    std::vector<Car*> cars, prey;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const glm::vec3 start(200.0f * static_cast<float>(i), 0.0f, 0.0f);
        fights[i].showdown = cases[i].showdown;
        cars.push_back(PilotIn(fights[i], start));
        prey.push_back(MakeCar(start + cases[i].prey, start + cases[i].prey + glm::vec3(0, 0, 10)));
    }
    Step(150); // past the drive straight out of the spawn
    std::vector<float> before;
    for (size_t i = 0; i < std::size(cases); ++i) {
        fights[i].objective = cars[i]->GetPosition() + glm::vec3(30.0f, 0.0f, 20.0f);
        fights[i].closest = prey[i];
        fights[i].cars = {cars[i], prey[i]};
        before.push_back(Yaw(cars[i]->GetDirection()));
    }
    const std::vector<float> turnedBy = TurnedOver(cars, before, 20);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const float turned = turnedBy[i];
        if (cases[i].turnsRight)
            EXPECT_GT(turned, 4.0f);
        else
            EXPECT_LT(turned, -4.0f);
    }
}

// Both cars head for a ball beyond a round arena's edge, which lies 14.5 ahead: the far sensor
// of an ordinary computer car does not reach it yet, while the player's own car driven by the
// computer, which looks ahead at its speed, turns back toward the middle.
TEST_F(ComputerDriverTest, ThePlayersCarLooksFartherAheadForTheEdgeThanItsSensor) {
    struct Case {
        const char* name;
        bool autopilot;
        bool turns;
    };
    const Case cases[] = {
        {"a computer car", false, false},
        {"the player's car", true, true},
    };
    FlatGround();
    FakeCarContext fights[std::size(cases)];
    std::vector<Car*> cars;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const glm::vec3 start(0.0f, 0.0f, 300.0f * static_cast<float>(i));
        Car* car = MakeCar(start, start + glm::vec3(0, 0, 10));
        car->SetContext(&fights[i]);
        car->gameObject()->AddComponent<IAPilot>()->m_autopilot = cases[i].autopilot;
        car->StartGame();
        cars.push_back(car);
    }
    Step(150); // past the drive straight out of the spawn
    std::vector<float> before;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const glm::vec3 at = cars[i]->GetPosition();
        ASSERT_GT(glm::length(cars[i]->GetVelocity()), 17.0f); // the look-ahead reaches past 15
        fights[i].objective = at + glm::vec3(0.0f, 0.0f, 200.0f);
        fights[i].radius = std::fabs(at.z + 14.5f); // on the z axis, heading away from the middle
        before.push_back(Yaw(cars[i]->GetDirection()));
    }
    const std::vector<float> turnedBy = TurnedOver(cars, before, 10);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].turns)
            EXPECT_GT(std::fabs(turnedBy[i]), 4.0f);
        else
            EXPECT_LT(std::fabs(turnedBy[i]), 1.0f);
    }
}
