#include "game/match/HexaArena.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/core/ListUtils.h"
#include "game/match/HexaTile.h"

REGISTER_COMPONENT(HexaArena)

void HexaArena::Deserialize(const Engine::Fields& f) {
    Arena::Deserialize(f);
    f.Get("m_firstRemoveInterval", m_firstRemoveInterval);
    f.Get("m_removeInterval", m_removeInterval);
    f.Get("m_fallTime", m_fallTime);
    f.Get("m_respawnTime", m_respawnTime);
    f.Get("m_fallColor", m_fallColor);
    if (m_removeInterval <= 0.0f) f.Fail("m_removeInterval", "must be above 0");
    if (m_fallTime <= 0.0f) f.Fail("m_fallTime", "must be above 0");
}

void HexaArena::Start() {
    m_tiles.clear();
    for (HexaTile* t : gameObject()->GetComponentsInChildren<HexaTile>(true)) m_tiles.emplace_back(t);
}

void HexaArena::StartGame() {
    Arena::StartGame();
    if (m_started) return; // one schedule per arena: it runs until the arena is destroyed
    m_started = true;
    InvokeRepeating("DeleteRandomTile", m_firstRemoveInterval, m_removeInterval, [this] { DeleteRandomTile(); });
}

void HexaArena::DeleteRandomTile() {
    std::vector<HexaTile*> tiles;
    for (auto& h : m_tiles)
        if (HexaTile* t = h.Get()) tiles.push_back(t);
    Veko::Core::ListUtils::Shuffle(tiles);
    for (HexaTile* t : tiles)
        if (t->CanFall()) {
            t->Fall(m_fallTime, m_fallColor, m_respawnTime);
            return;
        }
}
