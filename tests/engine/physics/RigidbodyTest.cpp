/*
 * Drops a ball and checks its speed in free fall and its rest on the ground.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

TEST(Rigidbody, FallsUnderGravityAndRestsOnTheGround) {
    PhysicsTestWorld w;
    w.Ground();
    auto* ball = w.Ball({0, 5, 0});
    w.Frames(1);
    // Free fall for 0.5 s: v = g t.
    w.Steps(25);
    // One frame and 25 steps: 26 * 0.02 s = 0.52 s.
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, -9.81f * 0.52f, 0.4f);
    w.Steps(200);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(ball->GetComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
}
