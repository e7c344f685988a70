#pragma once
// The computer driver: always at full throttle (scaled by rubber banding in races), it steers
// every frame from four of its car's six sensors, the nearest other car and, in races, a point
// on the racing line chosen by its skill. In arenas it hunts or flees the nearest car by the
// level's aggressiveness and otherwise wanders with timed random swerves, keeping off the edge.
// In a boss fight it rams the boss.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "game/core/MinMax.h"
#include "game/drivers/Pilot.h"

class CarSensor;
class CarTrack;

class IAPilot : public Engine::ComponentT<IAPilot, Pilot> {
public:
    static constexpr const char* c_TypeName = "IAPilot";
    static constexpr float c_ChaseDistance = 40.0f;
    // Bonus use (an addition to the driver's rules): a crate this close is worth a detour,
    // on a track only when it lies ahead.
    static constexpr float c_CrateReach = 30.0f;
    // Whether a crate is fetched: never in a showdown (the last cars go for each other), and
    // not one inside the car's turning circle (close beside or behind it), which a car steering
    // at it only circles for ever.
    static bool FetchesCrate(bool showdown, float distance, float facing) {
        return !showdown && !RunsUp(distance, facing);
    }
    // A car this close behind is chasing: a car laying mines or fire keeps straight on.
    static constexpr float c_ChasedDistance = 20.0f;
    // Whether a car at that distance is hunted: within the chase distance, or anywhere in a
    // showdown (the last cars of a fight, which then always pursue).
    static bool Chases(float distance, bool showdown) { return showdown || distance < c_ChaseDistance; }
    // Seconds ahead of its prey a hunter aims: the time to cover the distance at its own
    // speed, at most c_MaxLead.
    static constexpr float c_MaxLead = 1.5f;
    // A car slower than this (metres a second) stands still: easy prey, hunted as the last
    // cars of a fight hunt (always pursued, nose kept on it), never circled or fled.
    static constexpr float c_StillSpeed = 3.0f;
    static bool IsStill(const glm::vec3& velocity) {
        return velocity.x * velocity.x + velocity.z * velocity.z < c_StillSpeed * c_StillSpeed;
    }
    // Weapons that hit only what lies straight ahead of the car: their carrier aims.
    static bool Aims(const std::string& bonus) { return bonus == "bonus_gun" || bonus == "bonus_hammer"; }
    // A still car this close (metres) draws the hunters, unless a moving one is much nearer.
    static constexpr float c_StillPreyReach = 60.0f;
    static constexpr float c_RunUpDistance = 14.0f;
    static bool RunsUp(float distance, float facing) { return distance < c_RunUpDistance && facing < 0.5f; }
    static float InterceptLead(float distance, float ownSpeed) {
        return ownSpeed > 1.0f ? std::min(c_MaxLead, distance / ownSpeed) : 0.0f;
    }
    // In a showdown the hunter's nose is on its prey when the line it drives passes within
    // this of the aim point (metres): an angle alone lets two hunters heading at each other
    // from afar pass side by side a few metres apart, turn, and pass again for minutes. Off
    // that line it keeps steering at least this gently toward the aim point.
    static constexpr float c_AimMiss = 1.0f;
    static constexpr float c_AimSteer = 0.05f;
    // Two hunters turning at each other at full lock can circle on one ring for minutes, each
    // behind the other. A hunter that has turned a whole circle (degrees) without getting its
    // nose on its prey breaks off: it drives straight on for a while (game seconds), then turns
    // back into a charge.
    static constexpr float c_CircleTurn = 360.0f;
    static constexpr float c_BreakOffTime = 1.5f;
    // Adds a heading change (degrees) while hunting; true when the hunter should break off.
    bool TurnedFullCircle(float turned) {
        m_circleTurn += turned;
        if (std::fabs(m_circleTurn) < c_CircleTurn) return false;
        m_circleTurn = 0.0f;
        return true;
    }
    static bool OnAim(float facing, float distance) {
        const float side = distance * std::sqrt(std::max(0.0f, 1.0f - facing * facing));
        return side <= c_AimMiss;
    }

    // Steering away from an edge seen ahead: hard toward the arena's middle (the world origin
    // seen from above), to the right when the middle lies straight behind or ahead.
    static float EdgeSteer(const glm::vec3& forward, const glm::vec3& position) {
        const glm::vec3 toMiddle(-position.x, 0.0f, -position.z);
        const float side = forward.z * toMiddle.x - forward.x * toMiddle.z; // cross(forward, toMiddle).y
        return side >= 0.0f ? 4.0f : -4.0f;
    }

    // The boss fight: the driver rams the boss. It keeps its nose on the boss within a narrow
    // dead zone (an ordinary target's is wide), takes a run-up when it is too close to turn,
    // and after a hit drives away for a while before the next charge.
    // The look-ahead of the player's own car driven by the computer: points this many seconds
    // ahead at its speed, at least c_EdgeLookMin metres.
    static constexpr float c_EdgeLookAhead[] = {0.5f, 0.9f};
    static constexpr float c_EdgeLookMin = 14.0f;

