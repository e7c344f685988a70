/*
 * Takes a tile through warning, hold, shrinking, absence and return in one routine started by
 * Fall. m_fallen covers that whole time and keeps a second sequence from starting over the first.
 * The collider and renderer are looked up in Fall, so IsGone is false for a tile that has not
 * fallen yet.
 */
#include "game/match/HexaTile.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

REGISTER_COMPONENT(HexaTile)

bool HexaTile::IsGone() const { return m_collider && !m_collider->enabled(); }

void HexaTile::SetColor(const glm::vec4& c) {
    if (!m_renderer) return;
    Engine::PropertyBlock block;
    block.colors["_Color"] = c;
    m_renderer->SetPropertyBlock(block);
}

void HexaTile::Fall(float time, const glm::vec4& color, float respawn) {
    if (m_fallen) return;
    m_collider = gameObject()->GetComponent<Engine::Collider>();
    m_renderer = gameObject()->GetComponent<Engine::MeshRenderer>();
    // Read before the warning tints the tile, because the return restores this colour. White
    // stands in when there is no renderer.
    m_startColor = m_renderer ? m_renderer->EffectiveColor(0) : glm::vec4(1.0f);
    m_endColor = color;
    m_respawnTime = respawn;
    m_fallen = true;
    StartRoutine(FallSequence(time));
}

Engine::Routine HexaTile::ScaleTo(float from, float to) {
    for (float t = 0.0f; t < c_ScaleSeconds; t += Engine::Time::deltaTime) {
        const float u = std::clamp(t / c_ScaleSeconds, 0.0f, 1.0f);
        const float e = 1.0f - (1.0f - u) * (1.0f - u); // ease-out quad
        // Shrinking from 1 to 0, half the time gives e = 0.75 and so a scale of 0.25: most of the
        // change comes early.
        transform()->SetLocalScale(glm::vec3(from + (to - from) * e));
        co_await Engine::NextFrame();
    }
    // The loop ends without reaching the target exactly, and a tile left slightly off would keep
    // that size.
    transform()->SetLocalScale(glm::vec3(to));
}

Engine::Routine HexaTile::FallSequence(float time) {
    // Game time throughout: the warning stretches under slow motion and stops under pause.
    for (float t = 0.0f; t < time; t += Engine::Time::deltaTime) {
        // The loop body runs only for a time above 0, so the division is defined.
        SetColor(m_startColor + (m_endColor - m_startColor) * (t / time));
        co_await Engine::NextFrame();
    }
    SetColor(m_endColor);
    co_await Engine::WaitForSeconds(c_HoldSeconds);
    // The scaling runs as its own routine while this one waits for the same c_ScaleSeconds; the
    // two durations have to stay equal for the collider to switch when the scaling ends.
    StartRoutine(ScaleTo(1.0f, 0.0f));
    co_await Engine::WaitForSeconds(c_ScaleSeconds);
    if (m_collider) m_collider->SetEnabled(false);
    // m_fallen stays true on this path, so CanFall keeps the arena from choosing the tile again.
    if (m_respawnTime <= 0.0f) co_return; // gone for the rest of the match
    co_await Engine::WaitForSeconds(m_respawnTime);
    co_await Engine::NextFrame();
    SetColor(m_startColor);
    StartRoutine(ScaleTo(0.0f, 1.0f));
    co_await Engine::WaitForSeconds(c_ScaleSeconds);
    if (m_collider) m_collider->SetEnabled(true);
    // Cleared last, so the tile cannot be chosen again before its collider is back.
    m_fallen = false;
}
