#include <gtest/gtest.h>

#include "engine/physics/Joint.h"
#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

namespace {
// Records the hooks an object receives.
struct Recorder;
// A recorder that hears of collisions with the layers of its mask only.
struct PickyRecorder;
struct Recorder : ComponentT<Recorder> {
    static constexpr const char* c_TypeName = "TestRecorder";
    int enter = 0, stay = 0, exit = 0, tEnter = 0, tStay = 0, tExit = 0;
    // A copy of the latest collision, overwritten by enter, stay and exit alike, so it has to be
    // read before the next hook of interest arrives.
    Collision last;
    Collider* lastTrigger = nullptr;
    void OnCollisionEnter(const Collision& c) override { ++enter, last = c; }
    void OnCollisionStay(const Collision& c) override { ++stay, last = c; }
    void OnCollisionExit(const Collision& c) override { ++exit, last = c; }
    void OnTriggerEnter(Collider* c) override { ++tEnter, lastTrigger = c; }
    void OnTriggerStay(Collider*) override { ++tStay; }
    void OnTriggerExit(Collider* c) override { ++tExit, lastTrigger = c; }
};
struct PickyRecorder : ComponentT<PickyRecorder> {
    static constexpr const char* c_TypeName = "TestPickyRecorder";
    uint32_t mask = 0;
    int enter = 0, stay = 0;
    std::vector<GameObject*> met;
    uint32_t ContactLayers() const override { return mask; }
    void OnCollisionEnter(const Collision& c) override { ++enter, met.push_back(c.gameObject); }
    void OnCollisionStay(const Collision&) override { ++stay; }
};
} // namespace

TEST(Contacts, EnterStayExitWithPointsAndNormals) {
    PhysicsTestWorld w;
    auto* ground = w.Ground();
    auto* ball = w.Ball({0, 2, 0});
    auto* rec = ball->AddComponent<Recorder>();
    auto* grec = ground->AddComponent<Recorder>();
    // The ball's centre falls 1.5 m, from 2 to its radius 0.5, in about 0.55 s or 28 frames. The
    // remaining frames are spent resting and supply the stay calls.
    w.Frames(80);
    EXPECT_EQ(rec->enter, 1);
    EXPECT_GT(rec->stay, 10);
    EXPECT_EQ(grec->enter, 1);
    ASSERT_FALSE(rec->last.contacts.empty());
    EXPECT_EQ(rec->last.gameObject, ground);
    // Both sides get the same contact, with the normal turned toward the object that receives the
    // call.
    EXPECT_GT(rec->last.contacts[0].normal.y, 0.9f);   // toward the ball
    EXPECT_LT(grec->last.contacts[0].normal.y, -0.9f); // toward the ground
    EXPECT_NEAR(rec->last.contacts[0].point.y, 0.0f, 0.05f);
    ball->GetComponent<Rigidbody>()->SetVelocity({0, 8, 0}); // jump away
    // At 8 m/s the ball rises about 1.4 m in these 0.2 s, so it is clear of the ground and has not
    // come back for a second enter.
    w.Frames(10);
    EXPECT_EQ(rec->exit, 1);
    EXPECT_EQ(grec->exit, 1);
}

TEST(Contacts, KinematicPairsAreReported) {
    PhysicsTestWorld w;
    auto* a = w.Crate({0, 5, 0});
    // The boxes are 1 m wide and 0.5 m apart, so they overlap from the start; the wall at -0.6
    // overlaps the first box by 0.4.
    auto* b = w.Crate({0.5f, 5, 0});
    a->GetComponent<Rigidbody>()->SetKinematic(true);
    b->GetComponent<Rigidbody>()->SetKinematic(true);
    auto* rec = a->AddComponent<Recorder>();
    auto* wall = w.Crate({-0.6f, 5, 0}, glm::vec3(1), false); // static
    (void)wall;
    w.Frames(2);
    EXPECT_EQ(rec->enter, 2); // the other kinematic box and the static one
    // Neither moved: kinematic bodies are not pushed.
    EXPECT_EQ(a->transform()->position(), glm::vec3(0, 5, 0));
}

