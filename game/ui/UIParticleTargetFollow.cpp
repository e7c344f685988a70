/*
 * After the regular updates, steers the particles of one or several UI effects towards a goal
 * element. Each effect's particles are copied into a buffer, given extra velocity or ended, and
 * written back. The buffer is static and shared by all instances, so its contents are valid only
 * while one effect is being handled.
 */
#include "game/ui/UIParticleTargetFollow.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace Veko::UI {

REGISTER_COMPONENT(UIParticleTargetFollow)

std::vector<Engine::UIParticle> UIParticleTargetFollow::s_buffer(Engine::UIParticleSystem::c_MaxParticles);

const Engine::FieldTable& UIParticleTargetFollow::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("goal", &UIParticleTargetFollow::m_goalPath),
        Engine::Field("withChildren", &UIParticleTargetFollow::m_withChildren),
        Engine::Field("startLifeRatio", &UIParticleTargetFollow::m_startLifeRatio),
        Engine::Field("magnetMultiplier", &UIParticleTargetFollow::m_magnetMultiplier),
    };
    return table;
}

void UIParticleTargetFollow::LateUpdate() {
    // A goal set through SetGoal is kept. Otherwise the path is tried each frame until it
    // resolves.
    if (!m_goal && !m_goalPath.empty())
        if (Engine::GameObject* g = gameObject()->world()->Find(m_goalPath))
            m_goal.Reset(g->GetComponent<Engine::RectTransform>());
    Engine::RectTransform* goal = m_goal.Get();
    if (!goal) return;
    std::vector<Engine::UIParticleSystem*> effects;
    if (m_withChildren)
        effects = gameObject()->GetComponentsInChildren<Engine::UIParticleSystem>();
    else if (auto* p = gameObject()->GetComponent<Engine::UIParticleSystem>())
        effects.push_back(p);
    if (effects.empty()) return;
    // Negative means not read yet. The first effect's scale is taken once and used for all, with a
    // floor that keeps the division below valid.
    if (m_scale < 0) m_scale = std::max(0.0001f, effects.front()->m_scale);
    glm::vec3 goalWorld = goal->transform()->TransformPoint(glm::vec3(goal->rect().center(), 0.0f));
    for (Engine::UIParticleSystem* ps : effects) {
        // The goal in the particles' own units: a local offset of 200 at scale 50 becomes 4.
        glm::vec2 G = glm::vec2(ps->transform()->InverseTransformPoint(goalWorld)) / m_scale;
        size_t n = ps->GetParticles(s_buffer);
        for (size_t i = 0; i < n; ++i) {
            Engine::UIParticle& p = s_buffer[i];
            // Runs from 0 at birth to 1 at the end. With a ratio of 0.3 and a 2 second life, 1.5
            // seconds left gives 0.25 and no pull, 1.3 left gives 0.35 and a pull.
            float age = 1.0f - p.remainingLifetime / std::max(p.startLifetime, 1e-6f);
            if (age <= m_startLifeRatio) continue;
            glm::vec2 d = G - p.position;
            float len = glm::length(d);
            glm::vec2 D = len > 1e-6f ? d / len : glm::vec2(0.0f);
            p.velocity += D * m_magnetMultiplier;
            // The pull points back against the goal's direction once a particle is past it. With G
            // (4, 0) and multiplier 1, a particle at (5, 0) gives -4 and ends, one at (3, 0) gives
            // 4 and flies on.
            if (glm::dot(G, D * m_magnetMultiplier) < -0.3f) p.remainingLifetime = 0.0f;
        }
        ps->SetParticles(s_buffer, n);
    }
}

} // namespace Veko::UI
