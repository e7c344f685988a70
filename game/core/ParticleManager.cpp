/*
 * Turns an effect id into a new instance of its template. Awake loads the valid ids and sets
 * m_ready, without which both CreateParticle overloads return null; Lookup then needs the id both
 * in that list and in m_particlesList. Spawn instantiates the template and, on request, attaches a
 * ParticleAutoDestroy, which checks the effect every frame and destroys it once nothing is alive.
 */
#include "game/core/ParticleManager.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace Veko::FX::Particles {

REGISTER_COMPONENT(ParticleManager)
REGISTER_COMPONENT(ParticleAutoDestroy)

const Engine::FieldTable& ParticleManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("fallbackLifetime", &ParticleManager::m_fallbackLifetime),
    };
    return table;
}

void ParticleManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    for (const Engine::Fields& item : f.Array("particlesList")) {
        ParticleData d;
        item.Get("Id", d.Id);
        item.Get("template", d.m_template);
        if (d.m_template.empty()) item.Fail("template", "a particle entry needs a template");
        item.CheckAllRead();
        m_particlesList.push_back(d);
    }
}

void ParticleManager::Awake() {
    // An instance that fails to register keeps m_ready false and so creates nothing.
    if (!RegisterSingleton()) return;
    if (!m_ids.LoadFromResources("ParticleIds")) {
        Engine::Log::Info("ParticleIds file not found in Resources");
        return;
    }
    m_ready = true;
}

const ParticleData* ParticleManager::Lookup(const std::string& id) const {
    if (!m_ids.Exists(id)) {
        Engine::Log::Warning(id + " is not registered in ParticleIds file");
        return nullptr;
    }
    // The first entry wins when an id appears twice; a valid id with no entry gives null without a
    // warning.
    for (const ParticleData& d : m_particlesList)
        if (d.Id == id) return &d;
    return nullptr;
}

Engine::GameObject* ParticleManager::Spawn(const ParticleData& data, Engine::Transform* parent, bool selfDestruct) {
    Engine::GameObject* fx = Engine::Templates::Instantiate(data.m_template, parent);
    if (selfDestruct) {
        auto* d = fx->AddComponent<ParticleAutoDestroy>();
        // Without this copy the component would keep its own 3 second default, whatever the
        // manager's fields say.
        d->m_fallbackLifetime = m_fallbackLifetime;
    }
    return fx;
}

Engine::GameObject* ParticleManager::CreateParticle(const std::string& id, const glm::vec3& position,
                                                    bool selfDestruct) {
    if (!m_ready) return nullptr;
    const ParticleData* data = Lookup(id);
    if (!data) return nullptr;
    Engine::GameObject* fx = Spawn(*data, transform(), selfDestruct);
    fx->transform()->SetPosition(position);
    fx->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    return fx;
}

Engine::GameObject* ParticleManager::CreateParticle(const std::string& id, Engine::Transform* parent,
                                                    const glm::vec3& localPosition, bool selfDestruct) {
    if (!m_ready) return nullptr;
    const ParticleData* data = Lookup(id);
    if (!data) return nullptr;
    // With a null parent the manager's node is used, so localPosition is then relative to the
    // manager.
    Engine::GameObject* fx = Spawn(*data, parent ? parent : transform(), selfDestruct);
    fx->transform()->SetLocalPosition(localPosition);
    fx->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    fx->transform()->SetLocalScale(glm::vec3(1.0f));
    return fx;
}

void ParticleAutoDestroy::Start() {
    // Decided once, so an effect that gains its first system later still ends by age.
    m_hasSystems = !gameObject()->GetComponentsInChildren<Engine::ParticleSystem>(true).empty();
}

void ParticleAutoDestroy::Update() {
    m_age += Engine::Time::deltaTime;
    bool alive = false;
    if (m_hasSystems) {
        // A playing loop counts as alive whatever IsAlive reports, so a looping effect stays until
        // its system stops.
        for (auto* ps : gameObject()->GetComponentsInChildren<Engine::ParticleSystem>(true))
            if (ps->IsAlive(false) || (ps->loop && ps->isPlaying())) alive = true;
    } else {
        // With a lifetime of 3, an age of 2.9 keeps the object and 3.0 destroys it.
        alive = m_age < m_fallbackLifetime;
    }
    if (!alive) Destroy(gameObject());
}

} // namespace Veko::FX::Particles
