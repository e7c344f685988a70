// The physics world follows only what moved: each case moves, re-layers, adds or removes
// something between steps or queries and checks the physics sees the scene as it is now.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

namespace {
constexpr int c_Ground = 1, c_Wall = 2, c_Ghost = 3;

// A static plate two levels below a root that holds no collider (Rig/Arm/Plate).
struct Rig {
    GameObject* root;
    GameObject* arm;
    GameObject* plate;
    explicit Rig(PhysicsTestWorld& w, int layer = c_Ground) {
        root = w.world.CreateObject("Rig");
        arm = w.world.CreateObject("Arm", root->transform());
        plate = w.world.CreateObject("Plate", arm->transform());
        plate->SetLayer(layer);
        plate->AddComponent<BoxCollider>()->size = {4.0f, 0.2f, 4.0f};
    }
};

bool HitsDown(const glm::vec3& over, int mask, QueryTriggerInteraction q = QueryTriggerInteraction::Ignore,
              RaycastHit* hit = nullptr) {
    return Physics::Raycast(over + glm::vec3(0, 5, 0), {0, -1, 0}, hit, 10.0f, mask, q);
}

BoxCollider* Trigger(PhysicsTestWorld& w, const glm::vec3& at, Transform* parent = nullptr) {
    auto* o = w.world.CreateObject("Trigger", parent);
    o->transform()->SetPosition(at);
    auto* b = o->AddComponent<BoxCollider>();
    b->size = glm::vec3(2.0f);
    b->SetTrigger(true);
    return b;
}
} // namespace

TEST(SyncTracking, AMovedChildOfAMovedParentIsFoundWhereItIsNow) {
    PhysicsTestWorld w;
    Rig rig(w);
    w.Frames(1);
    ASSERT_TRUE(HitsDown({0, 0, 0}, 1 << c_Ground));
    // Parent and child both move; nothing reads the matrices in between.
    rig.root->transform()->SetPosition({20, 0, 0});
    rig.arm->transform()->SetLocalPosition({0, 0, 3});
    RaycastHit hit;
    ASSERT_TRUE(HitsDown({20, 0, 3}, 1 << c_Ground, QueryTriggerInteraction::Ignore, &hit));
    EXPECT_EQ(hit.transform, rig.plate->transform());
    EXPECT_NEAR(hit.point.y, 0.1f, 1e-3f);
    EXPECT_FALSE(HitsDown({0, 0, 0}, 1 << c_Ground));

    // Moved again, found by the steps alone (no query brings it up to date): a ball over
    // the new place lands on it, one over the old place falls through.
    rig.root->transform()->SetPosition({-20, 0, 0});
    auto* onPlate = w.Ball({-20, 1.5f, 3});
    auto* offPlate = w.Ball({20, 1.5f, 3});
    w.Steps(80);
    EXPECT_NEAR(onPlate->transform()->position().y, 0.6f, 0.05f);
    EXPECT_LT(offPlate->transform()->position().y, -2.0f);
}

TEST(SyncTracking, LayerChangesReachThePhysicsWithOrWithoutAMove) {
    struct Case {
        const char* what;
        // Runs after one frame with the plate on the Wall layer, at x = 0.
        std::function<void(PhysicsTestWorld&, Rig&)> act;
        glm::vec3 lookAt;
        int mask;
        bool found;
    };
    const std::vector<Case> cases =
        {
            {"re-layered, still",
             [](PhysicsTestWorld&, Rig& r) { r.plate->SetLayer(c_Ground); },
             {0, 0, 0},
             1 << c_Ground,
             true},
            {"re-layered away",
             [](PhysicsTestWorld&, Rig& r) { r.plate->SetLayer(c_Ghost); },
             {0, 0, 0},
             1 << c_Wall,
             false},
            // A query that cannot see the Wall layer leaves the moved plate unplaced; once on the
            // Ground layer the next ground query must place it.
            {"moved, passed over, re-layered",
             [](PhysicsTestWorld&, Rig& r) {
        r.root->transform()->SetPosition({10, 0, 0});
        EXPECT_FALSE(HitsDown({10, 0, 0}, 1 << c_Ground));
        r.plate->SetLayer(c_Ground);
             },
             {10, 0, 0},
             1 << c_Ground,
             true},
            {"re-layered, then moved",
             [](PhysicsTestWorld&, Rig& r) {
        r.plate->SetLayer(c_Ground);
        EXPECT_FALSE(HitsDown({0, 0, 0}, 1 << c_Wall));
        r.arm->transform()->SetLocalPosition({0, 0, -6});
             },
             {0, 0, -6},
             1 << c_Ground,
             true},
                            };
    for (const Case& k : cases) {
        PhysicsTestWorld w;
        Rig rig(w, c_Wall);
        w.Frames(1);
        ASSERT_TRUE(HitsDown({0, 0, 0}, 1 << c_Wall)) << k.what;
        k.act(w, rig);
        EXPECT_EQ(HitsDown(k.lookAt, k.mask), k.found) << k.what;
    }

    // Still scenery re-layered between steps: the pairs follow the new layer.
    PhysicsTestWorld w;
    Physics::IgnoreLayerCollision(c_Ghost, 0);
    auto* ground = w.Ground();
    auto* ball = w.Ball({0, 1, 0});
    w.Steps(60);
    ASSERT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    ground->SetLayer(c_Ghost);
    w.Steps(40);
    EXPECT_LT(ball->transform()->position().y, -1.0f);
}

