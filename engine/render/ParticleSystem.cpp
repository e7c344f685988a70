/*
 * Emits, moves, ages and draws the particles of one effect. Play starts emission; Update turns
 * rate and elapsed time into Emit calls, then ages the particles, removes the dead ones and raises
 * OnFinished once nothing is left alive in the effect or its children. AppendTo turns the
 * survivors into billboards. Emit and Update both branch on the shared s_shown: when it is off,
 * particles carry only age and life, but the random draws keep the same number and order.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/FieldTable.h"
#include "engine/render/RenderSettings.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/Image.h"

namespace Engine {

REGISTER_COMPONENT(ParticleSystem)

const Engine::FieldTable& ParticleSystem::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("duration", &ParticleSystem::duration),
        Engine::Field("loop", &ParticleSystem::loop),
        Engine::Field("playOnAwake", &ParticleSystem::playOnAwake),
        Engine::Field("rate", &ParticleSystem::rate),
        Engine::Field("burst", &ParticleSystem::burst),
        Engine::Field("lifetime", &ParticleSystem::lifetime),
        Engine::Field("speed", &ParticleSystem::speed),
        Engine::Field("spread", &ParticleSystem::spread),
        Engine::Field("size", &ParticleSystem::size),
        Engine::Field("endSize", &ParticleSystem::endSize),
        Engine::Field("color", &ParticleSystem::color),
        Engine::Field("endColor", &ParticleSystem::endColor),
        Engine::Field("gravity", &ParticleSystem::gravity),
        Engine::Field("worldSpace", &ParticleSystem::worldSpace),
        Engine::Field("maxParticles", &ParticleSystem::maxParticles),
        Engine::Field("texture", &ParticleSystem::texture),
        Engine::Field("additive", &ParticleSystem::additive),
        Engine::Field("rotationSpeed", &ParticleSystem::rotationSpeed),
    };
    return table;
}

// Checks the members rather than f, so the values must already have been loaded into them. An
// empty texture is valid and selects the soft disc in AppendTo.
void ParticleSystem::Deserialize(const Fields& f) {
    if (!texture.empty() && !Image::Exists(texture)) f.Fail("texture", "unknown texture '" + texture + "'");
    if (lifetime <= 0.0f) f.Fail("lifetime", "must be above 0");
    if (maxParticles < 0) f.Fail("maxParticles", "must not be negative");
}

void ParticleSystem::Start() {
    // A system that was already played before its Start is not restarted, which would emit its
    // burst twice. Children are left out because each decides by its own playOnAwake.
    if (playOnAwake && !m_playing) Play(false);
}

// Restarts the clock and the accumulator but keeps live particles, which still count against
// maxParticles.
void ParticleSystem::Play(bool withChildren) {
    m_playing = true;
    m_emitting = true;
    m_time = 0.0f;
    m_emitAccumulator = 0.0f;
    if (burst > 0) Emit(burst);
    if (withChildren)
        for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (ps != this) ps->Play(false);
}

void ParticleSystem::Stop(bool withChildren) {
    m_emitting = false;
    if (withChildren)
        for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (ps != this) ps->Stop(false);
}

void ParticleSystem::Clear() { m_particles.clear(); }

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (m_emitting || !m_particles.empty()) return true;
    if (withChildren)
        for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (ps != this && (ps->m_emitting || !ps->m_particles.empty())) return true;
    return false;
}

void ParticleSystem::Emit(int count) {
    if (!s_shown) {
        // The same draws as below, so each particle gets the life it would have when shown.
        const float cosMax = std::cos(glm::radians(std::min(spread, 180.0f)));
        for (int i = 0; i < count && static_cast<int>(m_particles.size()) < maxParticles; ++i) {
            EffectRng::Range(cosMax, 1.0f);
            EffectRng::Range(0.0f, 6.2831853f);
            m_particles.push_back({glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, lifetime * EffectRng::Range(0.8f, 1.0f)});
        }
        return;
    }
    glm::vec3 origin = worldSpace ? transform()->position() : glm::vec3(0.0f);
    glm::vec3 up = worldSpace ? transform()->up() : glm::vec3(0, 1, 0);
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < maxParticles; ++i) {
        // A random direction inside the cone around up.
        float cosMax = std::cos(glm::radians(std::min(spread, 180.0f)));
        // A uniform height between cosMax and 1 spreads directions evenly over the cap of the
        // sphere. Spread 180 gives cosMax -1, the whole sphere; 90 gives 0, the upper half; 0
        // gives 1, straight along up.
        float z = EffectRng::Range(cosMax, 1.0f);
        float phi = EffectRng::Range(0.0f, 6.2831853f);
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        glm::vec3 local(r * std::cos(phi), z, r * std::sin(phi));
        // The cross product with world Y shrinks to nothing as up nears vertical and could not be
        // normalized, so a fixed X axis takes over there.
        glm::vec3 t = std::abs(up.y) < 0.99f ? glm::normalize(glm::cross(up, glm::vec3(0, 1, 0))) : glm::vec3(1, 0, 0);
        glm::vec3 b = glm::cross(up, t);
        glm::vec3 dir = t * local.x + up * local.y + b * local.z;
        m_particles.push_back({origin, dir * speed, 0.0f, lifetime * EffectRng::Range(0.8f, 1.0f)});
    }
}

void ParticleSystem::Update() {
    float dt = Time::deltaTime;
    bool wasAlive = m_playing;
    if (m_emitting) {
        m_time += dt;
        m_emitAccumulator += rate * dt * RenderSettings::particleDensity;
        // Only whole particles are emitted and the fraction waits: rate 20 at 60 frames a second
        // and density 1 adds about 0.33 a frame, so one is born roughly every third frame.
        int n = static_cast<int>(m_emitAccumulator);
        if (n > 0) {
            Emit(n);
            // Takes off all n even when Emit stopped at maxParticles, so refused particles do not
            // pile up and burst out later.
            m_emitAccumulator -= static_cast<float>(n);
        }
        if (!loop && m_time >= duration) m_emitting = false;
    }
    if (s_shown) {
        for (auto& p : m_particles) {
            p.age += dt;
            p.velocity.y -= 9.81f * gravity * dt;
            p.position += p.velocity * dt;
        }
    } else {
        for (auto& p : m_particles) p.age += dt;
    }
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life; });
    // m_playing drops before the event is raised, so a handler may call Play again and the new
    // play stands. Particles from a bare Emit, without Play, raise nothing.
    if (wasAlive && !IsAlive(true)) {
        m_playing = false;
        OnFinished.Invoke();
    }
}

void ParticleSystem::AppendTo(DynamicGeometry& out) const {
    if (m_particles.empty()) return;
    out.Begin(texture, additive, false);
    DynamicMode mode = texture.empty() ? DynamicMode::SoftDisc : DynamicMode::Textured;
    for (const Particle& p : m_particles) {
        // Share of life spent, which blends size and colour: at half of its life a particle going
        // from size 0.3 to 0 is drawn at 0.15.
        float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
        glm::vec3 pos = worldSpace ? p.position : transform()->TransformPoint(p.position);
        float s = size + (endSize - size) * t;
        if (s <= 0.0f) continue;
        glm::vec4 c = color + (endColor - color) * t;
        out.Billboard(pos, s, rotationSpeed * p.age, c, mode);
    }
}

} // namespace Engine
