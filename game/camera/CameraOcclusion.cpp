/*
 * Every frame, after the updates, rays are cast from this object's camera to points on and around
 * the live virtual camera's look-at target, and each wall they hit is entered in m_faded. Entries
 * ease towards see-through while hit and back to opaque once missed, and leave the list when
 * opaque again. The colour override a renderer had on entry is kept in its entry, so SetAlpha can
 * build on it and Restore can put it back. Losing the target or being disabled restores everything
 * at once, without easing.
 */
#include "game/camera/CameraOcclusion.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"

REGISTER_COMPONENT(CameraOcclusion)

using namespace Engine;

void CameraOcclusion::Awake() { m_wallMask = Layers::Mask({"Wall"}); }

void CameraOcclusion::LateUpdate() {
    // Fading walls only changes what is drawn: a headless run draws nothing.
    if (Application::IsHeadless()) return;
    CameraBrain* brain = gameObject()->GetComponent<CameraBrain>();
    VirtualCamera* live = brain ? brain->ActiveVirtualCamera() : nullptr;
    Transform* target = live ? live->LookAt() : nullptr;
    if (!target) {
        for (Faded& f : m_faded) Restore(f);
        m_faded.clear();
        return;
    }
    // Aims 0.8 above the target's origin. Unscaled time keeps the fade equally quick in slow
    // motion.
    Apply(transform()->position(), target->position() + glm::vec3(0, 0.8f, 0),
          static_cast<float>(Time::unscaledDeltaTime));
}

void CameraOcclusion::OnDisable() {
    for (Faded& f : m_faded) Restore(f);
    m_faded.clear();
}

void CameraOcclusion::Apply(const glm::vec3& from, const glm::vec3& to, float dt) {
    // Marks are rebuilt from scratch on each call; a wall no ray touches this time keeps false and
    // starts to come back.
    for (Faded& f : m_faded) f.hit = false;
    glm::vec3 d = to - from;
    float len = glm::length(d);
    // Within one unit no rays are cast, so walls already faded return to opaque.
    if (len > 1.0f) {
        glm::vec3 dir = d / len;
        glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), dir);
        // Looking straight up or down, the cross product is near zero and cannot be normalized, so
        // the world X axis stands in.
        side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(1, 0, 0);
        // The car's middle, its sides and its roof: a wall hiding any of them fades.
        // The rays stop short of their ends; the side ones more, so a wall the car leans on
        // from behind (a bend's corner) stays solid.
        struct Probe {
            glm::vec3 offset;
            float shortBy;
        };
        const Probe probes[] = {
            {glm::vec3(0.0f), 0.6f}, {glm::vec3(0, 0.8f, 0), 0.6f}, {side * 1.0f, 1.5f}, {-side * 1.0f, 1.5f}};
        for (const Probe& probe : probes) {
            glm::vec3 end = to + probe.offset;
            glm::vec3 ray = end - from;
            float rl = glm::length(ray);
            for (const RaycastHit& h : Physics::RaycastAll(from, ray, rl - probe.shortBy, m_wallMask)) {
                if (!h.collider) continue;
                MeshRenderer* mr = h.collider->gameObject()->GetComponent<MeshRenderer>();
                if (!mr) continue;
                auto it = std::find_if(m_faded.begin(), m_faded.end(),
                                       [mr](const Faded& f) { return f.renderer.Get() == mr; });
                if (it == m_faded.end()) {
                    Faded f;
                    f.renderer.Reset(mr);
                    // The block and colour are read before the first SetAlpha overwrites them;
                    // read later, they would already hold the faded values.
                    if (const PropertyBlock* b = mr->GetPropertyBlock(0)) {
                        f.original = *b;
                        f.hadBlock = true;
                    }
                    f.color = mr->EffectiveColor(0);
                    m_faded.push_back(f);
                    it = m_faded.end() - 1;
                }
                it->hit = true;
            }
        }
    }
    // The share of the remaining gap closed in this call: dt 0.015 gives 0.1, taking a hit wall
    // from 1 to 0.928. Capped at 1 so a long frame cannot overshoot.
    float step = dt <= 0.0f ? 1.0f : std::min(1.0f, dt / c_FadeSeconds);
    for (Faded& f : m_faded) {
        float want = f.hit ? c_FadedAlpha : 1.0f;
        f.alpha += (want - f.alpha) * step;
        // Easing by shares only creeps towards 1, so the last stretch is snapped; the removal
        // below waits for exactly 1.
        if (!f.hit && f.alpha > 0.98f) f.alpha = 1.0f;
        SetAlpha(f);
    }
    // Drops entries whose renderer is gone, and opaque ones after giving back their block.
    // SetAlpha skips alpha 1, so this Restore is what removes the last faint override.
    m_faded.erase(std::remove_if(
                      m_faded.begin(), m_faded.end(),
                      [this](Faded& f) {
        if (!f.renderer) return true;
        if (f.hit || f.alpha < 1.0f) return false;
        Restore(f);
        return true;
                      }),
                  m_faded.end());
}

size_t CameraOcclusion::FadedCount() const {
    return static_cast<size_t>(
        std::count_if(m_faded.begin(), m_faded.end(), [](const Faded& f) { return f.renderer && f.alpha < 0.999f; }));
}

void CameraOcclusion::SetAlpha(Faded& f) {
    MeshRenderer* mr = f.renderer.Get();
    if (!mr || f.alpha >= 1.0f) return;
    PropertyBlock b = f.hadBlock ? f.original : PropertyBlock{};
    glm::vec4 c = f.color;
    // Scales the wall's own alpha, not the last faded one, so repeated calls don't compound: 0.5
    // at full fade gives 0.14.
    c.a *= f.alpha;
    b.colors["_Color"] = c;
    mr->SetPropertyBlock(b, 0);
}

void CameraOcclusion::Restore(Faded& f) {
    MeshRenderer* mr = f.renderer.Get();
    if (!mr) return;
    if (f.hadBlock)
        mr->SetPropertyBlock(f.original, 0);
    else
        mr->ClearPropertyBlocks();
}
