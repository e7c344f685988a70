#pragma once
// What the bonus effects put into the arena to hurt other cars: the hammer, gun bullets,
// landmines, the wrecking ball and the fire patches, plus the scorch mark an exploded car
// leaves. Every hit on a car goes through Car::ApplyCollision and credits the weapon's owner.
// The boss takes its own damage through WeaponHits::s_onBossHit, which the boss fight sets.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/core/MinMax.h"
#include "game/core/Poolable.h"

namespace Engine {
class Collider;
class LineRenderer;
class Rigidbody;
class SpringJoint;
class TrailRenderer;
class Transform;
} // namespace Engine
class Car;
class CarContext;

// Shared rules of weapon hits.
struct WeaponHits {
    // The car a collider belongs to (the Car above it), or nullptr.
    static Car* CarOf(Engine::Collider* c);
    static bool IsCarCollider(Engine::Collider* c);
    static bool IsBoss(Engine::Collider* c);
    // Hits a car for a weapon: notes the weapon for the kill count, then ApplyCollision.
    static void Hit(Car& victim, const char* weapon, const glm::vec3& contact, const glm::vec3& direction, float damage,
                    float bump, bool newCollision, Car* owner);
    // The boss was hit by a weapon: damage to its health and whether it flinches. Set by the
    // boss fight; none before it.
    static inline std::function<void(Engine::Collider* boss, float damage, bool flinch)> s_onBossHit;
    static void HitBoss(Engine::Collider* boss, float damage, bool flinch) {
        if (s_onBossHit) s_onBossHit(boss, damage, flinch);
    }
};

// Base of the pooled weapons: remembers the match it was taken for, to go back to its pool.
class PooledWeapon : public Poolable {
public:
    void SetContext(CarContext* context) { m_context = context; }
    // Returns the object to its pool (destroys it without one).
    void Release();

protected:
    CarContext* m_context = nullptr;
};

// A hammer on a car's roof: raised, struck down every 0.75 s while the owner is on the ground.
class Hammer : public Engine::ComponentT<Hammer, PooledWeapon> {
public:
    static constexpr const char* c_TypeName = "Hammer";
    float m_damage = 100.0f;
    float m_bump = 0.0f;
    MinMaxFloat m_moveRange{-90.0f, -25.0f}; // strike and rest angles, degrees
    float m_bossDamage = 1.0f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void PoolInit() override;
    void PoolRelease() override;
    void OnTriggerEnter(Engine::Collider* other) override;

    void StartHiting(Car* owner);
    void Stop();
    bool Striking() const { return m_striking; }
    int Strikes() const { return m_strikes; }

private:
    Engine::Routine Swing();
    Engine::Routine Turn(float from, float to, float duration, bool easeIn);
    Engine::Routine Shrink();
    void SetAngle(float degrees);
    float m_angle = 0.0f;
    Engine::Collider* m_collider = nullptr;
    Engine::Handle<Car> m_owner;
    Car* m_ownerPtr = nullptr; // compared with, never used once gone
    bool m_active = false;
    bool m_striking = false;
    int m_strikes = 0;
};

// The hammer's head, where its trigger is: hands what it touches to the hammer above it.
class HammerHead : public Engine::ComponentT<HammerHead> {
public:
    static constexpr const char* c_TypeName = "HammerHead";
    void OnTriggerEnter(Engine::Collider* other) override;
};

// A gun bullet. It moves every physics step and sweeps the way it went with a ray, so it
// cannot pass through a thin wall or a car at any speed; trigger volumes (sensors, crates,
// checkpoints) do not stop it.
class GunBullet : public Engine::ComponentT<GunBullet, PooledWeapon> {
public:
    static constexpr const char* c_TypeName = "GunBullet";
    float m_speed = 1.0f;     // units per second
    float m_timeAlive = 2.0f; // seconds
    float m_damage = 0.1f;
    float m_bossDamage = 0.1f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void PoolInit() override;
    void PoolRelease() override;
    void FixedUpdate() override;

    void Init(const glm::vec3& direction, Car* car);
    const glm::vec3& Direction() const { return m_direction; }

private:
    void HitSomething(const Engine::RaycastHit& hit);
    glm::vec3 m_direction{0.0f, 0.0f, 1.0f};
    Engine::Handle<Car> m_car;
    Car* m_carPtr = nullptr;
    float m_t = 0.0f;
    Engine::TrailRenderer* m_trail = nullptr;
    int m_mask = 0;
};

// A landmine: armed once something has left its volume (the car that dropped it drives off),
// then it blows up under the first car or boss that enters.
class Landmine : public Engine::ComponentT<Landmine, PooledWeapon> {
public:
    static constexpr const char* c_TypeName = "Landmine";
    float m_damage = 0.1f;
    float m_bossDamage = 2.0f;
    float m_ownerFactor = 0.2f; // of the damage, for the mine's own car

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void PoolInit() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    void Init(Car* car);
    bool Armed() const { return m_canTrigger; }

private:
    void Explode();
    Engine::Handle<Car> m_car;
    Car* m_carPtr = nullptr;
    bool m_canTrigger = false;
    bool m_exploded = false;
};

// A wrecking ball on a spring rope behind its car; hits the cars it runs into.
class WreckingBall : public Engine::ComponentT<WreckingBall, PooledWeapon> {
public:
    static constexpr const char* c_TypeName = "WreckingBall";
    float m_damage = 2.0f;
    float m_bossDamage = 1.0f;
    float m_distance = 5.0f;  // behind the car when attached
    float m_looseTime = 3.0f; // seconds rolling free before it shrinks away

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void PoolInit() override;
    void PoolRelease() override;
    void Update() override;
    void OnCollisionEnter(const Engine::Collision& c) override;

    void Init(Car* car);
    void DisconnectAndDestroy();
    bool Attached() const { return m_attachedNow; }

private:
    Engine::Routine Vanish();
    Engine::Handle<Car> m_car;
    Car* m_carPtr = nullptr;
    Engine::Transform* m_attach = nullptr;
    Engine::Rigidbody* m_rb = nullptr;
    Engine::SpringJoint* m_joint = nullptr;
    Engine::LineRenderer* m_line = nullptr;
    std::vector<Engine::ContactPoint> m_contacts;
    bool m_attachedNow = false;
    bool m_loose = false;
};

// A burning patch of the fire trail: every physics step a car other than its owner stands in
// it, the car takes the patch's damage, with no push.
class DamageZone : public Engine::ComponentT<DamageZone, PooledWeapon> {
public:
    static constexpr const char* c_TypeName = "DamageZone";
    void Deserialize(const Engine::Fields& f) override;
    void OnTriggerEnter(Engine::Collider* other) override { Burn(other); }
    void OnTriggerStay(Engine::Collider* other) override { Burn(other); }

    void Init(Car* owner, float duration, float damage);
    void Clear();
    float Damage() const { return m_damage; }

private:
    void Burn(Engine::Collider* other);
    Engine::Handle<Car> m_owner;
    Car* m_ownerPtr = nullptr;
    float m_damage = 1.0f;
    // Cars already burnt in this physics step: a car touches a patch with two colliders (its
    // box and its trigger) and must burn once per step.
    std::vector<Car*> m_burnt;
    double m_step = -1.0;
};

// The scorch mark of an exploded car: projects straight down at a random turn.
class ExplosionProjector : public Engine::ComponentT<ExplosionProjector, Poolable> {
public:
    static constexpr const char* c_TypeName = "ExplosionProjector";
    void PoolInit() override;
};
