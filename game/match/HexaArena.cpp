/*
 * Drops floor tiles on a timer and tells callers which spots to avoid. Start collects the tiles,
 * StartGame sets up the repeating call, and each call picks one tile that then runs its own fall
 * and return. IsHazard reads the same tile list and the tiles' fallen state.
 */
#include "game/match/HexaArena.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/core/ListUtils.h"
#include "game/match/HexaTile.h"

REGISTER_COMPONENT(HexaArena)

const Engine::FieldTable& HexaArena::FieldList() {
    static const Engine::FieldTable table = Arena::FieldList().With({
        Engine::Field("firstRemoveInterval", &HexaArena::m_firstRemoveInterval),
        Engine::Field("removeInterval", &HexaArena::m_removeInterval),
        Engine::Field("fallTime", &HexaArena::m_fallTime),
        Engine::Field("respawnTime", &HexaArena::m_respawnTime),
        Engine::Field("fallColor", &HexaArena::m_fallColor),
        Engine::Field("tileRadius", &HexaArena::m_tileRadius),
    });
    return table;
}

void HexaArena::Deserialize(const Engine::Fields& f) {
    Arena::Deserialize(f);
    if (m_removeInterval <= 0.0f) f.Fail("removeInterval", "must be above 0");
    if (m_fallTime <= 0.0f) f.Fail("fallTime", "must be above 0");
}

void HexaArena::Start() {
    m_tiles.clear();
    for (HexaTile* t : gameObject()->GetComponentsInChildren<HexaTile>(true)) m_tiles.emplace_back(t);
}

void HexaArena::StartGame() {
    Arena::StartGame();
    if (m_started) return; // one schedule per arena: it runs until the arena is destroyed
    m_started = true;
    // With the default values, tiles go at 10, 15, 20 seconds and so on.
    InvokeRepeating("DeleteRandomTile", m_firstRemoveInterval, m_removeInterval, [this] { DeleteRandomTile(); });
}

void HexaArena::DeleteRandomTile() {
    std::vector<HexaTile*> tiles;
    for (auto& h : m_tiles)
        if (HexaTile* t = h.Get()) tiles.push_back(t);
    // Taking the first tile able to fall from a shuffled list gives a random choice among those
    // still standing. When none is, this turn passes without a drop.
    Veko::Core::ListUtils::Shuffle(tiles);
    for (HexaTile* t : tiles)
        if (t->CanFall()) {
            t->Fall(m_fallTime, m_fallColor, m_respawnTime);
            return;
        }
}

bool HexaArena::IsHazard(const glm::vec3& position) const {
    // The nearest tile centre is the tile under the point (a regular grid of equal tiles).
    const HexaTile* nearest = nullptr;
    float best = 1e30f;
    for (auto& h : m_tiles) {
        const HexaTile* t = h.Get();
        if (!t) continue;
        glm::vec3 d = t->transform()->position() - position;
        // Height is left out, so a car in the air over a fallen tile counts as over it.
        d.y = 0.0f;
        const float d2 = glm::dot(d, d);
        if (d2 < best) {
            best = d2;
            nearest = t;
        }
    }
    // The radius check keeps points beyond the floor from counting: with radius 5, a point 6 away
    // from the nearest centre gives 36 against 25, so false. An empty tile list also gives false.
    return nearest && nearest->IsFallen() && best < m_tileRadius * m_tileRadius;
}
