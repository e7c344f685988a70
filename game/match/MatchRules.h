#pragma once
// A match mode as an object: where the cars start, what ends the match, how the cars are
// ranked and what a car that is out counts for. The match director picks one from the
// level's mode and asks it instead of testing the mode; a new mode (football, falling
// tiles, low gravity, the boss fight) is a new implementation.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"

class Arena;
class Car;
class CarSpawner;
class LevelData;

// Who is still in, as the end rule sees it.
struct MatchTally {
    int playersAlive = 0;
    int computersAlive = 0;
    bool playerFinished = false; // the player's car completed its race
    bool timeUp = false;         // the level's time limit has passed
};

// One car's place when the match is over.
struct CarStanding {
    Car* car = nullptr;
    bool out = false; // left the match before its end
    int position = 0; // the out record's position for a car that is out
};

class MatchRules {
public:
    virtual ~MatchRules() = default;

    // The rules of a level's mode.
    static std::unique_ptr<MatchRules> ForLevel(const LevelData& level);

    // The mode's name as reports print it ("fight", "race").
    virtual const char* Name() const = 0;
    // The camera of the rig the match is watched through.
    virtual const char* CameraName() const = 0;
    // The camera the arena's fly-over is shown through before the start.
    virtual const char* IntroCameraName() const { return "IntroCamera"; }
    // Drivers follow the arena's track and drive on the track's tuning.
    virtual bool FollowsTrack() const = 0;
    // Spawn layout: where the next car starts; look gets the point it faces.
    virtual glm::vec3 SpawnPoint(CarSpawner* spawner, glm::vec3& look) const;
    // What ends the match.
    virtual bool IsOver(const MatchTally& tally) const = 0;
    // Ranking during the match, every frame: reorders cars (leaders first) and writes ranks.
    virtual void RankCars(std::vector<Engine::Handle<Car>>& cars, const Arena* arena) const = 0;
    // The player's place now; lastAlive is the count of cars alive when the player last was.
    virtual int PlayerPosition(const Car* player, int lastAlive) const = 0;
    // A car that is out: its position, given the cars that were in when it left.
    virtual int OutPosition(int carsInBefore) const { return carsInBefore; }
    // Final places: fills the position of every standing (out ones come with theirs).
    virtual void FinalStandings(std::vector<CarStanding>& standings) const = 0;
    // Cars alive at or below which the match is a showdown (0: never).
    virtual int ShowdownCars() const { return 0; }
};

// Last car standing: a car that is out takes the place of the cars still in; survivors are
// ranked by the damage they took, the least damaged first.
class FightRules : public MatchRules {
public:
    const char* Name() const override { return "fight"; }
    const char* CameraName() const override { return "GameCamera"; }
    const char* IntroCameraName() const override { return "IntroCamera"; }
    bool FollowsTrack() const override { return false; }
    bool IsOver(const MatchTally& t) const override { return t.timeUp || t.playersAlive == 0 || t.computersAlive == 0; }
    void RankCars(std::vector<Engine::Handle<Car>>&, const Arena*) const override {}
    int PlayerPosition(const Car* player, int lastAlive) const override;
    void FinalStandings(std::vector<CarStanding>& standings) const override;
    // The last three: whoever is left hunts the others at full damage.
    static constexpr int c_ShowdownCars = 3;
    // The special arenas whose cars meet less often.
    static constexpr int c_WideShowdownCars = 5;
    int ShowdownCars() const override { return c_ShowdownCars; }
};

// The special arenas are fights whose arena adds its own rules through its game hooks (balls
// and goals, falling tiles, low gravity): last car standing, under the arena's name.
class SpecialFightRules : public FightRules {
public:
    explicit SpecialFightRules(const char* name, int showdownCars = c_ShowdownCars)
        : m_name(name), m_showdownCars(showdownCars) {}
    const char* Name() const override { return m_name; }
    int ShowdownCars() const override { return m_showdownCars; }

private:
    const char* m_name;
    int m_showdownCars;
};

// Laps of the track: ranked by checkpoints passed, then by distance to the next one; the
// match ends when the player finishes (or is out).
class RaceRules : public MatchRules {
public:
    const char* Name() const override { return "race"; }
    const char* CameraName() const override { return "RaceCamera"; }
    const char* IntroCameraName() const override { return "RaceIntroCamera"; }
    bool FollowsTrack() const override { return true; }
    bool IsOver(const MatchTally& t) const override { return t.timeUp || t.playersAlive == 0 || t.playerFinished; }
    void RankCars(std::vector<Engine::Handle<Car>>& cars, const Arena* arena) const override;
    int PlayerPosition(const Car* player, int lastAlive) const override;
    void FinalStandings(std::vector<CarStanding>& standings) const override;
};
