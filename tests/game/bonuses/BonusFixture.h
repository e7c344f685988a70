/*
 * Lets bonus tests run crates, pickups and weapons without the game's match flow. PoolCarContext
 * answers what cars and bonuses ask of a match, and BonusFixture builds the ground, pool, manager
 * and arena node around it. A test makes its points with Point, then calls Prepare, then the
 * manager's InitSpawns, and moves time on with Seconds or Steps. Cars from Spawn share the one
 * context, so a test can set the player or race position there.
 */
#pragma once
// Real cars on a flat ground with a real pool of crates and weapons and a bonus manager, in a
// fake match that hands out pooled objects like the game's director does.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/bonuses/Bonus.h"
#include "game/bonuses/BonusEffects.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/BonusSpawn.h"
#include "game/bonuses/Weapons.h"
#include "game/cars/CarDamages.h"
#include "game/core/Pool.h"
#include "tests/game/cars/CarTestWorld.h"

struct PoolCarContext : FakeCarContext {
    Car* player = nullptr;
    int racePosition = 1;
    std::vector<std::string> sounds;
    Engine::Transform* Pooled(const std::string& id) override {
        // Gives null when there is no pool or it hands nothing out, so callers must check.
        Poolable* p = Pool::Instance() ? Pool::Instance()->GetObject(id) : nullptr;
        return p ? p->transform() : nullptr;
    }
    // An object without a Poolable is left as it is.
    void ReturnPooled(Engine::Transform* t) override {
        if (auto* p = t->gameObject()->GetComponent<Poolable>()) Pool::Instance()->PoolObject(p);
    }
    Car* PlayerCar() const override { return player; }
    int RacePosition(const Car&) const override { return racePosition; }
    // Records ids instead of playing them, so no audio device is needed.
    void SoundAt(const std::string& id, const glm::vec3&, float) override { sounds.push_back(id); }
};

class BonusFixture : public CarTestWorld {
public:
    void SetUp() override {
        CarTestWorld::SetUp();
        FlatGround();
        auto* poolObj = m_world->CreateObject("Pool");
        m_pool = poolObj->AddComponent<Pool>();
        // Templates must be registered before Prepare, because SetBonusses drops ids that have no
        // crate template.
        for (const std::string& id : BonusManager::EffectIds()) m_pool->RegisterTemplate("bonuses/" + id, 2);
        for (const char* w : {"hammer", "gun_bullet", "landmine", "damage_zone", "wrecking_ball"})
            m_pool->RegisterTemplate(std::string("weapons/") + w, 2);
        m_manager = m_world->CreateObject("BonusManager")->AddComponent<BonusManager>();
        m_arena = m_world->CreateObject("Arena");
    }
    BonusSpawn* Point(const glm::vec3& at, const std::string& state = "game") {
        auto* o = m_world->CreateObject("Spawn", m_arena->transform());
        o->transform()->SetPosition(at);
        auto* s = o->AddComponent<BonusSpawn>();
        s->m_state = state;
        return s;
    }
    // Prepares the manager for a match over the points made so far, with this list.
    void Prepare(const std::vector<std::string>& list, float first, float interval, const std::string& boss = "") {
        BonusSchedule s;
        s.firstSpawn = first;
        // Equal bounds take the chance out of the interval, so tests can predict spawn times.
        s.spawnInterval = MinMaxFloat(interval, interval);
        s.firstBossBonus = boss;
        m_manager->Init(s, m_arena->transform(), &m_ctx);
        m_manager->SetBonusses(list);
    }
    Car* Spawn(const glm::vec3& at, const glm::vec3& look = {0, 0, 100}) {
        Car* c = MakeCar(at, look);
        c->SetContext(&m_ctx);
        // A match car's damage intake (a mid-range strength), so hits wear points down.
        c->gameObject()->GetComponent<CarDamages>()->SetMultiplier(0.015f);
        return c;
    }
    void Teleport(Car* car, const glm::vec3& at) {
        // The 0.8 lift lets callers pass a point on the ground; the car also loses its old
        // rotation.
        car->SphereBody()->Teleport(at + glm::vec3(0, 0.8f, 0), glm::quat(1, 0, 0, 0));
    }
    // Rounds to whole 0.02 s steps, since plain truncation could lose one when the division lands
    // just under a whole number.
    void Seconds(float s) { Step(static_cast<int>(std::lround(s / 0.02f))); }
    void Steps(int n) { Step(n); }
    static bool Has(Car* c, const std::string& id) { return c->ActiveBonus() == id; }
    static float Taken(Car* c) { return c->gameObject()->GetComponent<CarDamages>()->DamageTaken(); }

    PoolCarContext m_ctx;
    Pool* m_pool = nullptr;
    BonusManager* m_manager = nullptr;
    Engine::GameObject* m_arena = nullptr;
};
