#pragma once
// The track a race's computer drivers follow: the arena's checkpoints and racing line, and
// the race progress of the match's cars. The match director owns one and hands it out
// (CarContext::Track) while a race is played.
#include <optional>

#include "game/cars/CarContext.h"

class CarsManager;

class RaceTrack final : public CarTrack {
public:
    explicit RaceTrack(const CarsManager& director) : m_director(director) {}

    int CheckpointsCount() const override;
    std::optional<int> LastCheckpoint(const Car& car) const override;
    std::optional<int> PlayerCheckpoint() const override;
    glm::vec3 PointAfter(int checkpoint, float skill) const override;

private:
    const CarsManager& m_director;
};
