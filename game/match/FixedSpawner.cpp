/*
 * Both SpawnCount and PositionFor gather the child nodes on first use, so they can be called in
 * either order, but a child added later is not picked up.
 */
#include "game/match/FixedSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

REGISTER_COMPONENT(FixedSpawner)

void FixedSpawner::Collect() {
    if (m_collected) return;
    // Set even when there are no children, so an empty spawner is not scanned again.
    m_collected = true;
    for (Engine::Transform* child : transform()->children()) m_spawns.push_back(child);
}

int FixedSpawner::SpawnCount() {
    Collect();
    return static_cast<int>(m_spawns.size());
}

glm::vec3 FixedSpawner::PositionFor(int n, glm::vec3& lookPoint) {
    Collect();
    if (m_spawns.empty()) {
        // A spawner without points would divide by zero; the arena data is wrong.
        Engine::Log::Error("[FixedSpawner] No spawn point under " + transform()->Path());
        lookPoint = transform()->position() + transform()->forward();
        return transform()->position();
    }
    // With 3 points, n = 4 gives 4 % 3 = 1, the second point. n must not be negative, as the cast
    // would turn it into a huge index.
    Engine::Transform* p = m_spawns[static_cast<size_t>(n) % m_spawns.size()];
    lookPoint = p->position() + p->forward();
    return p->position();
}
