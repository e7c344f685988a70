#pragma once
// A ball of the football arena: cars kick it on contact, it remembers who touched it last,
// and a goal trigger it enters raises OnGoalScored. After a goal (or at kick-off) it is put
// back at its start and grows in from a small size.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace Engine {
class Collider;
class Rigidbody;
} // namespace Engine
class Car;

class FootballBall : public Engine::ComponentT<FootballBall> {
public:
    static constexpr const char* c_TypeName = "FootballBall";

    float m_ejectionForceCoef = 50.0f; // impulse per unit of overlap at a car's touch
    static constexpr float c_LaunchScale = 0.15f;
    static constexpr float c_GrowSeconds = 0.15f;

    // ball, the car that touched it last (nullptr when none did), the goal's trigger.
    Engine::Event<FootballBall*, Car*, Engine::Collider*> OnGoalScored;

    static const Engine::FieldTable& FieldList();
    void Init();
    void LaunchBall();
    Car* LastContact() const { return m_lastContact.Get(); }
    const glm::vec3& StartPosition() const { return m_startPosition; }

    void OnTriggerEnter(Engine::Collider* other) override;
    void OnCollisionEnter(const Engine::Collision& c) override;
    void OnCollisionStay(const Engine::Collision& c) override;

private:
    void Kick(const Engine::Collision& c);
    Engine::Routine Grow();
    Engine::Rigidbody* m_rb = nullptr;
    float m_scale = 1.0f;
    glm::vec3 m_startPosition{0.0f};
    Engine::Handle<Car> m_lastContact;
    Engine::RoutineId m_grow;
};
