#include "game/cars/CarCollider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(CarCollider)

void CarCollider::Start() {
    m_car = gameObject()->GetComponentInParent<Car>();
    for (Engine::Collider* c : gameObject()->GetComponents<Engine::Collider>())
        if (!c->isTrigger()) m_collider = c;
    m_carLayer = Engine::Layers::NameToLayer("CarCollider");
    m_wallLayer = Engine::Layers::NameToLayer("Wall");
    m_bossLayer = Engine::Layers::NameToLayer("Boss");
    m_contactLayers = 0;
    for (int layer : {m_carLayer, m_wallLayer, m_bossLayer})
        if (layer >= 0 && layer < 32) m_contactLayers |= 1u << layer;
}

glm::vec3 CarCollider::MovingVelocity() const {
    // The sphere carries the car on the ground, the box in the air: the faster one moves it.
    glm::vec3 v = m_car ? m_car->GetVelocity() : glm::vec3(0.0f);
    if (auto* rb = gameObject()->GetComponent<Engine::Rigidbody>())
        if (glm::dot(rb->velocity(), rb->velocity()) > glm::dot(v, v)) v = rb->velocity();
    return v;
}

void CarCollider::Resolve(const Engine::Collision& c, bool begin) {
    if (!m_car || !m_collider) Start();
    if (!m_car || !m_collider || !c.collider) return;
    if (begin) m_wallSkip = 0;
    if (c.GetContacts(m_contacts) == 0) return;
    Engine::Collider* other = c.collider;
    const int layer = other->gameObject()->layer();
    if (layer != m_carLayer && layer != m_wallLayer && layer != m_bossLayer) return;
    glm::vec3 dir;
    float distance = 0.0f;
    if (!Engine::Physics::ComputePenetration(m_collider, other, dir, distance)) return;
    dir.y = 0.0f;
    if (glm::length(dir) <= 0.1f) return; // purely vertical overlaps are not hits
    const glm::vec3 contact = m_contacts[0].point;
    if (layer == m_carLayer) {
        Car* otherCar = other->gameObject()->GetComponentInParent<Car>();
        if (!otherCar || otherCar == m_car) return;
        // A car that stands still with nobody driving it hits nobody: it neither hurts nor is
        // credited with a car that runs into it (the hit is the runner's). Moving cars, and
        // cars driving against each other in a pile, hit each other.
        const bool idle = Idle(otherCar->GetVelocity(), otherCar->GetSpeed());
        m_car->ApplyCollision({.contactPosition = contact,
                               .direction = dir,
                               .damage = idle ? 0.0f : distance,
                               .bump = std::min(distance, c_MaxBump),
                               .newCollision = begin,
                               .attacker = idle ? nullptr : otherCar});
    } else if (layer == m_wallLayer) {
        if (!begin && m_wallSkip++ < c_WallSkip) return;
        m_car->ApplyCollision(
            {.contactPosition = contact, .direction = glm::vec3(0.0f), .damage = 1e-7f, .bump = 1e-7f});
        m_wallSkip = 0;
        // Out of the wall the way the car came in. A fast car's box can be past the middle of a
        // thin wall by the first contact, when the shortest way out is through it: then the
        // physics keeps it on its side instead.
        if (begin && glm::dot(dir, MovingVelocity()) <= 0.0f) m_car->Translate(dir * distance);
    } else if (begin) {
        if (s_onBossHit) s_onBossHit(other);
        glm::vec3 away = Engine::SafeNormalize(transform()->position() - other->transform()->position());
        m_car->ApplyCollision(
            {.contactPosition = contact, .direction = away, .damage = 0.0f, .bump = s_bossBounciness});
    }
}
