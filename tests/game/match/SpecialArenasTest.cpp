// The special arenas' rules: the goal blast by distance, the tile fall sequence and its
// schedule, and low gravity that is stored and put back without ever compounding.
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/match/FootArena.h"
#include "game/match/HexaArena.h"
#include "game/match/HexaTile.h"
#include "game/match/MoonArena.h"

using Engine::Json;

namespace {
class SpecialArenasTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Engine::Physics::LoadSettings();
        gravity = Engine::Physics::gravity();
    }
    void TearDown() override {
        Engine::Physics::SetGravity(gravity);
        WorldFixture::TearDown();
    }
    Engine::GameObject* Build(const std::string& text) {
        Json node;
        std::string err;
        EXPECT_TRUE(Json::Parse(text, node, &err)) << err;
        return Engine::Templates::Instantiate(node, "test", nullptr);
    }
    Engine::GameObject* Tile(const std::string& name = "Tile") {
        return Build(R"({"name":")" + name + R"(","layer":"Ground","components":[
            {"type":"MeshRenderer","mesh":{"shape":"hex_prism","radius":2,"height":1},"color":"#00ff00"},
            {"type":"BoxCollider","size":[3,1,3]},{"type":"HexaTile"}]})");
    }
    glm::vec3 gravity{0.0f};
};
} // namespace

TEST_F(SpecialArenasTest, TheGoalBlastFallsOffWithTheSquareOfTheDistance) {
    Engine::GameObject* go = Build(R"({"name":"A","components":[{"type":"FootArena","effectZoneRadius":20,
        "damage":15,"push":15}]})");
    auto* arena = go->GetComponent<FootArena>();
    ASSERT_NE(arena, nullptr);
    const glm::vec3 centre(5, 0, 5);
    struct Case {
        glm::vec3 at;
        bool owner, inRange;
        float damage, push;
    };
    const Case cases[] = {
        {{5, 0, 5}, false, true, 15.0f, 15.0f},    // the centre: in full
        {{15, 3, 5}, false, true, 11.25f, 11.25f}, // half the radius (height ignored): 75 %
        {{25, 0, 5}, false, true, 0.0f, 0.0f},     // exactly at the rim: nothing
        {{25.1f, 0, 5}, false, false, 0.0f, 0.0f}, // outside
        {{15, 0, 5}, true, true, 0.0f, 11.25f},    // the scorer's own car: pushed, not hurt
    };
    for (const Case& c : cases) {
        FootArena::GoalHit hit = arena->HitAt(c.at, centre, c.owner);
        EXPECT_EQ(hit.inRange, c.inRange) << c.at.x;
        EXPECT_NEAR(hit.damage, c.damage, 1e-4f) << c.at.x;
        EXPECT_NEAR(hit.push, c.push, 1e-4f) << c.at.x;
    }
    // Outward and up a little; straight up at the centre.
    FootArena::GoalHit side = arena->HitAt({15, 0, 5}, centre, false);
    EXPECT_GT(side.direction.x, 0.5f);
    EXPECT_GT(side.direction.y, 0.0f);
    EXPECT_NEAR(arena->HitAt(centre, centre, false).direction.y, 1.0f, 1e-5f);
}

