/*
 * Finds a rank's experience goal: the last entry at or below it.
 */
#include "game/progression/RankData.h"

int RankData::GetExperienceToRank(int rank) const {
    int value = 0;
    for (const ExpToRank& e : Ranks) {
        if (e.Rank > rank) break;
        value = e.Experience;
    }
    return value;
}
