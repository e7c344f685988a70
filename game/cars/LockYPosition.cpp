/*
 * Reads a height range from the fields and clamps the node's world y into it in LateUpdate.
 */
#include "game/cars/LockYPosition.h"

#include <algorithm>

#include "engine/core/Template.h"
#include "engine/core/Transform.h"

REGISTER_COMPONENT(LockYPosition)

void LockYPosition::Deserialize(const Engine::Fields& f) {
    glm::vec2 limits(m_limitsY.min, m_limitsY.max);
    f.Get("limitsY", limits);
    // Equal limits pass and pin the height; std::clamp in LateUpdate needs min no greater than
    // max.
    if (limits.x > limits.y) f.Fail("limitsY", "min must not be above max");
    m_limitsY = MinMaxFloat{limits.x, limits.y};
}

void LockYPosition::LateUpdate() {
    glm::vec3 p = transform()->position();
    float y = std::clamp(p.y, m_limitsY.min, m_limitsY.max);
    if (y != p.y) transform()->SetPosition(glm::vec3(p.x, y, p.z));
}
