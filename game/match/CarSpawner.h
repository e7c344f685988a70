#pragma once
// Hands out one start position and look-at point per car, in order; the first always goes
// to the player's car. The base spawner puts every car on the world origin.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class CarSpawner : public Engine::ComponentT<CarSpawner> {
public:
    static constexpr const char* c_TypeName = "CarSpawner";

    virtual void Init(int carCount) {
        m_carCount = carCount;
        m_index = 0;
    }
    // The next start position (world space); lookPoint receives the point the car faces.
    glm::vec3 NextPosition(glm::vec3& lookPoint) {
        glm::vec3 p = PositionFor(m_index, lookPoint);
        ++m_index;
        return p;
    }
    int CarCount() const { return m_carCount; }
    int Index() const { return m_index; }

protected:
    virtual glm::vec3 PositionFor(int /*n*/, glm::vec3& lookPoint) {
        lookPoint = glm::vec3(0.0f);
        return glm::vec3(0.0f);
    }
    int m_carCount = 0;
    int m_index = 0;
};
