// The sensor volumes: the box overlap they read, and which cars keep a volume blocked.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "game/drivers/CarSensor.h"
#include "tests/game/cars/CarTestWorld.h"

using namespace Engine;

namespace {
// Moves a car, wrecked or not, whichever of its bodies carries it.
void MoveBy(Car* car, const glm::vec3& d) {
    for (Rigidbody* rb : {car->SphereBody(), car->BoxBody()})
        rb->Teleport(rb->transform()->position() + d, rb->transform()->rotation());
}
} // namespace

TEST_F(CarTestWorld, SensorBoxesOverlapOnlyWhereNoAxisSeparatesThem) {
    struct Case {
        const char* name;
        glm::vec3 at;   // the second box's centre; the first is a 2 x 2 x 2 cube at the origin
        float yaw, roll; // the second box's turn (degrees)
        bool overlap;
    };
    const Case cases[] = {
        {"inside", {0.5f, 0, 0}, 0, 0, true},
        {"apart along x", {1.55f, 0, 0}, 0, 0, false},
        {"just into x", {1.45f, 0, 0}, 0, 0, true},
        {"turned, corner in", {2.3f, 0, 0}, 45, 0, true},
        {"turned, corner short", {2.5f, 0, 0}, 45, 0, false},
        // Apart only along the cross of two edges: no face of either box separates them.
        {"edge by edge", {1.6f, 1.6f, 0}, 45, 45, false},
        {"edge into edge", {1.4f, 1.4f, 0}, 45, 45, true},
    };
    for (const Case& c : cases) {
        auto* a = m_world->CreateObject("A")->AddComponent<BoxCollider>();
        a->size = {2, 2, 2};
        auto* bo = m_world->CreateObject("B");
        bo->transform()->SetPosition(c.at);
        bo->transform()->SetRotation(AngleAxis(c.yaw, {0, 1, 0}) * AngleAxis(c.roll, {1, 0, 0}));
        auto* b = bo->AddComponent<BoxCollider>();
        b->size = {1, 1, 3};
        EXPECT_EQ(CarSensor::BoxesOverlap(Car::PlaceBox(*a), Car::PlaceBox(*b)), c.overlap) << c.name;
        EXPECT_EQ(CarSensor::BoxesOverlap(Car::PlaceBox(*b), Car::PlaceBox(*a)), c.overlap) << c.name;
        m_world->DestroyImmediate(a->gameObject());
        m_world->DestroyImmediate(bo);
    }
}

TEST_F(CarTestWorld, ACarThatCameInAliveBlocksTheVolumeUntilItLeaves) {
    FlatGround();
    Car* own = MakeCar({0, 0, 0}, {0, 0, 10});
    Car* other = MakeCar({-2.5f, 0, 0}, {-2.5f, 0, 10}); // beside the left sensor
    Car* wreck = MakeCar({30, 0, 0}, {30, 0, 10});
    Transform* node = own->GetSensorsRoot()->Find("SensorClose/SensorLeft");
    ASSERT_NE(node, nullptr);
    auto* sensor = node->gameObject()->AddComponent<CarSensor>();
    sensor->Init();
    EXPECT_TRUE(sensor->InCar());
    // Wrecked inside, it still blocks; gone out of the volume, it does not.
    other->Explode();
    EXPECT_TRUE(sensor->InCar());
    MoveBy(other, {-20, 0, 0});
    Step(1);
    EXPECT_FALSE(sensor->InCar());
    // A car already wrecked when it comes in does not block; a car switched off leaves.
    wreck->Explode();
    MoveBy(wreck, {-27.5f, 0, 0});
    Step(1);
    EXPECT_FALSE(sensor->InCar());
    MoveBy(other, {20, 0, 0});
    Step(1);
    EXPECT_FALSE(sensor->InCar()); // wrecked before it came back
    Car* live = MakeCar({-2.5f, 0, 3}, {-2.5f, 0, 13});
    Step(1);
    MoveBy(live, {0, 0, -3});
    Step(1);
    EXPECT_TRUE(sensor->InCar());
    live->gameObject()->SetActive(false);
    EXPECT_FALSE(sensor->InCar());
    // The volume itself is out of the physics: the driver reads it, nothing else does.
    EXPECT_FALSE(node->gameObject()->GetComponent<BoxCollider>()->enabled());
}