TEST(SyncTracking, TriggersPassedOverByAQueryAreFoundByTheNextThatSeesThem) {
    PhysicsTestWorld w;
    w.Ground();
    auto* carrier = w.Ball({0, 10, 0});
    carrier->GetComponent<Rigidbody>()->SetUseGravity(false);
    BoxCollider* riding = Trigger(w, {0, 10, 0}, carrier->transform()); // moves with the body
    BoxCollider* loose = Trigger(w, {5, 1, 0});
    w.Frames(1);
    const int all = Physics::c_AllLayers & ~(1 << c_Ground);
    // Both move; a ground query (no triggers) places neither.
    carrier->GetComponent<Rigidbody>()->Teleport({0, 20, 8}, glm::quat(1, 0, 0, 0));
    loose->transform()->SetPosition({5, 1, -8});
    ASSERT_TRUE(HitsDown({0, 0, 0}, 1 << c_Ground));
    RaycastHit hit;
    ASSERT_TRUE(HitsDown({5, -2, -8}, all, QueryTriggerInteraction::Collide, &hit));
    EXPECT_EQ(hit.collider, loose);
    ASSERT_TRUE(HitsDown({0, 17, 8}, all, QueryTriggerInteraction::Collide, &hit));
    EXPECT_EQ(hit.collider, riding);
    EXPECT_FALSE(HitsDown({5, -2, 0}, all, QueryTriggerInteraction::Collide));
    EXPECT_EQ(Physics::OverlapSphere({5, 1, -8}, 0.5f, all, QueryTriggerInteraction::Collide).size(), 1u);

    // The body moved by the steps carries its trigger: found below its old place.
    carrier->GetComponent<Rigidbody>()->SetVelocity({0, -5, 0});
    w.Steps(50);
    ASSERT_TRUE(HitsDown({0, 15, 8}, all, QueryTriggerInteraction::Collide, &hit));
    EXPECT_EQ(hit.collider, riding);
    EXPECT_NEAR(hit.point.y, riding->transform()->position().y + 1.0f, 0.05f);
}

TEST(SyncTracking, CollidersAddedOrRemovedMidFrameAreSeenAtOnce) {
    PhysicsTestWorld w;
    w.Ground();
    BoxCollider* held = Trigger(w, {0, 1, 0});
    w.Frames(1);
    const int mask = Physics::c_AllLayers & ~(1 << c_Ground);
    const auto collide = QueryTriggerInteraction::Collide;

    // Added between two queries of one frame, then moved before the next.
    auto* wall = w.Crate({6, 1, 0}, {1, 1, 1}, false);
    wall->SetLayer(c_Wall);
    EXPECT_TRUE(HitsDown({6, 0, 0}, 1 << c_Wall));
    wall->transform()->SetPosition({6, 1, 6});
    EXPECT_TRUE(HitsDown({6, 0, 6}, 1 << c_Wall));
    EXPECT_FALSE(HitsDown({6, 0, 0}, 1 << c_Wall));

    // A trigger moved and passed over by a query, then switched off: gone from every query
    // and from the steps, found again where it is once switched back on.
    held->transform()->SetPosition({0, 1, -6});
    ASSERT_TRUE(HitsDown({6, 0, 6}, 1 << c_Wall));
    held->gameObject()->SetActive(false);
    EXPECT_FALSE(HitsDown({0, 0, -6}, mask, collide));
    w.Steps(2);
    held->transform()->SetPosition({0, 1, -9});
    held->gameObject()->SetActive(true);
    EXPECT_TRUE(HitsDown({0, 0, -9}, mask, collide));
    EXPECT_FALSE(HitsDown({0, 0, -6}, mask, collide));

    // Removed while passed over (its watch still queued), then the world steps on.
    held->transform()->SetPosition({0, 1, 9});
    ASSERT_TRUE(HitsDown({6, 0, 6}, 1 << c_Wall));
    w.world.Destroy(held->gameObject());
    w.Frames(1);
    w.Steps(2);
    EXPECT_FALSE(HitsDown({0, 0, 9}, mask, collide));
    EXPECT_TRUE(HitsDown({6, 0, 6}, 1 << c_Wall));
}
