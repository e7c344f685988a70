// The computer driver against a fake match: the level's tuning, following the track the
// match gives, and driving straight out of the spawn where there is none.
#include <gtest/gtest.h>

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
