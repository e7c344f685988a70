#pragma once
// Computer rivals on the local backend's boards, so that a player alone on this machine still
// has somebody to beat: a dozen computer players, their names marked as such (c_Marker), with
// kills on the arena board and times on every race board that rise from the best (near the
// race's fastest medal) to the slowest (past its slowest medal). The scores are drawn from the
// rival and the month alone, so every install shows the same boards; each month the rivals
// post once more, as players who keep playing would.
#include <cstdint>
#include <string>
#include <vector>

namespace SkidlarkServer {
class Store;
}

namespace Game::Backend {

class RivalBoards {
public:
    static constexpr const char* c_Marker = " (CPU)";
    static constexpr const char* c_IdPrefix = "cpu-rival-";
    static constexpr int c_Count = 12;

    struct Race {
        std::string levelId;
        float fastSeconds = 0; // the best rival's time, about
        float slowSeconds = 0; // the last rival's time, about
    };

    // True for a name the rivals carry.
    static bool IsRival(const std::string& nickname);
    // The race levels of the content, with their fastest and slowest medal times.
    static std::vector<Race> RacesOfContent();
    // The rivals' names: the computer drivers' names (the "names" resource, else "Rival n"),
    // each with the marker.
    static std::vector<std::string> Names();
    // The rival's kills and race time (hundredths) of a month ("YYYY-MM").
    static int64_t KillsOf(int rival, const std::string& month);
    static int64_t TimeOf(int rival, const Race& race, const std::string& month);

    // Puts the rivals on the boards for the month of `now`; nothing when they already are.
    // Returns the number of scores posted.
    static int Seed(SkidlarkServer::Store& store, const std::vector<Race>& races, int64_t now);
};

} // namespace Game::Backend
