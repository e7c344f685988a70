#include "game/drivers/IAPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamages.h"
#include "game/drivers/CarSensor.h"
#include "game/drivers/RivalGrowth.h"
#include "game/drivers/RubberBanding.h"
#include "game/progression/GeneralSettings.h"

REGISTER_COMPONENT(IAPilot)

void IAPilot::Deserialize(const Engine::Fields& f) {
    DeserializePilot(f);
    if (f.Has("randomDecisionTime")) {
        Engine::Fields r = f.Child("randomDecisionTime");
        r.Get("min", m_randomDecisionTime.min);
        r.Get("max", m_randomDecisionTime.max);
        r.CheckAllRead();
    }
    f.Get("autopilot", m_autopilot);
}

void IAPilot::Awake() {
    Pilot::Awake();
    Setup();
}

void IAPilot::Setup() {
    Car* car = GetCar();
    if (!car) return;
    if (!m_autopilot) car->SetPlayer(false, true);
    // The sensors drive the decisions, also on an autopiloted player's car.
    if (Engine::Transform* s = car->GetSensorsRoot()) s->gameObject()->SetActive(true);
    Engine::Transform* root = car->GetSensorsRoot();
    auto sensor = [root](const char* path) -> CarSensor* {
        Engine::Transform* t = root ? root->Find(path) : nullptr;
        if (!t) return nullptr;
        CarSensor* s = t->gameObject()->GetComponent<CarSensor>();
        if (!s) s = t->gameObject()->AddComponent<CarSensor>();
        return s;
    };
    m_sensorFarFront = sensor("SensorFar/SensorFront");
    m_sensorFarRight = sensor("SensorFar/SensorRight");
    m_sensorCloseLeft = sensor("SensorClose/SensorLeft");
    m_sensorCloseRight = sensor("SensorClose/SensorRight");
    for (CarSensor* s : {m_sensorFarFront, m_sensorFarRight, m_sensorCloseLeft, m_sensorCloseRight})
        if (s) s->Init();
    // The driver reads four of the six volumes (it swerves from the far right one and the far
    // front one only): the other two stay off, so they are never updated.
    for (const char* unread : {"SensorFar/SensorLeft", "SensorClose/SensorFront"})
        if (Engine::Transform* t = root ? root->Find(unread) : nullptr) t->gameObject()->SetActive(false);
    if (std::optional<CarDriverTuning> tuning = car->Context().DriverTuning()) {
        m_agressivity = tuning->agressivity;
        m_skill = tuning->skill.value();
        // Rivals of a higher-ranked player drive better and harder; the player's own car
        // (the simulator's autopilot) drives as it always does.
        if (!m_autopilot) {
            const float t = RivalGrowth::Driving(car->Context().PlayerRank());
            m_skill = std::min(1.0f, m_skill + RivalGrowth::c_RankSkill * t);
            m_agressivity = std::min(1.0f, m_agressivity + RivalGrowth::c_RankAgressivity * t);
        }
    }
}

bool IAPilot::Blocked(CarSensor* s) const { return s && s->IsHittingObstacle(); }

void IAPilot::StartGame() {
    Pilot::StartGame();
    m_track = Context().Track();
    if (Car* car = GetCar()) {
        car->SetSpeed(1.0f);
        car->SetSteer(0.0f);
    }
    m_steer = 0.0f;
    m_rubberBandingFactor = 1.0f;
    m_firstDecision = !m_track;
    if (!m_track) NextRandomDecision(Engine::Rng::Range(1.5f, 2.0f));
}

void IAPilot::Reset() {
    Pilot::Reset();
    CancelInvoke("GoStraight");
    CancelInvoke("PickRandomDecision");
    for (CarSensor* s : {m_sensorFarFront, m_sensorFarRight, m_sensorCloseLeft, m_sensorCloseRight})
        if (s) s->Reset();
    m_raceTarget.reset();
    UpdateFarSensors();
    m_rubberBandingFactor = 1.0f;
    m_lastCpIndex = -1;
    m_steer = 0.0f;
    m_backOffUntil = -1.0;
    m_circleTurn = 0.0f;
    m_hadYaw = false;
    m_breakOffUntil = -1.0;
}

