// How a Transform tells the rest of the engine it moved: world matrices kept fresh though a
// move stops at transforms already stale, versions that move on for a subtree, and watches
// that reach a watched transform through stale ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {

// The world matrix rebuilt from local values alone, with no cache.
glm::mat4 Expected(const Transform* t) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                      glm::scale(glm::mat4(1.0f), t->localScale());
    return t->parent() ? Expected(t->parent()) * local : local;
}

// The world rotation as a walk up the parents multiplies it, with no cache.
glm::quat ExpectedRotation(const Transform* t) {
    glm::quat q = t->localRotation();
    for (const Transform* p = t->parent(); p; p = p->parent()) q = p->localRotation() * q;
    return q;
}

// The kept rotation and axes are the walk's values bit for bit (the matches depend on it).
bool SameRotationAndAxes(const Transform* t) {
    const glm::quat q = ExpectedRotation(t);
    const glm::quat r = t->rotation();
    const glm::vec3 f = q * glm::vec3(0, 0, 1), u = q * glm::vec3(0, 1, 0), x = q * glm::vec3(1, 0, 0);
    const glm::vec3 tf = t->forward(), tu = t->up(), tx = t->right();
    // NOLINTBEGIN(bugprone-suspicious-memory-comparison): bit for bit on purpose (floats, no padding)
    return std::memcmp(&q, &r, sizeof q) == 0 && std::memcmp(&f, &tf, sizeof f) == 0 &&
           std::memcmp(&u, &tu, sizeof u) == 0 && std::memcmp(&x, &tx, sizeof x) == 0;
    // NOLINTEND(bugprone-suspicious-memory-comparison)
}

bool Near(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > 1e-3f) return false;
    return true;
}

struct Chain {
    World world;
    std::vector<Transform*> t; // t[0] the root, each the child of the one before
    explicit Chain(int depth) {
        for (int i = 0; i < depth; ++i)
            t.push_back(world.CreateObject("N" + std::to_string(i), i ? t.back() : nullptr)->transform());
    }
};

} // namespace

// Random moves, re-parentings and reads over a small forest: every matrix read matches one
// rebuilt from scratch, and every rotation and axis the walk up the parents, whichever
// transforms were stale when their ancestors moved.
TEST(TransformChange, WorldMatricesStayRightThroughStaleSubtrees) {
    World world;
    std::vector<Transform*> all;
    for (int i = 0; i < 12; ++i) {
        Transform* parent = i == 0 || i % 4 == 0 ? nullptr : all[static_cast<size_t>(i - 1)];
        all.push_back(world.CreateObject("T" + std::to_string(i), parent)->transform());
    }
    std::mt19937 rng(7);
    auto pick = [&] { return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)]; };
    auto value = [&] { return std::uniform_real_distribution<float>(-3.0f, 3.0f)(rng); };
    for (int step = 0; step < 4000; ++step) {
        Transform* t = pick();
        switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
        case 0: t->SetLocalPosition({value(), value(), value()}); break;
        case 1: t->SetLocalEulerAngles({value() * 30, value() * 30, value() * 30}); break;
        case 2:
            t->SetPositionAndRotation({value(), value(), value()}, EulerToQuat({value() * 30, value() * 30, 0}));
            break;
        case 3: t->SetLocalScale({1.0f + value() * 0.1f, 1.0f, 1.0f}); break;
        case 4: t->SetParent(std::uniform_int_distribution<int>(0, 3)(rng) ? pick() : nullptr, step % 2 == 0); break;
        case 5: t->SetLocalPosition(t->localPosition()); break; // changes nothing
        default: {
            Transform* r = pick();
            ASSERT_TRUE(Near(r->localToWorldMatrix(), Expected(r))) << "step " << step << " " << r->Path();
            ASSERT_TRUE(SameRotationAndAxes(r)) << "step " << step << " " << r->Path();
        }
        }
    }
    for (Transform* t : all) {
        EXPECT_TRUE(Near(t->localToWorldMatrix(), Expected(t))) << t->Path();
        EXPECT_TRUE(SameRotationAndAxes(t)) << t->Path();
    }
}

