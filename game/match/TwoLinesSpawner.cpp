/*
 * Builds the grid as child objects of the spawner and keeps their transforms in m_spawns, with the
 * player's point moved to the front. Index 0 is therefore the player's place, and PositionFor
 * reads the list in that order. The points are made on Init or on the first PositionFor, whichever
 * comes first, and stay until RegenerateSpawns.
 */
#include "game/match/TwoLinesSpawner.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

REGISTER_COMPONENT(TwoLinesSpawner)

const Engine::FieldTable& TwoLinesSpawner::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("spaceX", &TwoLinesSpawner::m_spaceX),
        Engine::Field("spaceY", &TwoLinesSpawner::m_spaceY),
        Engine::Field("playerIndex", &TwoLinesSpawner::m_playerIndex),
        Engine::Field("startLeft", &TwoLinesSpawner::m_startLeft),
    };
    return table;
}

void TwoLinesSpawner::Deserialize(const Engine::Fields& f) {
    if (m_playerIndex < 1 || m_playerIndex > c_PointCount)
        f.Fail("playerIndex", "the player's point is between 1 and 20");
}

void TwoLinesSpawner::Init(int carCount) {
    CarSpawner::Init(carCount);
    // Existing points are kept, so a spacing changed later shows only after RegenerateSpawns.
    if (m_spawns.empty()) Generate();
}

void TwoLinesSpawner::RegenerateSpawns() {
    m_spawns.clear();
    Generate();
}

void TwoLinesSpawner::Generate() {
    Engine::World* world = gameObject()->world();
    // This is a copy, so the loop does not walk a list that destroying the children may change.
    std::vector<Engine::Transform*> old = transform()->children();
    for (Engine::Transform* child : old) world->DestroyImmediate(child->gameObject());
    m_spawns.clear();
    float side = m_startLeft ? -1.0f : 1.0f;
    for (int k = 0; k < c_PointCount; ++k) {
        Engine::GameObject* go = world->CreateObject("Spawn" + std::to_string(k), transform());
        // With the default spacing and start side, points 0, 1 and 2 lie at x 9, -9, 9 and z 0,
        // -15, -30.
        go->transform()->SetLocalPosition(glm::vec3(side * m_spaceX, 0.0f, -(m_spaceY * static_cast<float>(k))));
        go->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        m_spawns.push_back(go->transform());
        side = -side;
    }
    // The index is a public field that code can change after Deserialize checked it, hence the
    // clamp. The default 10 moves Spawn9 to the front, giving the order 9, 0 to 8, 10 to 19.
    int pi = std::clamp(m_playerIndex, 1, c_PointCount) - 1;
    Engine::Transform* player = m_spawns[static_cast<size_t>(pi)];
    m_spawns.erase(m_spawns.begin() + pi);
    m_spawns.insert(m_spawns.begin(), player);
    player->SetAsFirstSibling();
    player->gameObject()->SetName("PlayerSpawn");
}

glm::vec3 TwoLinesSpawner::PositionFor(int n, glm::vec3& lookPoint) {
    if (m_spawns.empty()) Generate();
    // Index 20 wraps to 0, the player's own point.
    Engine::Transform* p = m_spawns[static_cast<size_t>(n) % m_spawns.size()];
    lookPoint = p->position() + p->forward();
    return p->position();
}
