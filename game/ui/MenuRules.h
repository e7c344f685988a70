#pragma once
// The small rules the menu screens show: texts, tile states, the reward road's grid and the
// race medals. Kept apart from the views so that they are tested without a scene.
#include <string>
#include <vector>

#include "game/progression/UnlockData.h"

namespace MenuRules {

// "UNLOCK IN\n3 RANKS" in the player's language ("RANK" for one rank to go); ranksToGo
// below 1 reads as 1.
std::string UnlockText(int ranksToGo);

// A reward of the road: claimed once the claimed rank reaches it, available once the
// player's rank does, else locked.
enum class TileState { Locked = 0, Available = 1, Claimed = 2 };
TileState RoadTileState(int claimedRank, int playerRank, int tileRank);

// Cells of the reward road's grid (three a row): the reward tiles, fillers up to a full row,
// then one empty row.
int RoadGridCells(int rewardTiles);

// The vertical scroll position (1 top, 0 bottom) that shows the grid cell.
float RoadScrollFor(int cell, int cells);

// The medals a personal best earns ("Bronze", "Silver", "Gold", "Dev"); none when the best
// is 0.1 s or less (no time yet).
struct MedalTimes {
    float bronze = 0, silver = 0, gold = 0, dev = 0;
};
std::vector<std::string> MedalsFor(float best, const MedalTimes& times);

// The arena list index of the pick-th unlocked arena (pick counts unlocked arenas only,
// wherever they sit in the list); -1 when pick is out of range.
int NthUnlocked(const std::vector<bool>& unlocked, int pick);

// The picture family of a crate bonus (heal, defense, support, attack).
BonusFamily BonusFamilyOf(const std::string& bonusId);

// A nickname as typed: trimmed; "" with the reason's localisation key in errorKey when it
// cannot be used (empty, longer than maxLength characters, or holding a control character or
// one of <>"). The key "name.error.long" takes maxLength as its {0}.
std::string CleanNickname(const std::string& typed, int maxLength, std::string& errorKey);

// The results screen's words for what happened, as localisation keys. The title: a win, the
// end of a race, a fall ("success.fell"), a wreck, or a match that ended with the car still in
// ("success.match_over"); out is how the player's car left ("wreck", "fall", "finish", "").
std::string ResultTitleKey(int position, bool race, const std::string& out);
// The message by place among the cars of the match (cars 0: not known, the place alone
// decides): "Incredible" for a win, "Well Done" for a podium, "Not bad" for the top half,
// "Try again" below it and always for the last place.
std::string ResultMessageKey(int position, int cars);
// The wrecked cars' row: fights only (a race wrecks nobody).
bool ShowsDestroyedRow(bool race);

} // namespace MenuRules
