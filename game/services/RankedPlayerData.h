#pragma once
// One player of a leaderboard or of the random-pilots list, as the backend answers it.
#include <string>

namespace Game::Backend {

struct RankedPlayerData {
    std::string Nickname = "Player";
    std::string CarId = "car_rally";
    std::string StickerId;
    int Color = 0; // colour index
    int Rank = 0;  // 1-based place on the board
    int Score = 0; // kills, or a race time in hundredths of a second
};

} // namespace Game::Backend