// A component hears only of the layers it asks for; a pair nobody moves (kinematic or static
// on both sides) whose contacts nobody asks for is left out, and is back as soon as a side is
// dynamic again.
TEST(Contacts, ListenersHearOnlyTheLayersTheyAskFor) {
    struct Case {
        const char* name;
        uint32_t mask; // the box's listener: Ground is layer 1, Wall layer 2
        bool kinematic;
        int groundEnters, wallEnters;
        size_t testedPairs; // pairs the physics keeps touching
    } cases[] = {
        {"everything, kinematic", ~0u, true, 1, 1, 2},      {"walls only, kinematic", 1u << 2, true, 0, 1, 1},
        {"ground only, kinematic", 1u << 1, true, 1, 0, 1}, {"nothing, kinematic", 0u, true, 0, 0, 0},
        {"walls only, dynamic", 1u << 2, false, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsTestWorld w;
        auto* ground = w.Ground();
        auto* wall = w.Crate({0.9f, 0.5f, 0}, glm::vec3(1), false); // static, beside the box
        wall->SetLayer(2);
        auto* box = w.Crate({0, 0.49f, 0}); // resting on the floor, touching the wall
        box->GetComponent<Rigidbody>()->SetKinematic(c.kinematic);
        auto* rec = box->AddComponent<PickyRecorder>();
        rec->mask = c.mask;
        w.Frames(3);
        EXPECT_EQ(std::count(rec->met.begin(), rec->met.end(), ground), c.groundEnters);
        EXPECT_EQ(std::count(rec->met.begin(), rec->met.end(), wall), c.wallEnters);
        EXPECT_EQ(PhysicsWorld::Of(&w.world)->ContactPairCount(), c.testedPairs);
        if (!c.kinematic) continue;
        // Nobody asks of the floor: a kinematic box is not even tested against it, but once it
        // falls under the solver it stands on it.
        box->GetComponent<Rigidbody>()->SetKinematic(false);
        w.Frames(50);
        EXPECT_GT(box->transform()->position().y, 0.3f);
    }
}

TEST(Contacts, LayerMatrixKeepsPairsApart) {
    PhysicsTestWorld w;
    auto* ground = w.Ground();
    auto* ball = w.Ball({0, 2, 0});
    ball->SetLayer(3); // "Ghost"
    Physics::IgnoreLayerCollision(3, ground->layer());
    w.Frames(60);
    // The ground box reaches down to y = -1, so below -2 the ball has left it on the far side and
    // is not just sunk into it.
    EXPECT_LT(ball->transform()->position().y, -2.0f); // fell through
}

TEST(Triggers, EnterStayExitAndExitOnDisableOrDestroy) {
    PhysicsTestWorld w;
    // Without gravity the ball stays inside the zone, and enters and exits come only from
    // switching it off, on or destroying it.
    Physics::SetGravity({0, 0, 0});
    auto* zone = w.world.CreateObject("Zone");
    zone->transform()->SetPosition({0, 1, 0});
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = glm::vec3(4.0f);
    box->SetTrigger(true);
    auto* zrec = zone->AddComponent<Recorder>();
    auto* ball = w.Ball({0, 1, 0});
    auto* brec = ball->AddComponent<Recorder>();
    w.Frames(5);
    EXPECT_EQ(zrec->tEnter, 1);
    EXPECT_EQ(brec->tEnter, 1);
    EXPECT_GT(zrec->tStay, 0);
    EXPECT_EQ(zrec->enter, 0); // a trigger raises no collision hooks
    ball->SetActive(false);
    // No frame runs between SetActive(false) and this check: the exit is raised within the call
    // itself. Destroy is held to the same rule below.
    EXPECT_EQ(zrec->tExit, 1);
    ball->SetActive(true);
    w.Frames(3);
    EXPECT_EQ(zrec->tEnter, 2);
    Component::Destroy(ball);
    EXPECT_EQ(zrec->tExit, 2);
    w.Frames(2);
    // Later steps must not report the same exit again for the destroyed ball.
    EXPECT_EQ(zrec->tExit, 2);
}

TEST(Queries, RaycastFiltersByLayerAndTriggers) {
    PhysicsTestWorld w;
    w.Ground();
    auto* wall = w.Crate({0, 1, 5}, {4, 2, 1}, false);
    wall->SetLayer(2);
    auto* trig = w.world.CreateObject("Trig");
    trig->transform()->SetPosition({0, 1, 2});
    auto* t = trig->AddComponent<BoxCollider>();
    t->SetTrigger(true);
    w.Frames(1);
    RaycastHit hit;
    // The trigger box lies on the ray from z = 1.5 to 2.5, yet the default query passes through it
    // and hits the wall's front face at 5 - 0.5 = 4.5.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 20.0f));
    EXPECT_EQ(hit.transform, wall->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    ASSERT_TRUE(
        Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 20.0f, Physics::c_AllLayers, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.transform, trig->transform());
    // The mask has one bit per layer: 1 << 1 keeps layer 1, the ground, and drops the wall on
    // layer 2. The level ray at y = 1 misses the ground, while the downward one with the same mask
    // hits it.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 20.0f, 1 << 1)); // ground only
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, &hit, 20.0f, 1 << 1));
    EXPECT_EQ(
        Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, 20.0f, Physics::c_AllLayers, QueryTriggerInteraction::Collide).size(),
        2u);
    // Bad directions never reach the physics.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 0}, &hit, 20.0f));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {NAN, 0, 1}, &hit, 20.0f));
    // The vector is too short to give a direction, so the result is zero and not {1, 0, 0}.
    EXPECT_EQ(SafeNormalize({1e-9f, 0, 0}), glm::vec3(0.0f));
}