TEST_F(SpecialArenasTest, ATileIsWarnedDropsAndComesBackOnTime) {
    Engine::GameObject* go = Tile();
    auto* tile = go->GetComponent<HexaTile>();
    auto* collider = go->GetComponent<Engine::Collider>();
    auto* renderer = go->GetComponent<Engine::MeshRenderer>();
    Frames(1);
    tile->Fall(5.0f, glm::vec4(1, 0, 0, 1), 5.0f);
    EXPECT_FALSE(tile->CanFall());
    Seconds(2.5f);
    EXPECT_NEAR(renderer->EffectiveColor(0).r, 0.5f, 0.05f); // half way to red
    EXPECT_TRUE(collider->enabled());
    Seconds(3.0f); // 5.5 s: red, still solid while it holds
    EXPECT_NEAR(renderer->EffectiveColor(0).r, 1.0f, 1e-3f);
    EXPECT_TRUE(collider->enabled());
    Seconds(0.35f); // 5.85 s: shrunk away, cars fall through
    EXPECT_FALSE(collider->enabled());
    EXPECT_NEAR(go->transform()->localScale().x, 0.0f, 1e-3f);
    Seconds(4.9f); // 10.75 s: still away
    EXPECT_FALSE(collider->enabled());
    Seconds(0.5f); // 11.25 s: back, green, solid, and may fall again
    EXPECT_TRUE(collider->enabled());
    EXPECT_TRUE(tile->CanFall());
    EXPECT_NEAR(renderer->EffectiveColor(0).g, 1.0f, 1e-3f);
    EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-3f);
}

TEST_F(SpecialArenasTest, TheArenaPicksTilesOnItsScheduleAndStopsWhenAllAreGone) {
    Engine::GameObject* go = Build(R"({"name":"H","components":[{"type":"HexaArena","firstRemoveInterval":10,
        "removeInterval":5,"fallTime":1,"respawnTime":0}],"children":[
        {"name":"T0","layer":"Ground","components":[{"type":"MeshRenderer"},{"type":"BoxCollider"},{"type":"HexaTile"}]},
        {"name":"T1","layer":"Ground","components":[{"type":"MeshRenderer"},{"type":"BoxCollider"},{"type":"HexaTile"}]}]})");
    auto* arena = go->GetComponent<HexaArena>();
    Frames(1);
    ASSERT_EQ(arena->Tiles().size(), 2u);
    arena->StartGame();
    auto fallen = [&] {
        int n = 0;
        for (auto& t : arena->Tiles()) n += t.Get()->IsFallen() ? 1 : 0;
        return n;
    };
    Seconds(9.9f);
    EXPECT_EQ(fallen(), 0);
    Seconds(0.2f);
    EXPECT_EQ(fallen(), 1);
    Seconds(5.0f);
    EXPECT_EQ(fallen(), 2);
    Seconds(10.0f); // without respawn every tile stays gone; further picks do nothing
    EXPECT_EQ(fallen(), 2);
    for (auto& t : arena->Tiles()) EXPECT_TRUE(t.Get()->IsGone());
}

TEST_F(SpecialArenasTest, LowGravityIsStoredAndRestoredAndNeverCompounded) {
    const glm::vec3 normal = Engine::Physics::gravity();
    auto moon = [&] {
        return Build(R"({"name":"M","components":[{"type":"MoonArena","gravityFactor":0.5}]})")
            ->GetComponent<MoonArena>();
    };
    MoonArena* first = moon();
    first->StartGame();
    EXPECT_NEAR(Engine::Physics::gravity().y, normal.y * 0.5f, 1e-4f);
    first->StartGame(); // a second start of the same match
    EXPECT_NEAR(Engine::Physics::gravity().y, normal.y * 0.5f, 1e-4f);
    first->StopGame(); // the level is torn down for a retry
    EXPECT_NEAR(Engine::Physics::gravity().y, normal.y, 1e-4f);
    MoonArena* retry = moon();
    retry->StartGame();
    EXPECT_NEAR(Engine::Physics::gravity().y, normal.y * 0.5f, 1e-4f);
    // Torn down without its StopGame (the scene rebuilt under it): put back all the same.
    Engine::Component::Destroy(retry->gameObject());
    Frames(1);
    EXPECT_NEAR(Engine::Physics::gravity().y, normal.y, 1e-4f);
    // A level torn down before its match started leaves the gravity alone.
    MoonArena* idle = moon();
    Engine::Physics::SetGravity({0, -3, 0});
    idle->StopGame();
    EXPECT_NEAR(Engine::Physics::gravity().y, -3.0f, 1e-4f);
}
