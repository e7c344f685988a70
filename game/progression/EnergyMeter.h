#pragma once
// The player's energy: spent to start a level, regenerated over real time up to a capacity
// (also while the game is paused or closed). Its rules (capacity, cost, earn time) are remote
// values, read at every call; the points are the wallet's "energy" currency.
#include <cstdint>

#include "engine/core/Event.h"

class EnergyMeter {
public:
    // Remote parameters. An earn time of 0 or less falls back to the local default, so
    // regeneration never divides by zero.
    int MaxEnergyCapacity() const;
    int EnergyArenaCost() const;
    int EnergyEarnTime() const;
    // The remote configuration is ready: copies the energy parameters.
    void RemoteConfigSet();

    int GetEnergy();
    void AddEnergy(int amount);
    void SetEnergy(int amount);
    void SetMaxEnergy();
    // The regeneration step for timeSpent seconds (a negative time counts as none).
    void AddEnergy(double timeSpent);
    bool HasEnoughEnergyToPlay();
    bool HasMaxEnergy();
    bool ConsumeEnergyToPlay();
    // Once the profile is checked: what regenerated while the game was closed, and from then
    // on regeneration runs (RefreshEnergy, Pause).
    void RestoreEnergyOnLaunch();
    // Per frame: dt seconds of game time.
    void RefreshEnergy(float dt);
    // The application goes to the background (true) or comes back (false).
    void Pause(bool isPause);
    int GetSecondsLeftForNextEnergy();
    int GetSecondsLeftForFullEnergy();
    // Levels started this launch (energy spent).
    int GamesCount() const { return m_gamesCount; }
    double NextLifeTimer() const { return m_nextLifeTimer; }

    Engine::Event<> OnEnergySpent;
    Engine::Event<> OnEnergyEarned;

private:
    bool m_running = false;
    double m_nextLifeTimer = 0.0;
    int64_t m_pauseTime = 0; // Unix seconds of the last pause
    bool m_hasPauseTime = false;
    int m_gamesCount = 0;
    int m_maxEnergyCapacity = 0;
    int m_energyArenaCost = 0;
    int m_energyEarnTime = 0;
};
