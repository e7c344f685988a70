#pragma once
// One board of the career summary: the player's place and the top three.
#include <string>
#include <vector>

#include "game/services/RankedPlayerData.h"

namespace Game::Backend {

struct RaceTopData {
    std::string LevelId;                   // "kills" for the arena kills board, else the race level's id
    int PlayerRank = -1;                   // -1 when the player is not on the board
    int PlayerScore = 0;                   // 0 when not ranked
    std::vector<RankedPlayerData> Ranking; // at most 3
};

} // namespace Game::Backend
