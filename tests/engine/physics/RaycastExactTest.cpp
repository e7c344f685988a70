// Rays against boxes, spheres and capsules are solved in closed form rather than by Bullet's
// iterative convex cast, and the broadphase walk stops at the nearest hit. Both must find what
// Bullet's own world ray test finds: the same collider (the same compound child), the same
// distance and normal within Bullet's own tolerance, no hit from inside a shape, the same
// layer and trigger filtering.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/physics/BulletBridge.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/ShapeRay.h"
#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

namespace {

// Bullet's closest hit, as the engine reads it: which collider, how far, which normal.
struct ReferenceHit : btCollisionWorld::RayResultCallback {
    int mask;
    bool triggers;
    btVector3 from, to;
    bool hit = false;
    RaycastHit best;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* p = static_cast<const PhysObject*>(
            static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        return p && (triggers || p->kind != PhysObject::Kind::Trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* p = static_cast<const PhysObject*>(r.m_collisionObject->getUserPointer());
        int index = p->kind == PhysObject::Kind::Body && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = p->ColliderAt(index);
        if (!(mask & (1 << c->gameObject()->layer()))) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit = true;
        best.collider = c;
        best.normal = SafeNormalize(FromBt(n));
        best.distance = (to - from).length() * r.m_hitFraction;
        best.point = FromBt(from.lerp(to, r.m_hitFraction));
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

bool BulletRay(PhysicsTestWorld& w, const glm::vec3& origin, const glm::vec3& dir, float length, int mask,
               bool triggers, RaycastHit& out) {
    PhysicsWorld* pw = PhysicsWorld::Of(&w.world);
    pw->Sync();
    ReferenceHit cb;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + glm::normalize(dir) * length);
    pw->impl().dyn->rayTest(cb.from, cb.to, cb);
    out = cb.best;
    return cb.hit;
}

GameObject* Place(PhysicsTestWorld& w, const glm::vec3& pos, const glm::vec3& eulerDeg, const glm::vec3& scale) {
    GameObject* g = w.world.CreateObject("Shape");
    g->transform()->SetPosition(pos);
    g->transform()->SetRotation(glm::quat(glm::radians(eulerDeg)));
    g->transform()->SetLocalScale(scale);
    return g;
}

struct Scene {
    const char* name;
    void (*build)(PhysicsTestWorld&);
    glm::vec3 centre; // what the rays aim around
    float reach;      // how far from the centre they aim
};

const Scene c_Scenes[] =
    {
        {"box rotated and scaled",
         [](PhysicsTestWorld& w) {
    Place(w, {1, 2, 3}, {20, 35, -10}, {2, 0.5f, 1.5f})->AddComponent<BoxCollider>()->size = {1.0f, 2.0f, 3.0f};
         },
         {1, 2, 3},
         1.6f},
        {"thin slab of a floor",
         [](PhysicsTestWorld& w) {
    Place(w, {0, -0.5f, 0}, {0, 0, 0}, {1, 1, 1})->AddComponent<BoxCollider>()->size = {40.0f, 1.0f, 40.0f};
         },
         {0, -0.5f, 0},
         10.0f},
            {"sphere scaled",
             [](PhysicsTestWorld& w) {
    Place(w, {-2, 1, 0}, {0, 0, 0}, {1.5f, 1.5f, 1.5f})->AddComponent<SphereCollider>()->radius = 0.8f;
             },
             {-2, 1, 0},
             1.3f},
    {"capsules along each axis",
     [](PhysicsTestWorld& w) {
    for (int axis = 0; axis < 3; ++axis) {
        auto* c = Place(w, {3.0f * static_cast<float>(axis), 0, 0}, {0, 30.0f * static_cast<float>(axis), 15},
                        {1, 1, 1})
                      ->AddComponent<CapsuleCollider>();
        c->direction = axis;
        c->radius = 0.4f;
        c->height = 2.0f;
    }
     },
     {1.5f, 0, 0},
     1.6f},
    {"compound body of a box, a sphere and a capsule",
     [](PhysicsTestWorld& w) {
    GameObject* body = Place(w, {0, 1, 0}, {0, 40, 10}, {1, 1, 1});
    body->AddComponent<Rigidbody>()->SetKinematic(true);
    body->AddComponent<BoxCollider>()->size = {1.6f, 1.0f, 3.0f};
    GameObject* ball = w.world.CreateObject("Ball", body->transform());
    ball->transform()->SetLocalPosition({0, 1.0f, 1.0f});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    GameObject* bar = w.world.CreateObject("Bar", body->transform());
    bar->transform()->SetLocalPosition({0, 0.9f, -1.0f});
    bar->transform()->SetLocalRotation(glm::quat(glm::radians(glm::vec3(0, 0, 90))));
    auto* cap = bar->AddComponent<CapsuleCollider>();
    cap->radius = 0.2f;
    cap->height = 1.4f;
     },
     {0, 1.3f, 0},
     2.0f},
    {"convex hulls: a wedge and an eight-sided slab, turned",
     [](PhysicsTestWorld& w) {
    auto* wedge = Place(w, {0, 0, 0}, {10, 25, 0}, {1, 1, 1})->AddComponent<MeshCollider>();
    wedge->convex = true;
    MeshCollider::BuildRamp({4, 2, 6}, wedge->vertices, wedge->triangles);
    auto* slab = Place(w, {5, 0.5f, 0}, {0, 15, 5}, {1.5f, 1, 1})->AddComponent<MeshCollider>();
    slab->convex = true;
    for (int k = 0; k < 8; ++k) {
        const float a = glm::radians(45.0f * static_cast<float>(k) + 22.5f);
        for (float y : {-0.5f, 0.5f}) slab->vertices.push_back({2.0f * std::cos(a), y, 2.0f * std::sin(a)});
    }
     },
     {2.5f, 0.5f, 0},
     3.5f},
    {"mesh ramp beside a box (the mesh left to Bullet)",
     [](PhysicsTestWorld& w) {
    auto* m = Place(w, {0, 0, 0}, {0, 25, 0}, {1, 1, 1})->AddComponent<MeshCollider>();
    MeshCollider::BuildRamp({4, 2, 6}, m->vertices, m->triangles);
    Place(w, {3, 1, 0}, {0, 0, 30}, {1, 1, 1})->AddComponent<BoxCollider>()->size = {1, 2, 1};
     },
     {1, 1, 0},
     3.0f},
    };

} // namespace

TEST(ExactRays, FindWhatBulletsRayTestFindsFromOutsideAndInside) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const Scene& s : c_Scenes) {
        SCOPED_TRACE(s.name);
        PhysicsTestWorld w;
        s.build(w);
        w.Frames(1);
        int hits = 0, misses = 0, compared = 0;
        for (int i = 0; i < 600; ++i) {
            // From well outside toward a point around the centre; every fourth ray starts
            // near the centre (often inside a shape).
            glm::vec3 target = s.centre + s.reach * glm::vec3(u(rng), u(rng), u(rng));
            glm::vec3 origin = i % 4 == 3 ? s.centre + 0.3f * s.reach * glm::vec3(u(rng), u(rng), u(rng))
                                          : s.centre + 4.0f * s.reach * SafeNormalize({u(rng), u(rng), u(rng)});
            glm::vec3 dir = i % 4 == 3 ? SafeNormalize({u(rng), u(rng), u(rng)}) : target - origin;
            if (dir == glm::vec3(0.0f)) continue;
            const float length = 10.0f * s.reach;
            RaycastHit ours, ref;
            const bool got = Physics::Raycast(origin, dir, &ours, length);
            const bool want = BulletRay(w, origin, dir, length, Physics::c_AllLayers, false, ref);
            // Bullet's cast stops once it is within a centimetre of the shape, a little short
            // of the surface, and its normal is the last axis it tried: near an edge it may
            // report a hit the exact ray passes just outside, or a tilted normal. Its point
            // must still lie on our collider's surface within that centimetre, never beyond
            // our hit.
            auto nearSurface = [&](const glm::vec3& p, Collider* c, float within) {
                for (Collider* o : Physics::OverlapSphere(p, within))
                    if (o == c) return true;
                return false;
            };
            // Its near misses of an edge are hits up to a few centimetres off the box.
            if (want) EXPECT_TRUE(nearSurface(ref.point, ref.collider, got ? 0.015f : 0.04f)) << "ray " << i;
            if (got != want) {
                if (got) EXPECT_TRUE(nearSurface(origin, ours.collider, 0.015f)) << "ray " << i << " hit only by ours";
                continue;
            }
            if (!got) {
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_GE(ours.distance, ref.distance - 1e-3f) << "ray " << i;
            if (ours.collider != ref.collider) {
                // Bullet's near miss of one shape in front of the one we hit.
                EXPECT_TRUE(nearSurface(ref.point, ref.collider, 0.04f)) << "ray " << i;
                continue;
            }
            EXPECT_LT(ours.distance - ref.distance, 0.1f) << "ray " << i;
            EXPECT_LT(glm::length(ours.point - (origin + SafeNormalize(dir) * ours.distance)), 1e-3f);
            // Where Bullet stopped short, its normal is the last axis it tried, which near an
            // edge may be far from either face's: only its converged hits are compared.
            if (ours.distance - ref.distance < 2e-3f) {
                ++compared;
                EXPECT_GT(glm::dot(ours.normal, ref.normal), 0.99f) << "ray " << i;
            }
        }
        EXPECT_GT(hits, 50); // the scene is really hit from many sides
        EXPECT_GT(misses, 20);
        EXPECT_GT(compared, 20);
    }
}

TEST(ExactRays, NoHitFromInsideOrOnTheSurfaceAsWithBullet) {
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
    };
    PhysicsTestWorld w;
    Place(w, {0, 0, 0}, {0, 30, 0}, {1, 1, 1})->AddComponent<BoxCollider>()->size = {2, 2, 2};
    w.Frames(1);
    const glm::quat rot(glm::radians(glm::vec3(0, 30, 0)));
    for (const Case& c :
         {Case{"centre, upward", {0, 0, 0}, {0, 1, 0}}, Case{"just under the top, upward", {0, 0.99f, 0}, {0, 1, 0}},
          Case{"on the top face, downward", {0, 1.0f, 0}, {0, -1, 0}},
          Case{"inside, toward a corner", rot * glm::vec3(0.5f, 0.5f, 0.5f), {1, 1, 1}}}) {
        SCOPED_TRACE(c.name);
        RaycastHit ref;
        EXPECT_FALSE(BulletRay(w, c.origin, c.dir, 5.0f, Physics::c_AllLayers, false, ref));
        EXPECT_FALSE(Physics::Raycast(c.origin, c.dir, 5.0f));
    }
    // Just above the top face, downward: a hit at once, on the top face.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1.001f, 0}, {0, -1, 0}, &hit, 5.0f));
    EXPECT_NEAR(hit.distance, 0.001f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
}

TEST(ExactRays, NearestHitThroughManyShapesAndFiltersKept) {
    // A column of boxes on alternating layers, a trigger in front: the closest-hit walk stops
    // at the nearest accepted box; RaycastAll still lists every box, nearest first.
    PhysicsTestWorld w;
    std::vector<Collider*> boxes;
    for (int k = 0; k < 10; ++k) {
        GameObject* g = Place(w, {0, -3.0f * static_cast<float>(k), 0}, {0, 0, 0}, {1, 1, 1});
        g->SetLayer(k % 2 == 0 ? 1 : 2);
        auto* b = g->AddComponent<BoxCollider>();
        b->size = {1, 1, 1};
        boxes.push_back(b);
    }
    GameObject* t = Place(w, {0, 2, 0}, {0, 0, 0}, {1, 1, 1});
    auto* trigger = t->AddComponent<BoxCollider>();
    trigger->SetTrigger(true);
    w.Frames(1);
    struct Case {
        const char* name;
        int mask;
        QueryTriggerInteraction q;
        Collider* first;
        float distance;
        size_t all;
    };
    for (const Case& c :
         {Case{"all layers", Physics::c_AllLayers, QueryTriggerInteraction::Ignore, boxes[0], 4.5f, 10},
          Case{"second layer only", 1 << 2, QueryTriggerInteraction::Ignore, boxes[1], 7.5f, 5},
          Case{"with triggers", Physics::c_AllLayers, QueryTriggerInteraction::Collide, trigger, 2.5f, 11},
          Case{"no layer", 1 << 3, QueryTriggerInteraction::Collide, nullptr, 0.0f, 0}}) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got = Physics::Raycast({0, 5, 0}, {0, -1, 0}, &hit, 100.0f, c.mask, c.q);
        ASSERT_EQ(got, c.first != nullptr);
        if (got) {
            EXPECT_EQ(hit.collider, c.first);
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        }
        auto all = Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 100.0f, c.mask, c.q);
        EXPECT_EQ(all.size(), c.all);
        for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].distance, all[i].distance);
    }
}