void IAPilot::Update() {
    Car* car = GetCar();
    if (!car) return;
    if (m_canDrive && car->IsPlaying() && car->Alive() && car->OnGround()) {
        if (m_track) {
            if (m_raceTarget) UpdateRubberBanding();
            ResolveRaceTarget();
        }
        UpdateFarSensors();
        ResolveSensors();
        car->SetSpeed(m_rubberBandingFactor);
    } else {
        car->SetSpeed(0.0f);
    }
    car->SetSteer(m_steer);
}

void IAPilot::UpdateFarSensors() {
    const bool off = m_track && m_raceTarget;
    if (off == m_farSensorsOff) return;
    m_farSensorsOff = off;
    for (CarSensor* s : {m_sensorFarFront, m_sensorFarRight})
        if (s) s->gameObject()->SetActive(!off);
}

void IAPilot::ResolveSensors() {
    Car* car = GetCar();
    if (!m_track)
        if (std::optional<glm::vec3> boss = car->Context().BossPosition()) {
            RamBoss(*car, *boss);
            return;
        }
    if (!m_track && m_firstDecision) return; // drive straight out of the spawn
    float distance = 0.0f;
    Car* closest = car->Context().ClosestCar(*car, distance);
    // In a showdown a car beside it is the prey, not an obstacle: only edges make it swerve.
    const bool showdown = !m_track && car->Context().Showdown();
    if (SwerveFromSides(showdown)) return;
    // Whatever it is after, a driver does not follow it over the edge it sees ahead: it turns
    // back toward the middle of the arena (a prey, a crate or the ball by the edge is left).
    if (!m_track &&
        ((m_sensorFarFront && m_sensorFarFront->SeesEdge()) || (m_autopilot && !showdown && EdgeAhead(*car)))) {
        m_steer = EdgeSteer(car->GetDirection(), car->GetPosition());
        NextRandomDecision(-1.0f);
        return;
    }
    const Aim aim = ChooseTarget(*car, closest, distance, showdown);
    if (aim.keepStraight) {
        m_steer = 0.0f;
        return;
    }
    if (!aim.target) {
        Wander();
        return;
    }
    SteerAt(*car, aim, distance, showdown);
}

bool IAPilot::EdgeAhead(const Car& car) const {
    glm::vec3 way = car.GetVelocity();
    way.y = 0.0f;
    const float speed = glm::length(way);
    if (speed < c_StillSpeed) {
        way = car.GetDirection();
        way.y = 0.0f;
    }
    way = Engine::SafeNormalize(way);
    const std::optional<float> radius = car.Context().ArenaRadius();
    const glm::vec3 at = car.GetPosition();
    for (const float seconds : c_EdgeLookAhead) {
        glm::vec3 p = at + way * std::max(c_EdgeLookMin, speed * seconds);
        p.y = at.y + 1.0f;
        if (car.Context().IsHazard(p)) return true;
        if (radius ? p.x * p.x + p.z * p.z > *radius * *radius : !car.Context().GroundBelow(p)) return true;
    }
    return false;
}

bool IAPilot::SwerveFromSides(bool showdown) {
    auto blocked = [this, showdown](CarSensor* s) { return showdown ? s && s->SeesEdge() : Blocked(s); };
    if (blocked(m_sensorCloseLeft)) {
        m_steer = 2.0f;
        if (!m_track) NextRandomDecision(-1.0f);
        return true;
    }
    if (blocked(m_sensorCloseRight)) {
        m_steer = -2.0f;
        if (!m_track) NextRandomDecision(-1.0f);
        return true;
    }
    return false;
}

