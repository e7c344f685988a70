#pragma once
// Cars on a circle around the world origin, all facing it: the player at (0, 0, -r), the
// others evenly spaced counter-clockwise seen from above.
#include "game/match/CarSpawner.h"

class CircleSpawner : public Engine::ComponentT<CircleSpawner, CarSpawner> {
public:
    static constexpr const char* c_TypeName = "CircleSpawner";
    float m_spawnRadius = 10.0f;
    static const Engine::FieldTable& FieldList();
    void Init(int carCount) override;
    float Step() const { return m_step; }

protected:
    glm::vec3 PositionFor(int n, glm::vec3& lookPoint) override;

private:
    float m_step = 0.0f;
};