TEST(Queries, OverlapsAndPenetration) {
    PhysicsTestWorld w;
    auto* a = w.Crate({0, 0, 0}, glm::vec3(2), false);
    auto* b = w.Crate({1.5f, 0.2f, 0}, glm::vec3(2), false);
    w.Frames(1);
    // The sphere reaches x = 0.3 while b begins at 1.5 - 1 = 0.5, so it finds a alone. The box
    // below sits at 0.8, inside the strip from 0.5 to 1 that both crates cover.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.3f).size(), 1u);
    EXPECT_EQ(Physics::OverlapBox({0.8f, 0, 0}, glm::vec3(0.2f)).size(), 2u);
    EXPECT_TRUE(Physics::OverlapSphere({10, 0, 0}, 1.0f).empty());
    glm::vec3 dir;
    float dist;
    ASSERT_TRUE(Physics::ComputePenetration(a->GetComponent<Collider>(), b->GetComponent<Collider>(), dir, dist));
    EXPECT_NEAR(dir.x, -1.0f, 1e-3f); // a moves out toward -x
    // The way out with the least depth is chosen: the overlap is 1 - 0.5 = 0.5 along x, against
    // 1.8 along y and 2 along z.
    EXPECT_NEAR(dist, 0.5f, 0.05f);
    // This overload takes the poses as arguments and ignores where the objects stand: 5 m apart,
    // crates 2 m wide cannot touch.
    EXPECT_FALSE(Physics::ComputePenetration(a->GetComponent<Collider>(), {0, 0, 0}, glm::quat(1, 0, 0, 0),
                                             b->GetComponent<Collider>(), {5, 0, 0}, glm::quat(1, 0, 0, 0), dir, dist));
}

TEST(Rigidbody, KinematicBothWaysKeepsVelocityAndForceModes) {
    PhysicsTestWorld w;
    Physics::SetGravity({0, 0, 0});
    auto* o = w.Ball({0, 0, 0}, 0.5f, 2.0f);
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetVelocity({3, 0, 0});
    rb->SetKinematic(true);
    w.Steps(10);
    EXPECT_EQ(o->transform()->position(), glm::vec3(0.0f)); // held
    rb->SetKinematic(false);
    // The velocity set before the body became kinematic is kept through the held steps and returns
    // with SetKinematic(false).
    EXPECT_EQ(rb->velocity(), glm::vec3(3, 0, 0));
    rb->SetVelocity({0, 0, 0});
    rb->AddForce({0, 0, 4}, ForceMode::Impulse); // 4 N·s on 2 kg
    EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-4f);
    rb->AddForce({0, 0, 1}, ForceMode::VelocityChange);
    // VelocityChange ignores the mass: 2 + 1 = 3, where an impulse of 1 on 2 kg would give 2.5.
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-4f);
    rb->AddForce({0, 100, 0}, ForceMode::Force); // over one 0.02 s step: 100 * 0.02 / 2 = 1
    w.Steps(1);
    EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-3f);
    rb->AddForce({0, 50, 0}, ForceMode::Acceleration); // 50 * 0.02 = 1 whatever the mass
    w.Steps(1);
    EXPECT_NEAR(rb->velocity().y, 2.0f, 1e-3f);
    rb->SetMaxAngularVelocity(5.0f);
    rb->AddTorque({0, 50, 0}, ForceMode::VelocityChange);
    w.Steps(1);
    // The torque asks for 50 rad/s, and the limit cuts it to 5.
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 5.0f, 1e-3f);
    // The Transform moved by code teleports the body.
    o->transform()->SetPosition({10, 0, 0});
    w.Steps(1);
    // The step after the teleport still moves the body on from its new place, so one step of
    // travel is added to the 10.
    EXPECT_NEAR(o->transform()->position().x, 10.0f + rb->velocity().x * 0.02f, 1e-3f);
}

TEST(Rigidbody, GravityChangesAtRunTime) {
    PhysicsTestWorld w;
    auto* b = w.Ball({0, 10, 0});
    w.Steps(10);
    Physics::SetGravity({0, 2, 0});
    // Read after the change but before a step, so it is still the old speed. Ten steps of 0.02 s
    // then add 2 * 0.2 = 0.4 upward.
    float vy = b->GetComponent<Rigidbody>()->velocity().y;
    w.Steps(10);
    EXPECT_NEAR(b->GetComponent<Rigidbody>()->velocity().y, vy + 2.0f * 0.2f, 0.02f);
}

