/*
 * Simulates a capped list of particles on the CPU and turns them into one mesh of rotated quads.
 * Play and Update decide how many to emit, Emit rolls their random start values, Update moves and
 * removes them, and PopulateMesh derives size and colour from the share of life used up. Stopping
 * ends emission only; particles already out live on until their time is over.
 */
#include "engine/ui/UIParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace Engine {

REGISTER_COMPONENT(UIParticleSystem)

const Engine::FieldTable& UIParticleSystem::FieldList() {
    static const Engine::FieldTable table = Graphic::FieldList().With({
        Engine::Field("duration", &UIParticleSystem::m_duration),
        Engine::Field("loop", &UIParticleSystem::m_loop),
        Engine::Field("playOnAwake", &UIParticleSystem::m_playOnAwake),
        Engine::Field("rate", &UIParticleSystem::m_rate),
        Engine::Field("burst", &UIParticleSystem::m_burst),
        Engine::Field("lifetime", &UIParticleSystem::m_lifetime),
        Engine::Field("speed", &UIParticleSystem::m_speed),
        Engine::Field("angle", &UIParticleSystem::m_angle),
        Engine::Field("spread", &UIParticleSystem::m_spread),
        Engine::Field("gravity", &UIParticleSystem::m_gravity),
        Engine::Field("size", &UIParticleSystem::m_size),
        Engine::Field("endSizeFactor", &UIParticleSystem::m_endSizeFactor),
        Engine::Field("endColor", &UIParticleSystem::m_endColor),
        Engine::Field("drag", &UIParticleSystem::m_drag),
        Engine::Field("unscaledTime", &UIParticleSystem::m_unscaledTime),
        Engine::Field("scale", &UIParticleSystem::m_scale),
    });
    return table;
}

void UIParticleSystem::Deserialize(const Fields& f) {
    Graphic::Deserialize(f);
    if (f.Has("sprite")) {
        std::string s;
        f.Get("sprite", s);
        m_sprite = SpriteLibrary::Get(s);
        if (!m_sprite) f.Fail("sprite", "unknown sprite '" + s + "'");
    }
    // Unless the template says otherwise, the effect does not catch pointers meant for what lies
    // beneath.
    if (!f.Has("raycastTarget")) m_raycastTarget = false;
}

void UIParticleSystem::Awake() {
    if (!m_sprite) m_sprite = SpriteLibrary::Get("soft_circle");
    if (m_playOnAwake) Play();
}

// Restarts the clock but keeps live particles, so a second call adds another burst on top of the
// first.
void UIParticleSystem::Play() {
    m_playing = true;
    m_playTime = 0.0f;
    m_emitAccumulator = 0.0f;
    Emit(m_burst);
}

void UIParticleSystem::Stop() { m_playing = false; }

void UIParticleSystem::Emit(int count) {
    for (int i = 0; i < count && m_particles.size() < c_MaxParticles; ++i) {
        UIParticle p;
        // The random offset is centred on the angle: 90 with a spread of 60 gives 60 to 120
        // degrees.
        float ang = (m_angle + (EffectRng::Range(0.0f, 1.0f) - 0.5f) * m_spread) * 3.14159265f / 180.0f;
        float speed = EffectRng::Range(m_speed.x, m_speed.y);
        p.velocity = glm::vec2(std::cos(ang), std::sin(ang)) * speed;
        // The floor keeps startLifetime above zero, because PopulateMesh divides by it.
        p.startLifetime = p.remainingLifetime = std::max(0.01f, EffectRng::Range(m_lifetime.x, m_lifetime.y));
        p.startSize = EffectRng::Range(m_size.x, m_size.y);
        p.rotation = EffectRng::Range(0.0f, 360.0f);
        p.angularVelocity = EffectRng::Range(-180.0f, 180.0f);
        m_particles.push_back(p);
    }
}

size_t UIParticleSystem::GetParticles(std::vector<UIParticle>& buf) const {
    size_t n = std::min(buf.size(), m_particles.size());
    std::copy(m_particles.begin(), m_particles.begin() + long(n), buf.begin());
    return n;
}

// Overwrites the first particles in place and cannot add or remove any: 50 given with 20 live
// writes 20. Matching is by index, so write back before an Update removes particles and shifts the
// rest. Keep startLifetime above zero.
void UIParticleSystem::SetParticles(const std::vector<UIParticle>& buf, size_t count) {
    count = std::min(count, std::min(buf.size(), m_particles.size()));
    std::copy(buf.begin(), buf.begin() + long(count), m_particles.begin());
}

void UIParticleSystem::Update() {
    float dt = m_unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    if (m_playing) {
        m_playTime += dt;
        if (m_rate > 0) {
            // The fraction is carried over, so slow rates still emit: at 30 per second and 0.016 s
            // frames the sum goes 0.48, 0.96, 1.44, which emits one and keeps 0.44.
            m_emitAccumulator += m_rate * dt;
            int n = int(m_emitAccumulator);
            m_emitAccumulator -= float(n);
            Emit(n);
        }
        if (m_playTime >= m_duration) {
            if (m_loop) {
                m_playTime = 0.0f;
                Emit(m_burst);
            } else {
                m_playing = false;
            }
        }
    }
    for (auto& p : m_particles) {
        p.velocity += m_gravity * dt;
        // Clamped at zero so that a long frame stops the particle instead of reversing it: drag 5
        // over 0.3 s would give a factor of -0.5.
        if (m_drag > 0) p.velocity *= std::max(0.0f, 1.0f - m_drag * dt);
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        p.remainingLifetime -= dt;
    }
    std::erase_if(m_particles, [](const UIParticle& p) { return p.remainingLifetime <= 0.0f; });
}

void UIParticleSystem::PopulateMesh(std::vector<UIMesh>& out) {
    if (m_particles.empty()) return;
    UIMesh m;
    m.texture = m_sprite ? m_sprite->texture.get() : nullptr;
    glm::vec4 uv = m_sprite ? m_sprite->uv : glm::vec4(0, 0, 1, 1);
    for (const auto& p : m_particles) {
        float life = 1.0f - p.remainingLifetime / p.startLifetime;
        // Half the side, as the corners are measured from the centre: size 40 with end factor 0.3
        // at half life gives 40 * 0.65 * 0.5 = 13.
        float size = p.startSize * (1.0f + (m_endSizeFactor - 1.0f) * life) * 0.5f;
        // The end colour is tinted by m_color, but its alpha is taken as it stands.
        glm::vec4 c = glm::mix(m_color, m_endColor * glm::vec4(glm::vec3(m_color), 1.0f), life);
        float r = p.rotation * 3.14159265f / 180.0f;
        glm::vec2 ax{std::cos(r) * size, std::sin(r) * size}, ay{-ax.y, ax.x};
        glm::vec2 pts[4] = {p.position - ax - ay, p.position - ax + ay, p.position + ax + ay, p.position + ax - ay};
        glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}};
        m.AddQuad(pts, uvs, c);
    }
    out.push_back(std::move(m));
}

} // namespace Engine