IAPilot::Aim IAPilot::ChooseTarget(Car& car, Car* closest, float distance, bool showdown) const {
    Aim aim;
    if (std::optional<glm::vec3> b = BonusTarget(car, closest, distance, showdown, aim.keepStraight)) {
        aim.target = b;
        aim.raceTarget = true; // followed without the aggressiveness draw
        // A weapon that hits what is ahead (the guns, the hammer) is aimed as a hunter aims.
        aim.armed = Aims(car.ActiveBonus());
    } else if (aim.keepStraight) {
        return aim;
    } else if (m_raceTarget) {
        aim.target = m_raceTarget;
        aim.raceTarget = true;
    } else if (Car* still = showdown || m_agressivity <= 0.0f ? nullptr : StillPrey(car, closest, distance)) {
        // A car standing still is hunted first, the ball players leave the ball for it: a car
        // that does nothing is not left to outlast the others. (A driver with no
        // aggressiveness at all flees every car, a still one too.)
        aim.target = still->GetPosition();
        aim.stillPrey = true;
    } else if (std::optional<glm::vec3> objective = showdown ? std::nullopt : car.Context().ArenaObjective(car)) {
        // The arena's own game (the football arena's ball), but not in a showdown: the last
        // cars go for each other, or a match of ball players never ends.
        aim.target = objective;
    } else if (closest && Chases(distance, showdown)) {
        aim.target = closest->GetPosition();
        aim.stillPrey = m_agressivity > 0.0f && IsStill(closest->GetVelocity());
        // In a showdown it aims where the prey will be and keeps its nose on it: two cars that
        // only steer at each other's present position end up circling for ever.
        if (showdown) *aim.target += closest->GetVelocity() * InterceptLead(distance, glm::length(car.GetVelocity()));
    }
    return aim;
}

void IAPilot::Wander() {
    if (Blocked(m_sensorFarRight)) {
        m_steer = -4.0f;
        NextRandomDecision(-1.0f);
    } else if (Blocked(m_sensorFarFront)) {
        m_steer = Engine::Rng::Chance(0.5f) ? -4.0f : 4.0f;
        NextRandomDecision(-1.0f);
    } else if (Engine::Rng::Chance(0.5f)) {
        m_steer = 0.0f;
    }
}

void IAPilot::SteerAt(const Car& car, const Aim& aim, float distance, bool showdown) {
    glm::vec3 fwd = car.GetDirection();
    glm::vec3 to = *aim.target - car.GetPosition();
    fwd.y = 0.0f;
    to.y = 0.0f;
    float fl = glm::length(fwd), tl = glm::length(to);
    if (fl < 1e-5f || tl < 1e-5f) {
        m_steer = 0.0f;
        return;
    }
    fwd /= fl;
    to /= tl;
    float d = glm::dot(fwd, to);
    // Close to its prey but not facing it, a hunter takes a run-up instead of turning on the
    // spot beside it (two hunters turning at each other circle side by side).
    const bool hunting = ((showdown || aim.stillPrey) && !aim.raceTarget) || aim.armed;
    const bool aimed = d >= (aim.raceTarget || hunting ? 0.99f : 0.66f) && (!hunting || OnAim(d, tl));
    const float turned = TurnSinceLastDecision(glm::degrees(std::atan2(fwd.x, fwd.z)));
    if (!hunting || aimed) m_circleTurn = 0.0f;
    const double now = Engine::Time::time;
    if (hunting && !aimed && TurnedFullCircle(turned)) m_breakOffUntil = now + c_BreakOffTime;
    if (aimed || (hunting && RunsUp(distance, d)) || (hunting && now < m_breakOffUntil)) {
        m_steer = 0.0f;
        return;
    }
    // Positive when the target is to the right (a positive turn about Y is clockwise from above).
    bool right = glm::cross(fwd, to).y > 0.0f;
    bool pursue = aim.raceTarget || hunting || Engine::Rng::Value() <= m_agressivity;
    float k = d < 0.6f ? 1.0f : 1.0f - std::fabs(d);
    // A hunter turns onto its prey firmly until it is nearly in line: the gentle 1 - d of an
    // ordinary chase leaves it circling a car that stands still, 15 m off, for minutes.
    if (hunting) k = std::max({k, c_AimSteer, std::min(1.0f, (1.0f - d) * 10.0f)});
    float s = (right ? 2.0f : -2.0f) * k;
    m_steer = pursue ? s : -s;
}

