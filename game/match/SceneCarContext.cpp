#include "game/match/SceneCarContext.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/core/ParticleManager.h"
#include "game/core/Pool.h"
#include "game/core/SaveManager.h"
#include "game/core/TimeManager.h"
#include "game/progression/ProgressionManager.h"

float SceneCarContext::DamageRamp() const {
    ProgressionManager* pm = ProgressionManager::Instance();
    return pm ? pm->GetRankDamageMultiplier() : 1.0f;
}

int SceneCarContext::PlayerRank() const {
    SaveManager* s = SaveManager::Instance();
    return s ? s->GetLevel() : 1;
}

const GeneralSettings* SceneCarContext::Settings() const {
    ProgressionManager* pm = ProgressionManager::Instance();
    return pm ? &pm->Settings() : nullptr;
}

void SceneCarContext::SlowMo(float duration, float timeScale) {
    if (TimeManager* tm = TimeManager::Instance()) tm->SlowMo(duration, timeScale);
}

Engine::GameObject* SceneCarContext::Particle(const std::string& id, const glm::vec3& at) {
    ParticleManager* pm = ParticleManager::Instance();
    return pm ? pm->CreateParticle(id, at, true) : nullptr;
}

Engine::Transform* SceneCarContext::Pooled(const std::string& id) {
    Pool* pool = Pool::Instance();
    if (!pool || !pool->IsRegistered(id)) return nullptr;
    Poolable* p = pool->GetObject(id);
    return p ? p->transform() : nullptr;
}

void SceneCarContext::ReturnPooled(Engine::Transform* object) {
    if (!object) return;
    Pool* pool = Pool::Instance();
    Poolable* p = object->gameObject()->GetComponent<Poolable>();
    if (pool && p)
        pool->PoolObject(p);
    else
        CarContext::ReturnPooled(object);
}
