#pragma once
// A car's race: accepts checkpoints only in order, counts laps, times laps and the whole race
// on game time, keeps the race rank, and saves the player's personal best.
#include <limits>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/cars/CarListener.h"

class Car;

class CarRaceProgress : public Engine::ComponentT<CarRaceProgress>, public CarListener {
public:
    static constexpr const char* c_TypeName = "CarRaceProgress";

    // Called for every car when the match is built; levelId keys the personal best.
    void InitRace(int checkpointsCount, int lapsGoal, const std::string& levelId = "");
    // The match began: both clocks start, checkpoints are accepted.
    void StartGame();
    void PassCheckpoint(int index);
    void SetRank(int value);
    // The place among the finished cars, by their times (the rules' ranking; a finished car's
    // rank is otherwise locked).
    void SetFinishRank(int value);
    void ForceCurrentCheckpoint(int index, int lapImpact);
    // A fallen car put back on the track by a checkpoint changer.
    void ApplyCheckpointOverride(int overrideIndex, int lapImpact);
    void SaveRaceTime();

    // CarListener: the car's start and its rank when it leaves the match.
    void OnCarStartGame() override { StartGame(); }
    void OnCarRank(int rank) override { SetRank(rank); }

    // Who drives: set from the car at InitRace (tests set it directly).
    void SetDriver(bool isPlayer, float skill) {
        m_isPlayer = isPlayer;
        m_skill = skill;
    }

    int CurrentCheckpoint() const { return m_lastCheckpointIndex; }
    int CurrentLaps() const { return m_lapsDone; }
    int TotalLaps() const { return m_lapsGoal; }
    int TotalCheckpoints() const { return m_totalCheckpointsDone; }
    int CheckpointsCount() const { return m_checkpointsCount; }
    int Rank() const { return m_rank; }
    int DebugRank = 0;
    bool RankLocked() const { return m_rankLocked; }
    float RaceTime() const { return m_raceTime; }
    float BestLapTime() const { return m_bestLapTime; }
    bool HasBestLap() const { return m_bestLapTime < std::numeric_limits<float>::max(); }
    bool IsPersonalBest() const { return m_personalBest; }
    bool HasFinishedRace() const { return m_lapsDone >= m_lapsGoal; }
    bool Running() const { return m_running; }
    float LapTime() const;

    // Lap time and whether it is the best lap so far.
    Engine::Event<float, bool> OnLapChanged;
    // The lap that reaches the goal was completed.
    Engine::Event<> OnRaceFinished;

private:
    void Invalid(int index) const;
    void CompleteLap();

    int m_checkpointsCount = 0;
    int m_lapsGoal = 0;
    int m_lastCheckpointIndex = -1;
    int m_lapsDone = 0;
    int m_totalCheckpointsDone = 0;
    double m_raceStartTime = 0.0, m_lapStartTime = 0.0;
    float m_bestLapTime = std::numeric_limits<float>::max();
    bool m_running = false;
    int m_rank = 1;
    bool m_rankLocked = false;
    float m_raceTime = 0.0f;
    bool m_personalBest = false;
    bool m_isPlayer = false;
    float m_skill = 0.0f;
    std::string m_levelId;
};
