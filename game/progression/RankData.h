#pragma once
// Experience table of the ranks. An entry (r, x) says that x experience must be gathered
// inside rank r - 1 to reach rank r, and inside each following rank up to the next entry.
#include <vector>

struct ExpToRank {
    int Rank = 0;
    int Experience = 0;
};

class RankData {
public:
    std::vector<ExpToRank> Ranks; // ascending Rank

    // Experience needed inside the rank below `rank` to reach it; 0 when no entry covers it.
    int GetExperienceToRank(int rank) const;
};
