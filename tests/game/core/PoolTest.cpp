// The object pool and the particle effects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/core/ParticleManager.h"
#include "game/core/Pool.h"

namespace {
// Runs the pool through its life cycle: templates are registered under a kind, copies are handed
// out, returned and reused, and kinds are destroyed. Counter stands in for a real pooled component
// and counts the hooks the pool calls. The particle test checks effects made by id, which may
// destroy themselves. The last test writes small templates to a temporary content root and expects
// the scene check to refuse them, so it must clear the template cache whenever those files change.
class Counter : public Engine::ComponentT<Counter, Poolable> {
public:
    static constexpr const char* c_TypeName = "TestPoolCounter";
    int inits = 0, releases = 0;
    void PoolInit() override { ++inits; }
    void PoolRelease() override { ++releases; }
};
REGISTER_COMPONENT(Counter)

class PoolTest : public TestSupport::WorldFixture {
protected:
    Pool* MakePool() {
        auto* pool = m_world->CreateObject("Pool")->AddComponent<Pool>();
        return pool;
    }
    Poolable* MakeTemplate(const std::string& id) {
        auto* go = m_world->CreateObject("Spark");
        // Switched off before the component is added, so the template is never live itself; copies
        // are switched on when handed out.
        go->SetActive(false);
        auto* c = go->AddComponent<Counter>();
        // The kind under which the pool files this template and its copies.
        c->m_poolId = id;
        return c;
    }
};
} // namespace

TEST_F(PoolTest, TakesTheLongestIdleInstanceAndGrowsOnDemand) {
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("car_part"), 2);
    EXPECT_EQ(pool->IdleCount("car_part"), 2);
    Poolable* a = pool->GetObject("car_part");
    Poolable* b = pool->GetObject("car_part");
    ASSERT_NE(a, nullptr);
    // Copies take the template's name plus a running index, which shows here that they are handed
    // out in the order they were made.
    EXPECT_EQ(a->gameObject()->name(), "Spark 0");
    EXPECT_EQ(b->gameObject()->name(), "Spark 1");
    EXPECT_TRUE(a->gameObject()->activeInHierarchy());
    // The cast holds because the copy carries the same Counter component as its template.
    EXPECT_EQ(static_cast<Counter*>(a)->inits, 1);
    EXPECT_EQ(pool->GetObject("car_part", true), nullptr); // nothing idle, no new copy
    // Without the second argument the pool grows past the 2 copies it was registered with.
    Poolable* c = pool->GetObject("car_part");
    ASSERT_NE(c, nullptr);
    pool->PoolObject(b);
    pool->PoolObject(a);
    // If the second return were queued again, the idle count would be 3 and the same object could
    // later go to two users.
    pool->PoolObject(a); // twice is harmless
    EXPECT_EQ(pool->IdleCount("car_part"), 2);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(pool->GetObject("car_part"), b); // the one returned first
}

TEST_F(PoolTest, UnknownKindsAreLoggedAndForeignObjectsDestroyed) {
    Pool* pool = MakePool();
    Engine::LogCapture log;
    EXPECT_EQ(pool->GetObject("nope"), nullptr);
    EXPECT_TRUE(log.Contains("nope type is not registered in pool"));
    Poolable* stray = MakeTemplate("unregistered");
    // A handle turns false once its object is destroyed, so the check never touches the dangling
    // raw pointer.
    Engine::Handle<Poolable> h(stray);
    pool->PoolObject(stray);
    EXPECT_FALSE(h);
    // A kind may start with no copies; the first request then makes one.
    pool->RegisterObject(MakeTemplate("hammer"), 0);
    EXPECT_EQ(pool->IdleCount("hammer"), 0);
    Poolable* made = pool->GetObject("hammer");
    ASSERT_NE(made, nullptr);
    pool->DestroyPool("hammer");
    EXPECT_FALSE(pool->IsRegistered("hammer"));
    Engine::Handle<Poolable> hm(made);
    // The pool no longer knows this kind, so the copy is destroyed like the stray above instead of
    // being kept idle.
    pool->PoolObject(made); // came back after its kind was destroyed
    EXPECT_FALSE(hm);
}