TEST(TransformChange, VersionsMoveOnForTheMovedSubtreeOnly) {
    Chain c(4);
    World& world = c.world;
    Transform* other = world.CreateObject("Other")->transform();
    auto versions = [&] {
        std::vector<unsigned> v;
        for (Transform* t : c.t) v.push_back(t->version());
        v.push_back(other->version());
        return v;
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<bool> moved; // t[0..3], other
    };
    const std::vector<Case> cases =
        {
            {"root moves",
             [&] {
        c.t[0]->SetLocalPosition({1, 0, 0});
             },
             {true, true, true, true, false}},
            {"middle turns",
             [&] {
        c.t[2]->SetLocalEulerAngles({0, 40, 0});
             },
             {false, false, true, true, false}},
                            {"same value again",
                             [&] {
        c.t[2]->SetLocalEulerAngles({0, 40, 0});
                             },
                             {false, false, false, false, false}},
        {"same world place", [&] { c.t[0]->SetPosition(c.t[0]->position()); }, {false, false, false, false, false}},
        {"leaf scales",
         [&] {
        c.t[3]->SetLocalScale({2, 2, 2});
         },
         {false, false, false, true, false}},
        {"both at once",
         [&] {
        c.t[1]->SetPositionAndRotation({0, 3, 0}, AngleAxis(10, {1, 0, 0}));
         },
         {false, true, true, true, false}},
        {"middle re-parented", [&] { c.t[2]->SetParent(other); }, {false, false, true, true, false}},
        {"new parent moves",
         [&] {
        other->SetLocalPosition({0, 0, 9});
         },
         {false, false, true, true, true}},
        {"old parent moves",
         [&] {
        c.t[1]->SetLocalPosition({5, 5, 5});
         },
         {false, true, false, false, false}},
        {"back to the root", [&] { c.t[2]->SetParent(nullptr, false); }, {false, false, true, true, false}},
        };
    std::vector<std::vector<unsigned>> seen{versions()};
    for (const Case& k : cases) {
        std::vector<unsigned> before = versions();
        k.act();
        std::vector<unsigned> after = versions();
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i] != before[i], k.moved[i]) << k.what << ", transform " << i;
            // A version once left is never met again: a consumer holding an old one notices.
            if (after[i] != before[i])
                for (const auto& s : seen) EXPECT_NE(after[i], s[i]) << k.what << ", transform " << i;
        }
        seen.push_back(after);
    }
}

TEST(TransformChange, WatchesHearOfMovesThroughStaleTransformsOnce) {
    Chain c(5);
    std::vector<TransformWatch*> queue;
    TransformWatch leaf, middle;
    leaf.queue = middle.queue = &queue;
    c.t[4]->AddWatch(&leaf);
    c.t[2]->AddWatch(&middle);
    auto drain = [&] {
        std::vector<TransformWatch*> got = queue;
        for (TransformWatch* w : queue) w->queued = false;
        queue.clear();
        return got;
    };
    // Nothing reads the matrices, so every transform below the root stays stale: the moves
    // must still reach both watches, each once however often it moves before a drain.
    c.t[0]->SetLocalPosition({1, 0, 0});
    c.t[0]->SetLocalPosition({2, 0, 0});
    c.t[3]->SetLocalPosition({0, 1, 0});
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&middle, &leaf}));
    c.t[1]->SetLocalPosition({0, 0, 1});
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&middle, &leaf}));
    c.t[3]->SetLocalRotation(AngleAxis(30, {0, 1, 0}));
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&leaf}));
    // A watched transform set to what it holds is still told (its mirror has always been
    // placed again then); a layer change tells only the object's own watches.
    c.t[2]->SetLocalPosition(c.t[2]->localPosition());
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&middle, &leaf}));
    c.t[4]->gameObject()->SetLayer(3);
    c.t[4]->gameObject()->SetLayer(3);
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&leaf}));

    // A watched subtree carried elsewhere: its new ancestors reach it, the old ones no more.
    World& world = c.world;
    Transform* other = world.CreateObject("Other")->transform();
    c.t[3]->SetParent(other);
    drain();
    c.t[1]->SetLocalPosition({7, 0, 0});
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&middle}));
    other->SetLocalPosition({0, 7, 0});
    EXPECT_EQ(drain(), (std::vector<TransformWatch*>{&leaf}));

    // A removed watch leaves its queue and hears nothing more; a transform with no watch
    // below it skips what changes nothing (no version bump).
    c.t[4]->SetLocalPosition({0, 0, 3});
    Transform::RemoveWatch(&leaf);
    EXPECT_TRUE(queue.empty());
    other->SetLocalPosition({1, 1, 1});
    EXPECT_TRUE(drain().empty());
    const unsigned v = c.t[4]->version();
    c.t[4]->SetLocalPosition(c.t[4]->localPosition());
    EXPECT_EQ(c.t[4]->version(), v);
    Transform::RemoveWatch(&middle);
}

TEST(TransformChange, AWatchOutlivingItsTransformIsLeftHarmless) {
    std::vector<TransformWatch*> queue;
    TransformWatch w;
    w.queue = &queue;
    {
        World world;
        Transform* t = world.CreateObject("A")->transform();
        t->AddWatch(&w);
        t->SetLocalPosition({1, 2, 3});
        ASSERT_EQ(queue.size(), 1u);
    }
    EXPECT_EQ(w.transform, nullptr);
    Transform::RemoveWatch(&w); // no transform to unhook from; still leaves the queue
    EXPECT_TRUE(queue.empty());
}
