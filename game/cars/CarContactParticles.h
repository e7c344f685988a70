#pragma once
// The sparks of a hit: a pooled effect painted with the struck car's colour, a few particles
// for a graze and a shower for a real hit; it goes back to the pool once its particles die.
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Event.h"
#include "game/core/Poolable.h"

namespace Engine {
class ParticleSystem;
}

class CarContactParticles : public Engine::ComponentT<CarContactParticles, Poolable> {
public:
    static constexpr const char* c_TypeName = "CarContactParticles";
    static constexpr int c_SmallCount = 5, c_BigCount = 20;
    static constexpr float c_BigFrom = 0.1f; // push strength of a real hit

    bool m_takeColor = true;

    static const Engine::FieldTable& FieldList();
    // colour: the car's paint; position: world contact point; force: the hit's push.
    void Init(const glm::vec4& colour, const glm::vec3& position, float force);
    void PoolRelease() override;
    void Update() override;
    // How many particles the last Init emitted.
    int LastCount() const { return m_lastCount; }

private:
    Engine::ParticleSystem* System();
    Engine::Handle<Engine::ParticleSystem> m_system;
    int m_lastCount = 0;
    bool m_live = false;
};
