#pragma once
// Start positions are the spawner's direct child nodes in child order (collected once);
// more cars than points reuse them from the first. Each car faces its point's forward.
#include <vector>

#include "engine/core/Handle.h"
#include "game/match/CarSpawner.h"

namespace Engine {
class Transform;
}

class FixedSpawner : public Engine::ComponentT<FixedSpawner, CarSpawner> {
public:
    static constexpr const char* c_TypeName = "FixedSpawner";
    int SpawnCount();

protected:
    glm::vec3 PositionFor(int n, glm::vec3& lookPoint) override;

private:
    void Collect();
    std::vector<Engine::Transform*> m_spawns;
    bool m_collected = false;
};
