/*
 * Clears a part's age and motion when PoolInit runs, then adds up its age each frame and hands it
 * to the pool once past the limit.
 */
#include "game/cars/CarWheelPart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Pool.h"

REGISTER_COMPONENT(CarWheelPart)

void CarWheelPart::PoolInit() {
    m_age = 0.0f;
    if (Engine::Rigidbody* rb = gameObject()->GetComponent<Engine::Rigidbody>()) {
        // A reused part would otherwise start with the speed of its last tumble.
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
}

void CarWheelPart::Update() {
    m_age += Engine::Time::deltaTime;
    if (m_age > c_LifeTime)
        if (Pool* pool = Pool::Instance()) pool->PoolObject(this);
}
