#pragma once
// What a car, its driver and its parts may know and tell of the match around them: the one
// way from a car to its surroundings. The match director (CarsManager) implements it and
// hands it to every car it builds, before the driver is added; the driver and the car's
// parts reach it through their car. A car built on its own (the driving test ground, tests)
// keeps the stand-alone default: an open arena, no track, no match, no feedback.
// It has four sides, each an interface of its own (CarArena, CarMatch, CarFeedback,
// CarWeapons), so a part that needs only one can be handed only that one.
// The director outlives the cars it builds (they are its children), so a car keeps a plain
// pointer.
#include <optional>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "game/core/MinMax.h"

namespace Engine {
class BoxCollider;
class Collider;
class GameObject;
class SkidMarks;
class Transform;
class VirtualCamera;
} // namespace Engine

class Car;
class GeneralSettings;

enum class CarHaptic { Light, Medium, Heavy };

// Why a car left the match.
enum class CarOutCause { Wreck, Fall, Finish };

// A track to follow (the race's checkpoints), for computer drivers.
class CarTrack {
public:
    virtual ~CarTrack() = default;
    virtual int CheckpointsCount() const = 0;
    // The last checkpoint a car passed (-1 before the first); nullopt for a car that keeps
    // no race progress.
    virtual std::optional<int> LastCheckpoint(const Car& car) const = 0;
    // The player's last checkpoint; nullopt without a player's race.
    virtual std::optional<int> PlayerCheckpoint() const = 0;
    // Where a driver of that skill aims after a checkpoint.
    virtual glm::vec3 PointAfter(int checkpoint, float skill) const = 0;
};

// What a point that moves a little each frame (a computer driver's edge sensor) keeps of the
// ground under it between asks: the layers of "Ground" (0: looked up on every ask) and the
// static boxes its last rays hit, the latest first (two: where two road pieces meet, a
// sensor passes from one to the other and back). While the point's ray still runs into one
// of them from above, the ray would hit it again, and the answer "ground below" needs no cast.
// The asker may add a hint for one ask: a collider the ground under it is likely to be (a
// sensor's car offers the piece of road its own ground ray found).
struct GroundMemo { // NOLINT(bugprone-reserved-identifier): __i0 is the implicit copy's own loop over boxes
    int groundMask = 0;
    Engine::Handle<Engine::BoxCollider> boxes[2];
    Engine::Collider* hint = nullptr;
};

// How the level wants its computer drivers to drive.
struct CarDriverTuning {
    float agressivity = 1.0f;
    MinMaxFloat skill{0.0f, 1.0f};
};

// The arena around a car: its ground, bounds, hazards, objectives and track, and the nodes
// its leftovers go under.
class CarArena {
public:
    virtual ~CarArena() = default;

    // Height of the ground under a point; negative infinity above the void.
    virtual float GroundHeight(const glm::vec3& position) const;
    // Whether there is any ground under a point (not the void): GroundHeight is finite.
    // memo (may be null) carries what the last ask of the same moving point found.
    virtual bool GroundBelow(const glm::vec3& position, GroundMemo* memo = nullptr) const;
    // Below this height a car is out of the match.
    virtual float KillHeight() const { return -100.0f; }
    // Radius of a round arena's playing field; nullopt when the field has no such bound.
    virtual std::optional<float> ArenaRadius() const { return std::nullopt; }
    // Where the arena's own game wants this computer car to drive (the football arena's
    // ball), or nothing to hunt cars as usual.
    virtual std::optional<glm::vec3> ArenaObjective(const Car& /*car*/) const { return std::nullopt; }
    // In a boss fight, where the boss stands while it can still be beaten (computer drivers
    // ram it); nothing outside one.
    virtual std::optional<glm::vec3> BossPosition() const { return std::nullopt; }
    // A point a driver should keep off (a warned or missing floor tile).
    virtual bool IsHazard(const glm::vec3& /*position*/) const { return false; }
    // Heading a recovered car is turned to (the track's tangent); zero keeps its heading.
    virtual glm::vec3 RecoveryHeading(const glm::vec3& /*position*/) const { return glm::vec3(0.0f); }
    // The track to follow; nullptr when drivers roam the arena.
    virtual const CarTrack* Track() const { return nullptr; }
    // Node scorch marks are put under (nullptr: the scene root).
    virtual Engine::Transform* LevelNode() const { return nullptr; }
    // Node broken-off parts are put under (nullptr: the scene root).
    virtual Engine::Transform* ArenaNode() const { return nullptr; }
};

// The match a car plays: the other cars, the damage ramp, who may be harmed, the drivers'
// tuning, and where a car that leaves is reported.
class CarMatch {
public:
    virtual ~CarMatch() = default;

