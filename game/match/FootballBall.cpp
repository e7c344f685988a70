#include "game/match/FootballBall.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(FootballBall)

const Engine::FieldTable& FootballBall::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("ejectionForceCoef", &FootballBall::m_ejectionForceCoef),
    };
    return table;
}

void FootballBall::Init() {
    m_startPosition = transform()->position();
    // The x scale stands for all three axes, so the ball is expected to be scaled evenly. It has
    // to be read before a launch shrinks the ball, or the small size would become the full one.
    m_scale = transform()->localScale().x;
    m_rb = gameObject()->GetComponent<Engine::Rigidbody>();
}

namespace {
// Runs from 0 to 1 but overshoots on the way: t = 0.5 gives about 1.09, so the ball swells a
// little past its full size before it settles.
float EaseOutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1.0f;
    const float u = t - 1.0f;
    return 1.0f + c3 * u * u * u + c1 * u * u;
}
} // namespace

void FootballBall::LaunchBall() {
    if (m_rb) {
        // Held kinematic while it is stopped and moved. Clearing both velocities keeps the speed
        // of the scoring shot out of the next kick-off.
        m_rb->SetKinematic(true);
        m_rb->SetVelocity(glm::vec3(0.0f));
        m_rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    transform()->SetPosition(m_startPosition);
    transform()->SetLocalScale(glm::vec3(c_LaunchScale));
    // A growth still running from an earlier launch would fight the new one over the scale.
    StopRoutine(m_grow);
    m_grow = StartRoutine(Grow());
    // Live at once, while it grows.
    if (m_rb) m_rb->SetKinematic(false);
}

Engine::Routine FootballBall::Grow() {
    for (float t = 0.0f; t < c_GrowSeconds; t += Engine::Time::deltaTime) {
        const float s = c_LaunchScale +
                        (m_scale - c_LaunchScale) * EaseOutBack(std::clamp(t / c_GrowSeconds, 0.0f, 1.0f));
        transform()->SetLocalScale(glm::vec3(s));
        co_await Engine::NextFrame();
    }
    transform()->SetLocalScale(glm::vec3(m_scale));
}

void FootballBall::OnTriggerEnter(Engine::Collider* other) {
    if (!other || other->gameObject()->name().rfind("GoalTrigger", 0) != 0) return;
    Engine::Log::Info("GOAL");
    // The car is nullptr when no car has touched the ball, so subscribers have to allow for that.
    OnGoalScored.Invoke(this, m_lastContact.Get(), other);
}

// Entering and staying both kick, so a car that remains in the ball keeps pushing it.
void FootballBall::OnCollisionEnter(const Engine::Collision& c) { Kick(c); }
void FootballBall::OnCollisionStay(const Engine::Collision& c) { Kick(c); }

void FootballBall::Kick(const Engine::Collision& c) {
    if (c.contacts.empty() || !c.collider) return;
    Engine::GameObject* other = c.collider->gameObject();
    // A car meets the ball with its box body (its trigger box only overlaps it, which is no
    // collision): either is the car's touch.
    static const int trigger = Engine::Layers::NameToLayer("CarTrigger");
    static const int body = Engine::Layers::NameToLayer("CarCollider");
    if (other->layer() != trigger && other->layer() != body) return;
    Car* car = other->GetComponentInParent<Car>();
    if (!car) return;
    m_lastContact.Reset(car);
    const Engine::ContactPoint& p = c.contacts.front();
    // The kick grows with how deep the car is in the ball: the overlap, not the (negative)
    // separation, so a touching car pushes the ball away rather than pulling it in.
    const float depth = std::max(0.0f, -p.separation);
    // Along the ground: a car's body is lower than the ball's middle, so the contact's normal
    // points mostly up and would send the ball into the sky instead of along the pitch.
    glm::vec3 along(p.normal.x, 0.0f, p.normal.z);
    if (glm::length(along) < 0.3f) along = transform()->position() - car->GetPosition();
    along.y = 0.0f;
    along = Engine::SafeNormalize(along);
    if (m_rb) m_rb->AddForce(along * depth * m_ejectionForceCoef, Engine::ForceMode::Impulse);
    if (car->IsPlayer()) car->Context().Haptic(CarHaptic::Light);
    car->Context().Sound("foot-kick", std::clamp(depth * 0.5f, 0.0f, 1.0f), 1.0f);
}
