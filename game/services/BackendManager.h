#pragma once
// Client of the game's own backend: players, scores, race times, leaderboards, the career
// summary and random pilots. Every operation completes through its callback on the main
// thread with an error text (empty on success).
#include <functional>
#include <string>
#include <vector>

#include "game/core/SingletonMB.h"

namespace Game::Backend {

struct RankedPlayerData {
    std::string UniqueId;
    std::string Nickname;
    std::string Country;
    std::string CarId;
    int CarColor = 0;
    std::string StickerId;
    int Rank = 0;
    int Score = 0;
};

struct RaceTopData {
    std::string LevelId;
    int PlayerRank = -1;
    int PlayerScore = 0;
    std::vector<RankedPlayerData> Ranking;
};

using ErrorCallback = std::function<void(const std::string& error)>;
using LeaderboardCallback = std::function<void(const std::string& error, int playerRank, int playerScore,
                                               const std::string& carId, const std::vector<RankedPlayerData>& list)>;
using CareerCallback = std::function<void(const std::string& error, const std::vector<RaceTopData>& boards)>;
using PilotsCallback = std::function<void(const std::string& error, const std::vector<RankedPlayerData>& pilots)>;

class BackendManager : public Engine::ComponentT<BackendManager, SingletonMB<BackendManager>> {
public:
    static constexpr const char* c_TypeName = "BackendManager";
    void Awake() override { RegisterSingleton(); }

    void CreatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country, ErrorCallback cb);
    void UpdatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country, ErrorCallback cb);
    void UpdateCar(const std::string& uniqueId, const std::string& carId, const std::string& color,
                   const std::string& stickerId, ErrorCallback cb);
    void SendScore(const std::string& uniqueId, const std::string& country, const std::string& arena, int score, ErrorCallback cb);
    void SendRaceTime(const std::string& uniqueId, const std::string& country, const std::string& arena, int time, ErrorCallback cb);
    void GetLeaderboard(const std::string& uniqueId, const std::string& country, bool monthly, bool raceTimes,
                        const std::string& arena, LeaderboardCallback cb);
    void GetCareer(const std::string& uniqueId, const std::string& country, bool monthly,
                   const std::vector<std::string>& raceList, CareerCallback cb);
    void GetPilots(int size, PilotsCallback cb);

    static constexpr const char* c_NoServer = "no backend server configured";
};

} // namespace Game::Backend

using Game::Backend::BackendManager;
