#pragma once
// A bonus crate (pooled): it pops up at its spawn point, bobs and spins, and gives a bonus of
// its family to the first living car on the ground that drives through it. Its template
// carries the family, the bonus's duration and the race positions at which the player's
// car may get it; the crate's look (shape, colours, icon) is the template's.
#include <string>

#include "engine/core/Handle.h"
#include "game/core/MinMax.h"
#include "game/core/Poolable.h"
#include "game/progression/UnlockData.h"

class BonusManager;
class BonusSpawn;
class Car;

class Bonus : public Engine::ComponentT<Bonus, Poolable> {
public:
    static constexpr const char* c_TypeName = "Bonus";

    // Editor values.
    std::string Name;           // shown when the bonus is unlocked
    std::string m_takeParticle; // effect played where the crate is taken; empty: none
    float m_duration = 10.0f;   // seconds the effect lasts
    BonusFamily m_family = BonusFamily::None;
    MinMaxInt m_racePositionRange{1, 20}; // both ends included
    float m_turnSpeed = 80.0f;            // degrees per second
    float m_oscAmplitude = 0.8f;
    float m_oscFreq = 2.0f; // radians per second

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override;

    void Init(BonusSpawn* spawn, BonusManager* manager);
    // Shows the crate without its halo (the reward screen).
    void EnterPreviewMode();
    void PoolInit() override;
    void PoolRelease() override;
    virtual void Take();

    BonusFamily Family() const { return m_family; }
    const MinMaxInt& RacePositionRange() const { return m_racePositionRange; }
    bool Taken() const { return m_taken; }
    BonusSpawn* Spawn() const { return m_spawn.Get(); }
    // Whether a car may take this crate now: alive and on the ground.
    static bool CanTake(const Car& car);

private:
    void FindParts();
    Engine::Transform* m_halo = nullptr;
    Engine::Transform* m_crate = nullptr;
    glm::vec3 m_crateStartPosition{0.0f};
    bool m_partsFound = false;
    bool m_taken = false;
    Engine::Handle<BonusSpawn> m_spawn;
    Engine::Handle<BonusManager> m_manager;
};
