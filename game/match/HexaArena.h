#pragma once
// The falling-tiles arena: a floor of hexagonal tiles; from a while after the start a random
// tile is warned, drops away and comes back later, one more every few seconds.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "game/match/Arena.h"

class HexaTile;

class HexaArena : public Engine::ComponentT<HexaArena, Arena> {
public:
    static constexpr const char* c_TypeName = "HexaArena";

    float m_firstRemoveInterval = 10.0f; // seconds of game time from the start to the first tile
    float m_removeInterval = 5.0f;       // seconds between further tiles
    float m_fallTime = 5.0f;             // seconds a tile is warned before it drops
    float m_respawnTime = 5.0f;          // seconds a dropped tile stays away; <= 0: for good
    glm::vec4 m_fallColor{1.0f, 0.0f, 0.0f, 1.0f};
    float m_tileRadius = 5.0f; // corner radius of a floor tile: beyond it a point is off the floor

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Start() override;
    void StartGame() override;
    void DeleteRandomTile();
    // Over a tile that is warned, dropping or gone.
    bool IsHazard(const glm::vec3& position) const override;
    const std::vector<Engine::Handle<HexaTile>>& Tiles() const { return m_tiles; }

private:
    std::vector<Engine::Handle<HexaTile>> m_tiles;
    bool m_started = false;
};
