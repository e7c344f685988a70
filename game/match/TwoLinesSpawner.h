#pragma once
// A starting grid: 20 points in two staggered lines behind the spawner, facing its forward
// direction; the player starts from point m_playerIndex (1-based), the others from the
// first point on. More than 20 cars reuse points from the front.
#include <vector>

#include "game/match/CarSpawner.h"

namespace Engine {
class Transform;
}

class TwoLinesSpawner : public Engine::ComponentT<TwoLinesSpawner, CarSpawner> {
public:
    static constexpr const char* c_TypeName = "TwoLinesSpawner";
    static constexpr int c_PointCount = 20;

    float m_spaceX = 9.0f;
    float m_spaceY = 15.0f;
    int m_playerIndex = 10;
    bool m_startLeft = false;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Init(int carCount) override;
    // Forgets the points and generates them again.
    void RegenerateSpawns();
    const std::vector<Engine::Transform*>& Spawns() const { return m_spawns; }

protected:
    glm::vec3 PositionFor(int n, glm::vec3& lookPoint) override;

private:
    void Generate();
    std::vector<Engine::Transform*> m_spawns;
};
