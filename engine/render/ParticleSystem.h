#pragma once
// A particle effect: emits for a duration (or loops), plays its child effects with it, and
// reports when every particle has died. The simulation runs in headless runs too (effects
// finish and destroy themselves the same way); only drawing needs a GPU. A run that draws
// nothing (the simulator) keeps only each particle's age and life: the same particles are
// born and die at the same frames, nothing else of them is worked out.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"
#include "engine/core/Event.h"

namespace Engine {

class DynamicGeometry;

class ParticleSystem : public ComponentT<ParticleSystem>, public Drawn<ParticleSystem> {
public:
    static constexpr const char* c_TypeName = "ParticleSystem";
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }

    void Deserialize(const Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Start() override;
    void Update() override;

    // Emission settings (editor values).
    float duration = 1.0f; // seconds of emission per play
    bool loop = false;
    bool playOnAwake = true;
    float rate = 20.0f;    // particles per second while emitting
    int burst = 0;         // particles emitted at once when play starts
    float lifetime = 1.0f; // seconds each particle lives
    float speed = 3.0f;    // initial speed, units per second
    float spread = 180.0f; // cone half-angle around the local up axis, degrees
    float size = 0.3f;
    float endSize = 0.0f;
    glm::vec4 color{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float gravity = 0.0f; // multiplier of -9.81 on Y
    bool worldSpace = true;
    int maxParticles = 500;
    // Drawing: soft round sprites unless a texture is named ("builtin/star", a content
    // texture); additive for fire and sparks.
    std::string texture;
    bool additive = false;
    float rotationSpeed = 0.0f; // degrees per second a sprite turns

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float life;
    };

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true); // stops emitting; live particles finish
    void Clear();
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_emitting; }
    // Playing and/or particles still alive (children included).
    bool IsAlive(bool withChildren = true) const;
    const std::vector<Particle>& particles() const { return m_particles; }
    // Camera-facing sprites for the live particles (world space).
    void AppendTo(DynamicGeometry& out) const;

    // Raised once when a play has ended and every particle died.
    Event<> OnFinished;

    // Emits count particles now (a burst on demand).
    void Emit(int count);

    // Off in a run that draws nothing: particles keep no place or speed (see the top).
    static void SetShown(bool shown) { s_shown = shown; }
    static bool Shown() { return s_shown; }

private:
    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_emitting = false;
    float m_time = 0.0f;
    float m_emitAccumulator = 0.0f;
    static inline bool s_shown = true;
};

} // namespace Engine
