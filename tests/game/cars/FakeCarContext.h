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
    float ramp = 1.0f;
    bool harmable = true;
    bool inPlay = true;
    bool announceKill = true;
    glm::vec3 heading{0.0f};
    const CarTrack* track = nullptr;
    std::optional<CarDriverTuning> tuning;
    // Calls seen.
    std::vector<Out> outs;
    std::vector<CarHaptic> haptics;
    std::vector<std::string> effects;
    int slowMos = 0, deaths = 0, snapshots = 0;

    int CarsAlive() const override { return carsAlive; }
    float DamageRamp() const override { return ramp; }
    bool Harmable(const Car&) const override { return harmable; }
    bool InPlay() const override { return inPlay; }
    glm::vec3 RecoveryHeading(const glm::vec3&) const override { return heading; }
    const CarTrack* Track() const override { return track; }
    std::optional<CarDriverTuning> DriverTuning() const override { return tuning; }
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
    Engine::Transform* Pooled(const std::string& id) override {
        effects.push_back(id);
        return nullptr;
    }
};