TEST_F(PoolTest, ParticleEffectsAreCreatedByListedIdAndDestroyThemselves) {
    auto* go = m_world->CreateObject("FX");
    auto* pm = go->AddComponent<ParticleManager>();
    // Maps a particle id to the template its effect is built from.
    pm->m_particlesList = {{"car_explosion", "fx/car_explosion"}};
    Frames(1);
    Engine::LogCapture log;
    EXPECT_EQ(pm->CreateParticle("not_listed", glm::vec3(0), true), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "not_listed is not registered in ParticleIds file"));
    EXPECT_EQ(pm->CreateParticle("bolts", glm::vec3(0), true), nullptr); // listed but no entry
    Engine::GameObject* fx = pm->CreateParticle("car_explosion", glm::vec3(1, 2, 3), true);
    ASSERT_NE(fx, nullptr);
    EXPECT_NEAR(fx->transform()->position().y, 2.0f, 1e-5);
    Engine::Handle<Engine::GameObject> h(fx);
    Seconds(0.5f);
    EXPECT_TRUE(h);
    Seconds(2.0f);
    EXPECT_FALSE(h) << "a finished effect destroys itself";
    Engine::GameObject* kept = pm->CreateParticle("car_explosion", glm::vec3(0), false);
    Engine::Handle<Engine::GameObject> hk(kept);
    // Longer than the 2.5 seconds after which the first effect was gone; with false as the last
    // argument, the effect stays until someone else destroys it.
    Seconds(3.0f);
    EXPECT_TRUE(hk);
}

TEST_F(PoolTest, TheStartUpCheckRefusesASceneWithoutATemplateForAKindTheGameTakes) {
    // The main scene registers every kind the game code takes (sparks, scorch marks, ...).
    std::set<std::string> kinds = Pool::ValidateScene("scenes/main");
    for (const std::string& used : Pool::DeclaredUses()) EXPECT_TRUE(kinds.count(used)) << used;
    // Guards the loop above, which would pass without checking anything if the set of declared
    // uses were empty.
    EXPECT_TRUE(Pool::DeclaredUses().count("car_part"));

    std::string root = m_dir + "/content";
    std::filesystem::create_directories(root + "/templates/scenes");
    std::filesystem::create_directories(root + "/templates/fx");
    // The real content stays a root because the cases also name templates this test does not
    // write, such as fx/car_part.
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, root});
    Engine::Templates::ClearCache();
    struct Case {
        const char* items;
        // A piece of the error text that names the cause, so a case cannot pass on a different
        // content error.
        const char* expect;
    };
    // In turn: a scene that lacks a template for a kind the game takes, a Poolable without a
    // poolId, and a poolId missing from the id list.
    for (Case c : {Case{R"([{"template":"fx/car_part"},{"template":"weapons/explosion_projector"}])", "'wall_contact'"},
                   Case{R"([{"template":"fx/nameless"}])", "poolId"},
                   Case{R"([{"template":"fx/odd"}])", "'odd_kind' is not in the PoolIds list"}}) {
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // complete before the check reads it.
        std::ofstream(root + "/templates/fx/nameless.json", std::ios::trunc)
            << R"({"name":"nameless","components":[{"type":"Poolable"}]})";
        std::ofstream(root + "/templates/fx/odd.json", std::ios::trunc)
            << R"({"name":"odd","components":[{"type":"Poolable","poolId":"odd_kind"}]})";
        std::ofstream(root + "/templates/scenes/small.json", std::ios::trunc)
            << R"({"name":"Small","children":[{"name":"Pool","components":[{"type":"Pool","pooledItems":)" << c.items
            << "}]}]}";
        // Every case rewrites small.json under the same name; a cached copy would make later cases
        // test the first scene again.
        Engine::Templates::ClearCache();
        try {
            Pool::ValidateScene("scenes/small");
            // Reached only if nothing was thrown. It records a failure and the loop goes on to the
            // next case.
            ADD_FAILURE() << c.items;
        } catch (const Engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}
