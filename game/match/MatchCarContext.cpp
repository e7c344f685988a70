/*
 * Forwards each question a car asks about its match to the match director, and sends back the
 * events a car causes, such as leaving the match or shaking the camera. Nothing is cached or
 * decided here, so an answer is as current as the director's own state, and a rule of the match is
 * changed there. The director is held by reference and must outlive this object.
 */
#include "game/match/MatchCarContext.h"

#include "game/match/CarsManager.h"

float MatchCarContext::KillHeight() const { return m_director.KillHeight(); }
// An empty optional passes through unchanged, so the caller has to test it before use.
std::optional<float> MatchCarContext::ArenaRadius() const { return m_director.ArenaRadius(); }
std::optional<glm::vec3> MatchCarContext::ArenaObjective(const Car& car) const {
    return m_director.ArenaObjective(car);
}
std::optional<glm::vec3> MatchCarContext::BossPosition() const { return m_director.BossPosition(); }
bool MatchCarContext::IsHazard(const glm::vec3& position) const { return m_director.IsHazard(position); }
glm::vec3 MatchCarContext::RecoveryHeading(const glm::vec3& position) const {
    return m_director.RecoveryHeading(position);
}
const CarTrack* MatchCarContext::Track() const { return m_director.Track(); }
Engine::Transform* MatchCarContext::LevelNode() const { return m_director.LevelNode(); }
Engine::Transform* MatchCarContext::ArenaNode() const { return m_director.ArenaNode(); }

int MatchCarContext::CarsAlive() const { return m_director.CarsAlive(); }
// The span is a view that copies no handles. Use it at once: a change to the list behind it can
// leave it stale.
std::span<const Engine::Handle<Car>> MatchCarContext::Cars() const { return m_director.Cars(); }
Car* MatchCarContext::ClosestCar(const Car& car, float& distance) const { return m_director.ClosestCar(car, distance); }
float MatchCarContext::DamageRamp() const { return m_director.DamageRamp(); }
bool MatchCarContext::Showdown() const { return m_director.Showdown(); }
bool MatchCarContext::Harmable(const Car& car) const { return m_director.Harmable(car); }
bool MatchCarContext::InPlay() const { return m_director.InPlay(); }
std::optional<CarDriverTuning> MatchCarContext::DriverTuning() const { return m_director.DriverTuning(); }
// The killer goes on as the pointer it came as, with no null test on the way.
void MatchCarContext::CarOut(Car& car, CarOutCause cause, Car* killer) { m_director.CarOut(car, cause, killer); }

Engine::VirtualCamera* MatchCarContext::VirtualCamera(const std::string& name) const {
    return m_director.VirtualCamera(name);
}
void MatchCarContext::CameraShake(float duration, float amplitude) { m_director.CameraShake(duration, amplitude); }

Car* MatchCarContext::PlayerCar() const { return m_director.PlayerCar(); }
int MatchCarContext::RacePosition(const Car& car) const { return m_director.RacePosition(car); }
// The director gets the caller's own vector by reference, so the bool result and the position come
// from the same call.
bool MatchCarContext::NearestCrate(const Car& car, float maxDistance, glm::vec3& at) const {
    return m_director.NearestCrate(car, maxDistance, at);
}
Engine::SkidMarks* MatchCarContext::SkidMarks() const { return m_director.SkidMarks(); }
