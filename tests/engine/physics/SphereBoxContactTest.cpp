// Sphere-box pairs use an exact contact instead of Bullet's general convex test: the closest
// point on the box, the normal out of it, the distance between the surfaces; a centre inside
// the box leaves through the nearest face.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include "engine/physics/SphereBoxContact.h"
#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

TEST(SphereBoxContact, ClosestPointNormalAndDistance) {
    struct Case {
        const char* name;
        btVector3 centre, onBox, normal;
        float distance;
    };
    const btVector3 h(1, 2, 3);
    const float r = 0.5f, s = 1.0f / std::sqrt(2.0f);
    for (const Case& c : {
             Case{"over the top face", {0.3f, 2.4f, -1}, {0.3f, 2, -1}, {0, 1, 0}, -0.1f},
             Case{"apart from a side face", {-2, 0, 1}, {-1, 0, 1}, {-1, 0, 0}, 0.5f},
             Case{"beside an edge", {2, 3, 0}, {1, 2, 0}, {s, s, 0}, std::sqrt(2.0f) - 0.5f},
             Case{"off a corner", {2, 3, 4}, {1, 2, 3}, btVector3(1, 1, 1).normalized(), std::sqrt(3.0f) - 0.5f},
             Case{"centre inside, nearest the +z face", {0.2f, 0.5f, 2.8f}, {0.2f, 0.5f, 3}, {0, 0, 1}, -0.7f},
             Case{"centre inside, nearest the -x face", {-0.9f, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, -0.6f},
         }) {
        SCOPED_TRACE(c.name);
        btVector3 onBox, normal;
        float distance;
        SphereBoxClosest(c.centre, r, h, onBox, normal, distance);
        EXPECT_LT(onBox.distance(c.onBox), 1e-5f);
        EXPECT_LT(normal.distance(c.normal), 1e-5f);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
    }
}

TEST(SphereBoxContact, BallsRestOnTiltedBoxesAndBoxesOnBalls) {
    // Both orders of the pair: a ball body on a static tilted box, a box body on a static ball.
    PhysicsTestWorld w;
    GameObject* slab = w.world.CreateObject("Slab");
    slab->transform()->SetPosition({0, 0, 0});
    slab->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0, 0, 10))));
    slab->AddComponent<BoxCollider>()->size = {20, 1, 20};
    auto* ball = w.Ball({0, 2, 0}, 0.5f);
    GameObject* post = w.world.CreateObject("Post");
    post->transform()->SetPosition({30, 0, 0});
    post->AddComponent<SphereCollider>()->radius = 1.0f;
    auto* crate = w.Crate({30, 2, 0}, glm::vec3(0.4f));
    w.Frames(1);
    ball->GetComponent<Rigidbody>()->SetVelocity({0, -1, 0});
    w.Steps(25);
    // The ball rolls down the 10 degree slope, touching it: its centre one radius off the top.
    const glm::vec3 up = slab->transform()->up();
    const glm::vec3 p = ball->transform()->position();
    EXPECT_NEAR(glm::dot(p, up), 0.5f + 0.5f, 0.02f);
    EXPECT_LT(ball->GetComponent<Rigidbody>()->velocity().x, -0.1f); // down the slope, toward -x
    // The crate lands on top of the post: its bottom face on the ball's top.
    EXPECT_NEAR(crate->transform()->position().y, 1.0f + 0.2f, 0.02f);
}