float IAPilot::TurnSinceLastDecision(float yaw) {
    float turned = m_hadYaw ? yaw - m_lastYaw : 0.0f;
    if (turned > 180.0f) turned -= 360.0f;
    if (turned < -180.0f) turned += 360.0f;
    m_lastYaw = yaw;
    m_hadYaw = true;
    return turned;
}

Car* IAPilot::StillPrey(const Car& car, const Car* closest, float closestDistance) const {
    Car* best = nullptr;
    float bestDistance = c_StillPreyReach;
    for (const Engine::Handle<Car>& h : car.Context().Cars()) {
        Car* other = h.Get();
        if (!other || other == &car || !other->Alive() || !IsStill(other->GetVelocity())) continue;
        const float d = glm::distance(other->GetPosition(), car.GetPosition());
        if (d < bestDistance) {
            bestDistance = d;
            best = other;
        }
    }
    // A moving car much nearer is still the one to deal with first.
    if (best && closest && closest != best && closestDistance < c_ChaseDistance &&
        closestDistance * 2.0f < bestDistance)
        return nullptr;
    return best;
}

void IAPilot::RamBoss(Car& car, const glm::vec3& boss) {
    // Only the arena's edge makes it swerve: there are no other cars to keep off.
    if (m_sensorCloseLeft && m_sensorCloseLeft->SeesEdge()) {
        m_steer = 2.0f;
        return;
    }
    if (m_sensorCloseRight && m_sensorCloseRight->SeesEdge()) {
        m_steer = -2.0f;
        return;
    }
    glm::vec3 to = boss - car.GetPosition();
    glm::vec3 fwd = car.GetDirection();
    to.y = 0.0f;
    fwd.y = 0.0f;
    const double now = Engine::Time::time;
    // Badly damaged and with nothing running, it fetches a crate of the boss phase (the first
    // is a repair) before the next charge, unless the crate lies inside its turning circle.
    glm::vec3 crate;
    const CarDamages* damages = car.gameObject()->GetComponent<CarDamages>();
    const bool hurt = damages && damages->GetMinimumCondition() < c_BossRepairBelow;
    if (hurt && car.ActiveBonus().empty() && now >= m_backOffUntil &&
        car.Context().NearestCrate(car, c_BossCrateReach, crate)) {
        glm::vec3 toCrate = crate - car.GetPosition();
        toCrate.y = 0.0f;
        const float cd = glm::length(toCrate);
        if (cd > 1e-3f && glm::length(fwd) > 1e-5f) {
            const float facing = glm::dot(glm::normalize(fwd), toCrate / cd);
            if (!RunsUp(cd, facing)) {
                m_steer = BossSteer(facing, glm::cross(fwd, toCrate).y > 0.0f);
                return;
            }
        }
    }
    const float distance = glm::length(to);
    if (distance < c_BossContactDistance && now >= m_backOffUntil) m_backOffUntil = now + c_BossBackOffTime;
    if (distance < 1e-5f || glm::length(fwd) < 1e-5f) {
        m_steer = 0.0f;
        return;
    }
    to /= distance;
    fwd = glm::normalize(fwd);
    const float facing = glm::dot(fwd, to);
    const bool right = glm::cross(fwd, to).y > 0.0f;
    if (now < m_backOffUntil) {
        // Just hit: away from the boss, gaining the room for the next run-up.
        m_steer = facing > -0.7f ? (right ? -2.0f : 2.0f) : 0.0f;
        return;
    }
    // Too close to turn onto it: straight on for a run-up first.
    if (RunsUp(distance, facing)) {
        m_steer = 0.0f;
        return;
    }
    m_steer = BossSteer(facing, right);
}

