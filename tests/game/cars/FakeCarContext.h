/*
 * Answers a car's questions about the match from plain fields and keeps a log of what the car
 * reports back. A test sets the answers, steps or hits the car, then reads the lists and counters.
 * CarTestWorld gives one instance to each car it makes, so the answers hold for all of them and
 * their reports share the same lists. Nothing here empties the log, so a test that wants to see
 * the effect of a single hit clears the list first.
 */
#pragma once
// A small stand-in for the match around a car: answers set by the test, and every call the
// car makes to its surroundings recorded.
#include <string>
#include <vector>

#include "game/cars/CarContext.h"

struct FakeCarContext : CarContext {
    struct Out {
        Car* car;
        CarOutCause cause;
        Car* killer;
    };
    // Answers.
    int carsAlive = 1;
    // The defaults leave damage as it is: a ramp of 1 scales nothing, and cars can be harmed in a
    // match that is being played.
    float ramp = 1.0f;
    bool harmable = true;
    bool inPlay = true;
    bool announceKill = true;
    glm::vec3 heading{0.0f};
    const CarTrack* track = nullptr;
    std::optional<CarDriverTuning> tuning;
    std::optional<glm::vec3> boss;
    std::optional<glm::vec3> crate;
    bool showdown = false;
    std::optional<glm::vec3> objective;    // the arena's own game (the football arena's ball)
    std::optional<float> radius;           // a round arena's
    Car* closest = nullptr;                // the nearest other car
    std::vector<Engine::Handle<Car>> cars; // the match's cars, for the sensors
    // Calls seen.
    std::vector<Out> outs;
    std::vector<CarHaptic> haptics;
    std::vector<std::string> effects;
    struct Played {
        std::string id;
        float volume;
    };
    std::vector<Played> sounds;
    std::vector<bool> driftHaptics;
    int impactLines = 0;
    Car* player = nullptr;
    Engine::SkidMarks* skids = nullptr;
    int slowMos = 0, deaths = 0, snapshots = 0;

    int CarsAlive() const override { return carsAlive; }
    std::span<const Engine::Handle<Car>> Cars() const override { return cars; }
    float DamageRamp() const override { return ramp; }
    bool Harmable(const Car&) const override { return harmable; }
    bool InPlay() const override { return inPlay; }
    glm::vec3 RecoveryHeading(const glm::vec3&) const override { return heading; }
    const CarTrack* Track() const override { return track; }
    std::optional<CarDriverTuning> DriverTuning() const override { return tuning; }
    std::optional<glm::vec3> BossPosition() const override { return boss; }
    bool Showdown() const override { return showdown; }
    std::optional<glm::vec3> ArenaObjective(const Car&) const override { return objective; }
    std::optional<float> ArenaRadius() const override { return radius; }
    // distance is written only when closest is set; on a null return the caller's value stays as
    // it was.
    Car* ClosestCar(const Car& car, float& distance) const override {
        if (closest) distance = glm::distance(closest->GetPosition(), car.GetPosition());
        return closest;
    }
    // The range is ignored: a crate that is set is reported however far off it is. Without one, at
    // is left untouched.
    bool NearestCrate(const Car&, float, glm::vec3& at) const override {
        if (crate) at = *crate;
        return crate.has_value();
    }
    // Appends without merging, so a car reported out twice shows up as two entries.
    void CarOut(Car& car, CarOutCause cause, Car* killer) override { outs.push_back({&car, cause, killer}); }
    void Haptic(CarHaptic kind) override { haptics.push_back(kind); }
    bool AnnounceKill() override { return announceKill; }
    void AnnounceDeath() override { ++deaths; }
    void DeadSnapshot() override { ++snapshots; }
    void SlowMo(float, float) override { ++slowMos; }
    Engine::GameObject* Particle(const std::string& id, const glm::vec3&) override {
        effects.push_back(id);
        return nullptr;
    }
    void Sound(const std::string& id, float volume, float) override { sounds.push_back({id, volume}); }
    void AnnounceImpact() override { ++impactLines; }
    void DriftHaptics(bool on) override { driftHaptics.push_back(on); }
    Car* PlayerCar() const override { return player; }
    Engine::SkidMarks* SkidMarks() const override { return skids; }
    int SoundCount(const std::string& id) const {
        int n = 0;
        for (const Played& p : sounds) n += p.id == id ? 1 : 0;
        return n;
    }
    // Shares effects with Particle, so the list doesn't tell which of the two calls asked for an
    // id. Both return null.
    Engine::Transform* Pooled(const std::string& id) override {
        effects.push_back(id);
        return nullptr;
    }
};
