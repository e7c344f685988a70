#pragma once
// One-shot particle effects by identifier (explosions, smoke, hits). Not pooled: each call
// makes a new instance, which can destroy itself when it has finished playing.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"

namespace Veko::FX::Particles {

struct ParticleData {
    std::string Id;
    std::string m_template; // template name in content/templates
};

class ParticleManager : public Engine::ComponentT<ParticleManager, Veko::Core::SingletonMB<ParticleManager>> {
public:
    static constexpr const char* c_TypeName = "ParticleManager";

    std::vector<ParticleData> m_particlesList;
    // An effect with no particle system of its own is removed after this many seconds.
    float m_fallbackLifetime = 3.0f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;

    // A new effect at a world position under the manager's node, identity rotation.
    Engine::GameObject* CreateParticle(const std::string& id, const glm::vec3& position, bool selfDestruct);
    // A new effect under parent at localPosition, unit scale, identity rotation.
    Engine::GameObject* CreateParticle(const std::string& id, Engine::Transform* parent, const glm::vec3& localPosition,
                                       bool selfDestruct);
    bool IsUsable() const { return m_ready; }

private:
    const ParticleData* Lookup(const std::string& id) const;
    Engine::GameObject* Spawn(const ParticleData& data, Engine::Transform* parent, bool selfDestruct);
    Veko::Core::ParticleIds m_ids;
    bool m_ready = false;
};

// Destroys its object when every particle system under it has finished.
class ParticleAutoDestroy : public Engine::ComponentT<ParticleAutoDestroy> {
public:
    static constexpr const char* c_TypeName = "ParticleAutoDestroy";
    float m_fallbackLifetime = 3.0f;
    void Start() override;
    void Update() override;

private:
    float m_age = 0.0f;
    bool m_hasSystems = false;
};

} // namespace Veko::FX::Particles

using Veko::FX::Particles::ParticleManager;