    static constexpr float c_BossDeadZone = 0.995f;      // cosine: about 6 degrees
    static constexpr float c_BossContactDistance = 7.0f; // centre to centre, a ram that landed
    static constexpr float c_BossBackOffTime = 1.2f;
    static constexpr float c_BossCrateReach = 45.0f; // a crate this close is fetched first,
    static constexpr float c_BossRepairBelow = 0.5f; // by a car with a corner this damaged
    // The steering toward the boss: facing is the cosine between the car's heading and the
    // way to the boss, right whether the boss lies to its right.
    static float BossSteer(float facing, bool right) {
        if (facing >= c_BossDeadZone) return 0.0f;
        float k = facing < 0.9f ? 1.0f : (1.0f - facing) * 10.0f;
        return (right ? 2.0f : -2.0f) * k;
    }

    MinMaxFloat m_randomDecisionTime{5.0f, 10.0f};
    // Drives the player's own car (the simulator's autopilot): the car stays the player's.
    bool m_autopilot = false;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    void Update() override;

    void StartGame() override;
    void Reset() override;

    void NextRandomDecision(float time);
    void PickRandomDecision();

    float Skill() const { return m_skill; }
    float Agressivity() const { return m_agressivity; }
    float RubberBandingFactor() const { return m_rubberBandingFactor; }
    float Steer() const { return m_steer; }
    bool FirstDecision() const { return m_firstDecision; }
    const std::optional<glm::vec3>& RaceTarget() const { return m_raceTarget; }
    // Tests: fixed aggressiveness and skill instead of the level's.
    void SetBehaviour(float agressivity, float skill) {
        m_agressivity = agressivity;
        m_skill = skill;
    }
    // Re-reads the level (aggressiveness, skill, race mode) and the sensors.
    void Setup();

private:
    // What a decision steers at: a point (none: the driver wanders) and how it is followed.
    struct Aim {
        std::optional<glm::vec3> target;
        bool raceTarget = false;   // followed without the aggressiveness draw
        bool stillPrey = false;    // a car standing still: hunted as in a showdown
        bool armed = false;        // a car to aim a weapon at
        bool keepStraight = false; // a chased car dropping mines or fire holds its line
    };
    // One decision: the boss, the sensors, the edge ahead, then the target of ChooseTarget.
    void ResolveSensors();
    // The player's own car driven by the computer (m_autopilot) looks farther ahead than its
    // far sensor, along the way it moves: whether the edge (the void, beyond a round arena's
    // radius, a warned tile) lies where it will be in c_EdgeLookAhead seconds. Not in a
    // showdown, where it hunts the last cars wherever they are, as every driver does.
    bool EdgeAhead(const Car& car) const;
    // Swerves from what the close side sensors see (in a showdown only the edge); true if so.
    bool SwerveFromSides(bool showdown);
    Aim ChooseTarget(Car& car, Car* closest, float distance, bool showdown) const;
    // No target: off what the far sensors see, otherwise now and then straight on.
    void Wander();
    void SteerAt(const Car& car, const Aim& aim, float distance, bool showdown);
    // The heading change (degrees, -180 to 180) since the last call; yaw is the heading now.
    float TurnSinceLastDecision(float yaw);
    void RamBoss(Car& car, const glm::vec3& boss);
    // The nearest living car standing still within c_StillPreyReach, or nullptr.
    Car* StillPrey(const Car& car, const Car* closest, float closestDistance) const;
    void ResolveRaceTarget();
    void UpdateRubberBanding();
    bool Blocked(CarSensor* s) const;
    // Where the running bonus or a crate in reach asks to go; nullopt when they do not.
    // keepStraight: a chased car that drops mines or fire holds its line.
    std::optional<glm::vec3> BonusTarget(Car& car, Car* closest, float distance, bool showdown,
                                         bool& keepStraight) const;

    float m_agressivity = 1.0f;
    float m_skill = 0.5f;
    const CarTrack* m_track = nullptr; // the track followed in this match; nullptr: roam
    bool m_firstDecision = true;
    std::optional<glm::vec3> m_raceTarget;
    int m_lastCpIndex = -1;
    float m_rubberBandingFactor = 1.0f;
    float m_steer = 0.0f;
    double m_backOffUntil = -1.0; // game time the driver turns back to the boss
    float m_circleTurn = 0.0f;    // degrees turned while hunting without aiming (signed)
    float m_lastYaw = 0.0f;       // heading at the last decision, degrees
    bool m_hadYaw = false;
    double m_breakOffUntil = -1.0; // game time a hunter that circled turns back to its prey
    // On a track the far sensors are read only while the driver has no point of the racing
    // line to aim at (it has one from its first decision on): with one they are off, since a
    // trigger volume costs the physics every step whether anyone reads it or not.
    void UpdateFarSensors();
    bool m_farSensorsOff = false;
    CarSensor* m_sensorFarFront = nullptr;
    CarSensor* m_sensorFarRight = nullptr;
    CarSensor* m_sensorCloseLeft = nullptr;
    CarSensor* m_sensorCloseRight = nullptr;
};