TEST(Colliders, CompoundFromChildrenAndMaterials) {
    PhysicsTestWorld w;
    w.Ground();
    auto* body = w.world.CreateObject("Dumbbell");
    body->transform()->SetPosition({0, 3, 0});
    // The parent has a Rigidbody but no collider of its own; its shape comes from the spheres on
    // its children, which have no bodies.
    body->AddComponent<Rigidbody>();
    for (float x : {-1.0f, 1.0f}) {
        auto* end = w.world.CreateObject("End", body->transform());
        end->transform()->SetLocalPosition({x, 0, 0});
        end->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    w.Frames(100);
    // Rests on both spheres at their radius, level.
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(std::abs(glm::dot(body->transform()->right(), glm::vec3(1, 0, 0))), 1.0f, 0.02f);
    // A fully bouncy ball on a bouncy floor keeps bouncing; Maximum beats the floor's Average.
    auto* floor = w.Crate({20, -0.5f, 0}, {10, 1, 10}, false);
    floor->GetComponent<Collider>()->material.bounciness = 0.0f;
    auto* ball = w.Ball({20, 3, 0});
    ball->GetComponent<Collider>()->material.bounciness = 1.0f;
    ball->GetComponent<Collider>()->material.bounceCombine = PhysicCombine::Maximum;
    // The first landing comes after about 36 frames (2.5 m in 0.71 s), so the starting height of 3
    // is not counted in the peak.
    w.Frames(60);
    float high = 0.0f;
    for (int i = 0; i < 100; ++i) {
        w.Frames(1);
        high = std::max(high, ball->transform()->position().y);
    }
    // Averaging 1 and 0 would give a bounciness of 0.5 and a rebound to about 0.5 + 2.5 * 0.25 =
    // 1.1. Passing 1.5 needs the Maximum rule.
    EXPECT_GT(high, 1.5f);
    // The two sides ask for different rules and Minimum wins over Average: 0.2, where the average
    // would be 0.4.
    EXPECT_EQ(PhysicMaterial::Combine(0.2f, PhysicCombine::Average, 0.6f, PhysicCombine::Minimum), 0.2f);
    EXPECT_FLOAT_EQ(PhysicMaterial::Combine(0.2f, PhysicCombine::Average, 0.6f, PhysicCombine::Average), 0.4f);
}

TEST(Joints, HingeFixedAndSpringHold) {
    PhysicsTestWorld w;
    // A door on a hinge about y: pushed, it turns but stays on its hinge.
    auto* door = w.Crate({0.5f, 5, 0}, {1, 2, 0.1f});
    auto* hinge = door->AddComponent<HingeJoint>();
    hinge->axis = {0, 1, 0};
    // Given in the door's own space: with the centre at x = 0.5, the hinge line stands at world x
    // = 0. No body is connected, so the door hangs from the world.
    hinge->anchor = {-0.5f, 0, 0};
    Physics::SetGravity({0, 0, 0});
    w.Steps(1);
    // Pushed at the free edge, 1 m from the hinge, so the impulse turns the door.
    door->GetComponent<Rigidbody>()->AddForceAtPosition({0, 0, 5}, {1.0f, 5, 0}, ForceMode::Impulse);
    w.Steps(20);
    glm::vec3 hingeWorld = door->transform()->TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(glm::distance(hingeWorld, glm::vec3(0, 5, 0)), 0.0f, 0.05f);
    EXPECT_GT(std::abs(hinge->angle()), 5.0f);
    // A weight on a spring under gravity settles below its anchor.
    Physics::SetGravity({0, -9.81f, 0});
    auto* weight = w.Ball({10, 5, 0});
    auto* spring = weight->AddComponent<SpringJoint>();
    spring->spring = 100.0f;
    spring->damper = 5.0f;
    // Two boxes held together fall as one.
    auto* a = w.Crate({20, 5, 0});
    auto* b = w.Crate({21, 5, 0});
    a->AddComponent<FixedJoint>()->SetConnectedBody(b->GetComponent<Rigidbody>());
    w.Steps(200);
    // At rest the spring carries the weight: 1 kg * 9.81 / 100 = 0.098 m below the anchor. The 200
    // steps are 4 s, time enough for the damper to settle the swing.
    EXPECT_NEAR(weight->transform()->position().y, 5.0f - 9.81f / 100.0f, 0.05f);
    EXPECT_NEAR(glm::distance(a->transform()->position(), b->transform()->position()), 1.0f, 0.02f);
    EXPECT_LT(a->transform()->position().y, 0.0f);
}
