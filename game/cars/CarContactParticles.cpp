/*
 * Shows one hit as a burst of particles and hands the object back when they are gone. Init places,
 * tints and fires the effect and raises m_live; Update polls while that flag is up and returns the
 * object to the pool; PoolRelease silences it.
 */
#include "game/cars/CarContactParticles.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/Pool.h"

REGISTER_COMPONENT(CarContactParticles)

const Engine::FieldTable& CarContactParticles::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("takeColor", &CarContactParticles::m_takeColor),
    };
    return table;
}

Engine::ParticleSystem* CarContactParticles::System() {
    if (!m_system) m_system.Reset(gameObject()->GetComponentInChildren<Engine::ParticleSystem>(true));
    return m_system.Get();
}

void CarContactParticles::Init(const glm::vec4& colour, const glm::vec3& position, float force) {
    transform()->SetPosition(position);
    Engine::ParticleSystem* ps = System();
    if (!ps) return;
    // Only the RGB comes from the paint; the effect keeps its own alpha.
    if (m_takeColor) ps->color = glm::vec4(glm::vec3(colour), ps->color.a);
    // A force of exactly 0.1 already counts as big: 0.09 emits 5 particles, 0.1 emits 20.
    m_lastCount = force < c_BigFrom ? c_SmallCount : c_BigCount;
    ps->Play(false);
    ps->Emit(m_lastCount);
    m_live = true;
}

void CarContactParticles::Update() {
    Engine::ParticleSystem* ps = m_system.Get();
    if (!m_live || !ps || ps->IsAlive()) return;
    // The sparks have died: back to the pool, ready for the next hit.
    m_live = false;
    // m_live is already down here, so a later Update cannot pool the same object twice.
    if (Pool* pool = Pool::Instance()) pool->PoolObject(this);
}

void CarContactParticles::PoolRelease() {
    m_live = false;
    if (Engine::ParticleSystem* ps = System()) {
        ps->Stop();
        ps->Clear();
    }
}
