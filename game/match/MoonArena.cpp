#include "game/match/MoonArena.h"

#include <cstdio>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"

REGISTER_COMPONENT(MoonArena)

namespace {
std::string VecText(const glm::vec3& v) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return b;
}
} // namespace

const Engine::FieldTable& MoonArena::FieldList() {
    static const Engine::FieldTable table = Arena::FieldList().With({
        Engine::Field("gravityFactor", &MoonArena::m_gravityFactor),
    });
    return table;
}

void MoonArena::Deserialize(const Engine::Fields& f) {
    Arena::Deserialize(f);
    if (!(m_gravityFactor > 0.0f && m_gravityFactor <= 1.0f)) f.Fail("gravityFactor", "must be above 0 and at most 1");
}

void MoonArena::StartGame() {
    Arena::StartGame();
    if (m_gravityModified) return; // already low: never scaled twice
    m_originalGravity = Engine::Physics::gravity();
    Engine::Log::Info("STORING GRAVITY : " + VecText(m_originalGravity));
    Engine::Physics::SetGravity(m_originalGravity * m_gravityFactor);
    m_gravityModified = true;
}

void MoonArena::StopGame() {
    Arena::StopGame();
    if (!m_gravityModified) return;
    Engine::Log::Info("REstore Gravity : " + VecText(m_originalGravity));
    Engine::Physics::SetGravity(m_originalGravity);
    m_gravityModified = false;
}

// An arena destroyed without its StopGame (a crash out of the flow, a rebuilt scene) must
// not leave the next level on the moon.
void MoonArena::OnDestroy() { StopGame(); }
