#pragma once
// Particles drawn in the UI (coins flying to a counter, sparkles on a reward): emitted from
// the element's centre in its local space, moving under a gravity, shrinking and fading.
// Runs on real time unless told otherwise. Other code may read and rewrite the live particles
// (GetParticles / SetParticles), e.g. to pull them towards a target.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace Engine {

struct UIParticle {
    glm::vec2 position{0.0f}; // local, canvas units
    glm::vec2 velocity{0.0f}; // canvas units per second
    float remainingLifetime = 0.0f;
    float startLifetime = 1.0f;
    float startSize = 20.0f;
    float rotation = 0.0f; // degrees
    float angularVelocity = 0.0f;
};

class UIParticleSystem : public ComponentT<UIParticleSystem, Graphic> {
public:
    static constexpr const char* c_TypeName = "UIParticleSystem";
    static constexpr size_t c_MaxParticles = 1000;

    float m_duration = 1.0f;
    bool m_loop = false;
    bool m_playOnAwake = false;
    float m_rate = 0.0f; // per second while playing
    int m_burst = 20;    // at play start
    glm::vec2 m_lifetime{0.8f, 1.4f};
    glm::vec2 m_speed{300.0f, 700.0f};
    float m_angle = 90.0f;   // emission direction, degrees (90 = up)
    float m_spread = 360.0f; // degrees around the direction
    glm::vec2 m_gravity{0.0f, -900.0f};
    glm::vec2 m_size{30.0f, 50.0f};
    float m_endSizeFactor = 0.3f;
    glm::vec4 m_endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float m_drag = 0.0f; // velocity lost per second (fraction)
    bool m_unscaledTime = true;
    float m_scale = 1.0f; // scale of the effect's space (read by followers)

    void SetSprite(const std::string& name) { m_sprite = SpriteLibrary::Get(name); }
    void Play();
    void Stop();
    void Clear() { m_particles.clear(); }
    void Emit(int count);
    bool isPlaying() const { return m_playing; }
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    size_t particleCount() const { return m_particles.size(); }
    // Copies the live particles into buf (up to its size); returns how many.
    size_t GetParticles(std::vector<UIParticle>& buf) const;
    void SetParticles(const std::vector<UIParticle>& buf, size_t count);

    void Awake() override;
    void Update() override;
    void PopulateMesh(std::vector<UIMesh>& out) override;
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

private:
    std::vector<UIParticle> m_particles;
    SpritePtr m_sprite;
    bool m_playing = false;
    float m_playTime = 0.0f;
    float m_emitAccumulator = 0.0f;
};

} // namespace Engine
