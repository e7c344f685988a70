#pragma once
// What the boss throws at the cars, all from the pool: aimed bullets and rings of them
// (BossBullet), lobbed bombs with a mark where they land (BossBomb), the landing shockwave
// (BossShockwave), and its fists (BossPunch). A car in the air is hurt but not pushed.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/core/Poolable.h"

namespace Engine {
class Collider;
}
class Car;
class CarContext;

// Shared rules: which collider is whose.
struct BossHits {
    static bool IsBoss(Engine::Collider* c);
    // The car of a car's hit volume or shield bubble; nullptr for anything else.
    static Car* CarHitBy(Engine::Collider* c);
    // The push of a hit: its knock-back on the ground, none in the air.
    static float Bump(const Car& car, float knockback);
    // The cars' hit volumes and shield bubbles inside an object's sphere collider now.
    static std::vector<Engine::Collider*> Touching(Engine::Component& self);
};

// What the boss throws moves by its transform, not by a physics body, so it looks for what
// it touches itself every frame (Sweep) as well as through trigger contacts; each collider
// counts once per throw.
class BossTouch {
public:
    void Forget() { m_touched.clear(); }
    // True the first time this collider is seen since Forget.
    bool First(Engine::Collider* c);

private:
    std::vector<Engine::Collider*> m_touched;
};

class BossProjectile : public Poolable {
public:
    void SetContext(CarContext* ctx) { m_ctx = ctx; }
    // Back to the pool, once however many things end it.
    void Release();
    bool Released() const { return m_released; }

protected:
    // Reports every newly touched collider to OnTriggerEnter.
    void Sweep();
    CarContext* m_ctx = nullptr;
    bool m_released = true;
    BossTouch m_touch;
};

class BossBullet : public Engine::ComponentT<BossBullet, BossProjectile> {
public:
    static constexpr const char* c_TypeName = "BossBullet";
    // Bullets fly at this height over the player's car (its roof: our cars stand about 1.3 high).
    static constexpr float c_AimHeight = 1.0f;
    float m_timeAlive = 2.0f;
    float m_speed = 1.0f;
    float m_damage = 0.1f;
    float m_knockback = 0.1f;

    static const Engine::FieldTable& FieldList();
    void PoolInit() override;
    void Init(const glm::vec3& direction, float speed, float damage, float knockback);
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void HitCar(Car& car);
    // The bullet's height after a frame: towards the player's height, never above launch.
    static float SinkHeight(float y, float launchY, float playerY, float age, float timeAlive, float speed);
    const glm::vec3& Direction() const { return m_direction; }

private:
    glm::vec3 m_direction{0.0f};
    float m_t = 0.0f;
    float m_initialY = 0.0f;
};

class BossBomb : public Engine::ComponentT<BossBomb, BossProjectile> {
public:
    static constexpr const char* c_TypeName = "BossBomb";
    static constexpr float c_JumpPower = 20.0f;
    static constexpr float c_ShakeRange2 = 300.0f; // squared distance under which it shakes
    static constexpr float c_MaxShake = 1.5f;
    float m_damage = 0.1f;
    float m_knockback = 0.1f;
    float m_rotationSpeed = -100.0f; // degrees per second

    static const Engine::FieldTable& FieldList();
    void PoolInit() override;
    void PoolRelease() override;
    void Init(const glm::vec3& targetPos, float speed, float damage, float knockback);
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void HitCar(Car& car);
    void Explode();
    // The camera shake of an explosion at that squared distance from the player (0: none).
    static float ShakeAmplitude(float distance2);

private:
    Engine::Transform* m_projector = nullptr;
};

class BossShockwave : public Engine::ComponentT<BossShockwave, BossProjectile> {
public:
    static constexpr const char* c_TypeName = "BossShockwave";
    float m_timeAlive = 1.0f;
    float m_damage = 100.0f; // the push it gives
    float m_endScale = 14.0f;

    static const Engine::FieldTable& FieldList();
    void PoolInit() override;
    void Init(float damage);
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void HitCar(Car& car);

private:
    float m_t = 0.0f;
};

class BossPunch : public Engine::ComponentT<BossPunch> {
public:
    static constexpr const char* c_TypeName = "BossPunch";
    float m_damage = 20.0f;
    float m_knockback = 20.0f;
    bool Enabled = false; // use SetEnabled
    CarContext* m_ctx = nullptr;

    void Init(float damage, float knockback) {
        m_damage = damage;
        m_knockback = knockback;
    }
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void HitCar(Car& car);
    // Opens or closes the fist's hits (a car is hit once per punch).
    void SetEnabled(bool enabled);

private:
    BossTouch m_touch;
};