TEST(ExactRays, ShapeTestsInTheirOwnFrame) {
    // Closed-form cases with known answers, including the ones an iterative cast gets only
    // roughly: a slanted hit on a box face, a capsule's cap and side.
    struct Case {
        const char* name;
        int shape; // 0 box, 1 sphere, 2 capsule along y
        btVector3 from, to;
        bool hit;
        btScalar fraction;
        btVector3 normal;
    };
    const btVector3 half(1, 2, 3);
    for (const Case& c : {
             Case{"box, straight at +x", 0, {5, 0, 0}, {-5, 0, 0}, true, 0.4f, {1, 0, 0}},
             Case{"box, slanted onto +y", 0, {0, 4, -2}, {1, 0, 0}, true, 0.5f, {0, 1, 0}},
             Case{"box, past an edge", 0, {1.01f, 5, 0}, {1.01f, -5, 0}, false, 0, {0, 0, 0}},
             Case{"box, too short", 0, {5, 0, 0}, {1.5f, 0, 0}, false, 0, {0, 0, 0}},
             Case{"sphere, off-centre", 1, {0.6f, 5, 0}, {0.6f, -5, 0}, true, 0.42f, {0.6f, 0.8f, 0}},
             Case{"sphere, away", 1, {0, 5, 0}, {0, 9, 0}, false, 0, {0, 0, 0}},
             Case{"capsule, onto the top cap", 2, {0, 5, 0}, {0, -5, 0}, true, 0.25f, {0, 1, 0}},
             Case{"capsule, onto the side", 2, {5, 0.5f, 0}, {-5, 0.5f, 0}, true, 0.45f, {1, 0, 0}},
             Case{"capsule, beside it", 2, {5, 0, 0.6f}, {-5, 0, 0.6f}, false, 0, {0, 0, 0}},
         }) {
        SCOPED_TRACE(c.name);
        ShapeRayHit h;
        bool got = c.shape == 0   ? RayBox(half, c.from, c.to, h)
                   : c.shape == 1 ? RaySphere(1.0f, c.from, c.to, h)
                                  : RayCapsule(1, 0.5f, 2.0f, c.from, c.to, h);
        ASSERT_EQ(got, c.hit);
        if (!got) continue;
        EXPECT_NEAR(h.fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(h.normal.distance(c.normal), 0.0f, 1e-5f);
    }
}

TEST(ExactRays, FindObjectsThatMovedOrTurnedTriggerOrSolid) {
    // The queries keep their own trees of solids and triggers: a collider that moves far, or
    // turns from trigger to solid and back, must be found where and as it is now.
    PhysicsTestWorld w;
    GameObject* crate = w.Crate({0, 0, 0});
    crate->GetComponent<Rigidbody>()->SetKinematic(true);
    GameObject* wall = Place(w, {0, 0, 10}, {0, 0, 0}, {1, 1, 1});
    auto* wallBox = wall->AddComponent<BoxCollider>();
    wallBox->SetTrigger(true);
    w.Frames(1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, &hit, 20.0f)); // a trigger, ignored
    wallBox->SetTrigger(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, &hit, 20.0f));
    EXPECT_EQ(hit.collider, wallBox);
    wallBox->SetTrigger(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, &hit, 20.0f));
    ASSERT_TRUE(
        Physics::Raycast({0, 0, 5}, {0, 0, 1}, &hit, 20.0f, Physics::c_AllLayers, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, wallBox);
    // The crate moves away step by step, then jumps: rays find it at each place, not where it was.
    for (int i = 1; i <= 12; ++i) {
        const glm::vec3 at = i < 12 ? glm::vec3(0.7f * static_cast<float>(i), 0, 0) : glm::vec3(-40, 3, 0);
        crate->transform()->SetPosition(at);
        w.Steps(1);
        SCOPED_TRACE(i);
        ASSERT_TRUE(Physics::Raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, &hit, 10.0f));
        EXPECT_EQ(hit.collider, crate->GetComponent<BoxCollider>());
        EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
        EXPECT_FALSE(Physics::Raycast(glm::vec3(0, 5, 0), {0, -1, 0}, 10.0f));
    }
}
