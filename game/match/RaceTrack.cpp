/*
 * Answers a race driver's questions by asking the match director afresh on each call and storing
 * no result, so a query made without an arena, a player's car or a progress component gets 0, an
 * empty optional or the origin.
 */
#include "game/match/RaceTrack.h"

#include "engine/core/GameObject.h"
#include "game/cars/Car.h"
#include "game/match/Arena.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"

int RaceTrack::CheckpointsCount() const {
    Arena* a = m_director.CurrentArena();
    return a ? a->CheckpointsCount() : 0;
}

std::optional<int> RaceTrack::LastCheckpoint(const Car& car) const {
    if (auto* rp = car.gameObject()->GetComponent<CarRaceProgress>()) return rp->CurrentCheckpoint();
    return std::nullopt;
}

std::optional<int> RaceTrack::PlayerCheckpoint() const {
    Car* p = m_director.GetPlayerCar();
    return p ? LastCheckpoint(*p) : std::nullopt;
}

glm::vec3 RaceTrack::PointAfter(int checkpoint, float skill) const {
    Arena* a = m_director.CurrentArena();
    // The origin can also be a real point; CheckpointsCount() is 0 when the arena is missing.
    return a ? a->GetInterpolatedPositionAfter(checkpoint, skill) : glm::vec3(0.0f);
}
