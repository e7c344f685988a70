#pragma once
// The car context of a match: the scene's services (SceneCarContext) with the match itself
// (its arena, its cars, its rules, its cameras) answered by the match director. The director
// owns one and hands it to every car it builds.
#include "game/match/SceneCarContext.h"

class CarsManager;

class MatchCarContext final : public SceneCarContext {
public:
    explicit MatchCarContext(CarsManager& director) : m_director(director) {}

    // The arena.
    float KillHeight() const override;
    std::optional<float> ArenaRadius() const override;
    std::optional<glm::vec3> ArenaObjective(const Car& car) const override;
    std::optional<glm::vec3> BossPosition() const override;
    bool IsHazard(const glm::vec3& position) const override;
    glm::vec3 RecoveryHeading(const glm::vec3& position) const override;
    const CarTrack* Track() const override;
    Engine::Transform* LevelNode() const override;
    Engine::Transform* ArenaNode() const override;
    // The match.
    int CarsAlive() const override;
    std::span<const Engine::Handle<Car>> Cars() const override;
    Car* ClosestCar(const Car& car, float& distance) const override;
    float DamageRamp() const override;
    bool Showdown() const override;
    bool Harmable(const Car& car) const override;
    bool InPlay() const override;
    std::optional<CarDriverTuning> DriverTuning() const override;
    void CarOut(Car& car, CarOutCause cause, Car* killer) override;
    // Feedback.
    Engine::VirtualCamera* VirtualCamera(const std::string& name) const override;
    void CameraShake(float duration, float amplitude) override;
    // Crates and weapons.
    Car* PlayerCar() const override;
    int RacePosition(const Car& car) const override;
    bool NearestCrate(const Car& car, float maxDistance, glm::vec3& at) const override;
    Engine::SkidMarks* SkidMarks() const override;

private:
    CarsManager& m_director;
};
