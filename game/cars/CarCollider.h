#pragma once
// Contact resolution on a car's box body: when it touches another car, a wall or the boss,
// works out the separation direction and depth and turns the contact into a hit on its own car.
#include <cmath>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

class Car;

class CarCollider : public Engine::ComponentT<CarCollider> {
public:
    static constexpr const char* c_TypeName = "CarCollider";
    // Wall hits while a contact persists: one in four physics steps.
    static constexpr int c_WallSkip = 3;
    // Largest push of a car contact. Two driving cars' box bodies are both kinematic, so they
    // overlap until the spheres part them and the penetration can reach metres; as a push that
    // would fling cars across the arena. The damage keeps the full depth.
    static constexpr float c_MaxBump = 0.6f;
    // Whether a car moving at velocity with that throttle (its speed factor) stands idle:
    // slower than c_IdleSpeed (metres a second) with the throttle off.
    static constexpr float c_IdleSpeed = 3.0f;
    static bool Idle(const glm::vec3& velocity, float throttle) {
        return velocity.x * velocity.x + velocity.z * velocity.z < c_IdleSpeed * c_IdleSpeed &&
               std::fabs(throttle) < 0.1f;
    }

    void Start() override;
    void OnCollisionEnter(const Engine::Collision& c) override { Resolve(c, true); }
    void OnCollisionStay(const Engine::Collision& c) override { Resolve(c, false); }
    // Only other cars, walls and the boss make hits; the floor under the box is nobody's business
    // (and a driving car's kinematic box over a static floor is then not tested at all).
    uint32_t ContactLayers() const override { return m_contactLayers; }

    // Boss contact begins: the boss loses health (set by the boss fight; none before it).
    static inline void (*s_onBossHit)(Engine::Collider* boss) = nullptr;
    static inline float s_bossBounciness = 1.0f;

private:
    glm::vec3 MovingVelocity() const;
    void Resolve(const Engine::Collision& c, bool begin);
    Car* m_car = nullptr;
    Engine::Collider* m_collider = nullptr;
    std::vector<Engine::ContactPoint> m_contacts;
    int m_carLayer = -1, m_wallLayer = -1, m_bossLayer = -1;
    int m_wallSkip = 0;
    uint32_t m_contactLayers = ~0u; // every layer until Start knows the three
};