    // Living cars of the match, at least 1 (a leaving car's rank).
    virtual int CarsAlive() const { return 1; }
    // Every car of the match, wrecked ones too (a driver's sensors look among them for the
    // others); none outside a match.
    virtual std::span<const Engine::Handle<Car>> Cars() const { return {}; }
    // The nearest other living car, and its distance; nullptr when there is none.
    virtual Car* ClosestCar(const Car& /*car*/, float& distance) const {
        distance = 0.0f;
        return nullptr;
    }
    // The match's damage ramp at this moment (it grows with the match's length).
    virtual float DamageRamp() const { return 1.0f; }
    // The last few cars of a fight: they seek each other across the arena and the damage
    // ramp is at its top, so the match cannot stall with cars that never meet.
    virtual bool Showdown() const { return false; }
    // Whether a car may be harmed at all now (a car that finished its race may not).
    virtual bool Harmable(const Car& /*car*/) const { return true; }
    // Whether the match is being played (impact feedback only then).
    virtual bool InPlay() const { return false; }
    // The level's tuning of computer drivers; nullopt keeps a driver's own.
    virtual std::optional<CarDriverTuning> DriverTuning() const { return std::nullopt; }
    // The player's rank (a low rank's car cannot be destroyed).
    virtual int PlayerRank() const { return 1; }
    // Shared game tuning (rubber banding and the like); nullptr without one.
    virtual const GeneralSettings* Settings() const { return nullptr; }
    // A car left the match; killer is the car credited with a wreck (may be null).
    virtual void CarOut(Car& /*car*/, CarOutCause /*cause*/, Car* /*killer*/) {}
};

// Where a car's feedback goes: cameras, haptics, the announcer, the mix, slow motion,
// particles, pooled effects and sounds.
class CarFeedback {
public:
    virtual ~CarFeedback() = default;

    // A virtual camera of the rig by name ("GameCamera", "RaceCamera", "IntroCamera").
    virtual Engine::VirtualCamera* VirtualCamera(const std::string& /*name*/) const { return nullptr; }
    virtual void Haptic(CarHaptic /*kind*/) {}
    // The announcer's kill line; true when one was played.
    virtual bool AnnounceKill() { return false; }
    // The announcer's line for the player's death, and the mixer snapshot that goes with it.
    virtual void AnnounceDeath() {}
    virtual void DeadSnapshot() {}
    // Slows the game down to timeScale for duration seconds.
    virtual void SlowMo(float /*duration*/, float /*timeScale*/) {}
    // A one-shot particle effect at a point; nullptr when there is none of that id.
    virtual Engine::GameObject* Particle(const std::string& /*id*/, const glm::vec3& /*at*/) { return nullptr; }
    // A pooled object (sparks, scorch marks); nullptr when the pool has none of that id.
    virtual Engine::Transform* Pooled(const std::string& /*id*/) { return nullptr; }
    // Gives back an object taken with Pooled; without a pool it is destroyed.
    virtual void ReturnPooled(Engine::Transform* object);
    // A sound by id at a world point, volume 0 to 1 before the fall-off with the distance
    // to the player's car (weapons, bonus effects).
    virtual void SoundAt(const std::string& /*id*/, const glm::vec3& /*at*/, float /*volume*/) {}
    // The announcer's line for a bonus the player's car took.
    virtual void AnnounceBonus(const std::string& /*bonusId*/) {}
    // A short camera shake (the hammer's strike on the player's side).
    virtual void CameraShake(float /*duration*/, float /*amplitude*/) {}
};

// What crates and weapons on a car need of the match: the player's car, race positions,
// the nearest crate, sounds, the announcer, the drift pulses and the skid marks.
class CarWeapons {
public:
    virtual ~CarWeapons() = default;

    // The player's car of the match; nullptr without one.
    virtual Car* PlayerCar() const { return nullptr; }
    // A car's race position (1 leads); 1 outside races.
    virtual int RacePosition(const Car& /*car*/) const { return 1; }
    // The nearest crate lying in the arena within maxDistance of the car; false when none.
    virtual bool NearestCrate(const Car& /*car*/, float /*maxDistance*/, glm::vec3& /*at*/) const { return false; }
    // A one-shot sound of the game's sound list (volume 0..1, pitch 1 as recorded).
    virtual void Sound(const std::string& /*id*/, float /*volume*/, float /*pitch*/) {}
    // The announcer's line for a hit of the player's car.
    virtual void AnnounceImpact() {}
    // The repeated light pulses of the player's drift: on or off.
    virtual void DriftHaptics(bool /*on*/) {}
    // The match's skid marks; nullptr where none are drawn.
    virtual Engine::SkidMarks* SkidMarks() const { return nullptr; }
};

// The whole context: the four sides together, as the match director implements it.
class CarContext : public CarArena, public CarMatch, public CarFeedback, public CarWeapons {
public:
    // The stand-alone context of a car built outside a match.
    static CarContext& Standalone();
};
