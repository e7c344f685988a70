// The edge sensors' ground memo: a sensor that remembers the box its last ray hit must answer
// exactly as the rays do, along the box's edges, and as soon as that box moves or goes away.
#include "tests/game/cars/CarTestWorld.h"

#include "game/cars/CarContext.h"

using namespace Engine;

namespace {
// A road slab turned and tilted, scaled by its object: what a race track is made of.
BoxCollider* Slab(World& world, const glm::vec3& at, float yaw, float pitch) {
    auto* g = world.CreateObject("Slab");
    g->SetLayer(Layers::NameToLayer("Ground"));
    g->transform()->SetPosition(at);
    g->transform()->SetRotation(AngleAxis(yaw, {0, 1, 0}) * AngleAxis(pitch, {1, 0, 0}));
    g->transform()->SetLocalScale({2.0f, 1.0f, 1.5f});
    auto* box = g->AddComponent<BoxCollider>();
    box->size = {4.0f, 0.5f, 6.0f};
    box->SetCenter({0.5f, 0.0f, 0.0f});
    return box;
}
} // namespace

TEST_F(CarTestWorld, GroundMemoAnswersAsTheRaysAcrossTheEdges) {
    struct Case {
        const char* name;
        float yaw, pitch;
        glm::vec3 dir; // the sensor's path, through the slab and out over the void
    };
    const Case cases[] = {
        {"flat, across", 0.0f, 0.0f, {1, 0, 0}},
        {"turned, along", 35.0f, 0.0f, {0.3f, 0, 1}},
        {"turned and tilted, diagonal", -50.0f, 12.0f, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        BoxCollider* slab = Slab(*m_world, {0, 0, 0}, c.yaw, c.pitch);
        Step(1);
        GroundMemo memo;
        memo.groundMask = Layers::Mask({"Ground"});
        int over = 0, off = 0;
        const glm::vec3 d = glm::normalize(c.dir);
        for (float s = -14.0f; s <= 14.0f; s += 0.05f) {
            const glm::vec3 p = d * s + glm::vec3(0, 1, 0);
            const bool rays = Car::HasGroundBelow(p);
            EXPECT_EQ(Car::HasGroundBelow(p, &memo), rays) << c.name << " at " << s;
            (rays ? over : off)++;
        }
        EXPECT_GT(over, 20) << c.name;
        EXPECT_GT(off, 20) << c.name;

        // The remembered slab moves away, then goes: the memo follows at once.
        const glm::vec3 p(0, 1, 0);
        ASSERT_TRUE(Car::HasGroundBelow(p, &memo)) << c.name;
        ASSERT_TRUE(memo.boxes[0]) << c.name;
        slab->transform()->SetPosition({0, 0, 60});
        EXPECT_FALSE(Car::HasGroundBelow(p, &memo)) << c.name;
        slab->transform()->SetPosition({0, 0, 0});
        EXPECT_TRUE(Car::HasGroundBelow(p, &memo)) << c.name;
        slab->SetEnabled(false);
        EXPECT_FALSE(Car::HasGroundBelow(p, &memo)) << c.name;
        slab->SetEnabled(true);
        EXPECT_TRUE(Car::HasGroundBelow(p, &memo)) << c.name;
        slab->gameObject()->SetLayer(Layers::NameToLayer("Wall"));
        EXPECT_FALSE(Car::HasGroundBelow(p, &memo)) << c.name;
        m_world->DestroyImmediate(slab->gameObject());
        EXPECT_FALSE(memo.boxes[0]) << c.name;
        EXPECT_FALSE(Car::HasGroundBelow(p, &memo)) << c.name;
    }
}

TEST_F(CarTestWorld, GroundMemoAnswersAsTheRaysOverJoinsAndGaps) {
    // Two road pieces that overlap, then a gap of void and a third: a sensor swept back and
    // forth passes from one remembered box to the other and over the void between.
    Slab(*m_world, {-4, 0, 0}, 0.0f, 0.0f);
    Slab(*m_world, {3, 0.1f, 0}, 10.0f, 3.0f);
    Slab(*m_world, {20, 0, 0}, 0.0f, 0.0f);
    Step(1);
    GroundMemo memo;
    memo.groundMask = Layers::Mask({"Ground"});
    int off = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (float s = -16.0f; s <= 32.0f; s += 0.1f) {
            const glm::vec3 p((pass % 2 ? 16.0f - s : s), 1.0f, 0.3f * std::sin(s));
            const bool rays = Car::HasGroundBelow(p);
            EXPECT_EQ(Car::HasGroundBelow(p, &memo), rays) << "pass " << pass << " at " << p.x;
            off += rays ? 0 : 1;
        }
    EXPECT_GT(off, 40);
}