// Bonuses. The weapons fire and drop by themselves; what the driver adds is where it goes:
// with a gun, a hammer, a wrecking ball, a shield, an ice aura or the size-up it goes for the
// nearest car; with mines or fire it keeps straight on while chased, so they land in the
// chaser's way; with nothing running it fetches a crate in reach (on a track one ahead).
std::optional<glm::vec3> IAPilot::BonusTarget(Car& car, Car* closest, float distance, bool showdown,
                                              bool& keepStraight) const {
    const std::string bonus = car.ActiveBonus();
    const glm::vec3 at = car.GetPosition();
    if (bonus == "bonus_landmine" || bonus == "bonus_fire") {
        if (closest && distance < c_ChasedDistance) {
            glm::vec3 to = closest->GetPosition() - at;
            keepStraight = glm::dot(to, car.GetDirection()) < 0.0f; // the nearest car is behind
        }
        return std::nullopt;
    }
    if (!bonus.empty() && bonus != "malus_icecube") {
        if (closest && distance < c_ChaseDistance && !m_track) return closest->GetPosition();
        return std::nullopt;
    }
    glm::vec3 crate;
    if (!bonus.empty() || !car.Context().NearestCrate(car, c_CrateReach, crate)) return std::nullopt;
    glm::vec3 to = crate - at, fwd = car.GetDirection();
    to.y = fwd.y = 0.0f;
    const float facing = glm::dot(Engine::SafeNormalize(to), Engine::SafeNormalize(fwd));
    if (m_track) return facing < 0.8f ? std::nullopt : std::optional<glm::vec3>(crate);
    if (!FetchesCrate(showdown, glm::length(to), facing)) return std::nullopt;
    return crate;
}

void IAPilot::NextRandomDecision(float time) {
    CancelInvoke("PickRandomDecision");
    if (time <= 0.0f) time = m_randomDecisionTime.value();
    Invoke("PickRandomDecision", time, [this] { PickRandomDecision(); });
}

void IAPilot::PickRandomDecision() {
    if (m_raceTarget) return;
    m_firstDecision = false;
    CancelInvoke("GoStraight");
    float v = Engine::Rng::Value();
    if (v < 0.25f || v > 0.75f) {
        m_steer = v < 0.25f ? -0.4f : 0.4f;
        Invoke("GoStraight", 0.5f, [this] { m_steer = 0.0f; });
    } else {
        m_steer = 0.0f;
    }
    NextRandomDecision(-1.0f);
}

void IAPilot::ResolveRaceTarget() {
    Car* car = GetCar();
    std::optional<int> cp = m_track && car ? m_track->LastCheckpoint(*car) : std::nullopt;
    if (!cp) return;
    int last = *cp;
    if (last == m_lastCpIndex && m_raceTarget) return;
    if (m_track->CheckpointsCount() == 0) return;
    m_raceTarget = m_track->PointAfter(last, m_skill);
    m_lastCpIndex = last;
}

void IAPilot::UpdateRubberBanding() {
    Car* car = GetCar();
    std::optional<int> own = m_track && car ? m_track->LastCheckpoint(*car) : std::nullopt;
    std::optional<int> player = m_track ? m_track->PlayerCheckpoint() : std::nullopt;
    const GeneralSettings* g = car ? car->Context().Settings() : nullptr;
    if (!own || !player || !g) {
        m_rubberBandingFactor = 1.0f;
        return;
    }
    RubberBandingSettings s;
    s.enabled = g->EnableRubberBanding;
    s.factor = g->RubberBandingFactor;
    s.checkpointsBefore = g->RubberBandingCheckpointsBefore;
    s.checkpointsBehind = g->RubberBandingCheckpointsBehind;
    m_rubberBandingFactor = RubberBanding::Factor(m_rubberBandingFactor, s, m_track->CheckpointsCount(), *own, *player);
}
