/*
 * Spaces the cars evenly on a circle: Init turns the car count into an angle step, which
 * PositionFor multiplies by the car's index.
 */
#include "game/match/CircleSpawner.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(CircleSpawner)

const Engine::FieldTable& CircleSpawner::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("spawnRadius", &CircleSpawner::m_spawnRadius),
    };
    return table;
}

void CircleSpawner::Init(int carCount) {
    CarSpawner::Init(carCount);
    m_step = carCount > 0 ? 2.0f * static_cast<float>(M_PI) / static_cast<float>(carCount) : 0.0f;
}

glm::vec3 CircleSpawner::PositionFor(int n, glm::vec3& lookPoint) {
    // The quarter turn back puts car 0 at -z; with four cars, car 1 lands at (r, 0, 0).
    float a = static_cast<float>(n) * m_step - static_cast<float>(M_PI) * 0.5f;
    lookPoint = glm::vec3(0.0f);
    return glm::vec3(m_spawnRadius * std::cos(a), 0.0f, m_spawnRadius * std::sin(a));
}
