#pragma once
// Runs one match: builds every car of the level (the player's own car with its upgrades,
// colour and sticker, and the computer cars drawn from the level's list), places them on the
// arena's spawner, and from the start on, every frame, removes cars that fell out of the
// world, keeps the race order, decides when the match is over and whether a boss fight
// follows, and counts the player's kills.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/core/SingletonMB.h"

class Car;
class CarStats;

class CarsManager : public Engine::ComponentT<CarsManager, SingletonMB<CarsManager>> {
public:
    static constexpr const char* c_TypeName = "CarsManager";
    static constexpr float c_FallHeight = -100.0f;
    static constexpr float c_EndDelay = 2.0f; // seconds of game time after the end is decided

    struct PlayerDistance {
        int index = 0;
        float distance = 0.0f; // squared
    };

    // Editor values.
    // The boss fight director takes over on a boss decision only once it can run a fight;
    // until then the decision is logged and the match ends as a won fight.
    bool m_bossFightAvailable = false;
    // The player's car is driven by a computer driver (the simulator, --autopilot).
    bool m_autopilot = false;
    // Starts the match on the frame after it is built. The in-game view's countdown will
    // start it instead once it exists; until then a match begins at once.
    bool m_autoStart = true;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void Init();
    void Clean();
    void StartGame();
    void OnPlayerKilledCar(bool isClose);

    Car* GetPlayerCar() const { return m_playerCar.Get(); }
    std::vector<Car*> GetCars() const;
    Car* GetClosestCar(const Car* car, float& distance) const;
    static float GetGroundHeight(const glm::vec3& position);
    CarStats* GetCarStatsFromId(const std::string& id) const;
    void KillCar(Car* car);
    void SetStats(Car* car, const CarStats& profile, int speedLevel, int steerLevel, int strengthLevel);

    int CarsAlive() const;
    int CarsTotal() const { return m_carCount; }
    int PlayerKills() const { return m_playerKills; }
    int PlayerPosition() const;
    double GameTime() const { return m_gameTime; }
    bool HasBoss() const { return m_hasBoss; }
    bool InGame() const { return m_inGame; }
    bool IsStarted() const { return m_started; }
    bool Ended() const { return m_ended; }
    bool RaceMode() const { return m_raceMode; }
    // Game time since the start (0 before it).
    double MatchTime() const;

    // Raised when the end of the match is decided (before the 2 s delay).
    Engine::Event<> OnMatchDecided;

private:
    Engine::Routine AutoStart();
    void BuildCars();
    Car* SpawnCar(const std::string& carId, CarStats*& stats);
    void PlaceCar(Car* car, class CarSpawner* spawner);
    void EndTest();
    void RacePositions();
    void EndMatch();
    bool DecideBoss(int playersAlive, int computersAlive);

    Engine::Handle<Car> m_playerCar;
    int m_playerPosition = 0;
    int m_playerKills = 0;
    int m_carCount = 20;
    std::vector<Engine::Handle<Car>> m_cars;
    bool m_inGame = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_hasBoss = false;
    bool m_raceMode = false;
    double m_gameTime = 0.0;      // real time at the start (damage ramp)
    double m_startGameTime = 0.0; // game time at the start
    std::vector<PlayerDistance> m_playerDistances;
    Engine::Subscription m_killSub;
};
