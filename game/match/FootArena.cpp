/*
 * Runs football on top of Arena: Start prepares the balls and listens for their goals, and each
 * goal is counted, relaunches the ball and sets off a blast around the spot where it went in. The
 * blast goes through HitAt for each car, and a goal by the player also shakes and zooms the
 * camera. ObjectiveFor steers computer cars from the ball handles and goal positions that Start
 * collects.
 */
#include "game/match/FootArena.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"
#include "game/match/CarsManager.h"
#include "game/match/FootballBall.h"
#include "game/match/MatchHost.h"

REGISTER_COMPONENT(FootArena)

const Engine::FieldTable& FootArena::FieldList() {
    static const Engine::FieldTable table = Arena::FieldList().With({
        Engine::Field("effectZoneRadius", &FootArena::m_effectZoneRadius),
        Engine::Field("damage", &FootArena::m_damage),
        Engine::Field("push", &FootArena::m_push),
        Engine::Field("zoomOutFov", &FootArena::m_zoomOutFov),
    });
    return table;
}

void FootArena::Deserialize(const Engine::Fields& f) {
    Arena::Deserialize(f);
    // Falloff divides by the squared radius, so zero must not get through.
    if (m_effectZoneRadius <= 0.0f) f.Fail("effectZoneRadius", "must be above 0");
}

void FootArena::Start() {
    m_balls.clear();
    m_goalSubs.clear();
    for (FootballBall* ball : gameObject()->GetComponentsInChildren<FootballBall>(true)) {
        m_balls.emplace_back(ball);
        // The subscription is kept in m_goalSubs, which Start clears first so that a second run
        // does not count each goal twice.
        m_goalSubs.push_back(ball->OnGoalScored.Subscribe(
            [this](FootballBall* b, Car* owner, Engine::Collider* goal) { OnGoalScored(b, owner, goal); }));
        // Init must come before LaunchBall: it records the start position and full size, and
        // LaunchBall shrinks the ball at once.
        ball->Init();
        ball->LaunchBall();
    }
    // m_goals_ holds goal positions, while m_goals counts goals scored. The positions are copied
    // here once, so a goal that moved later would still be aimed at in its old place.
    m_goals_.clear();
    for (Engine::Collider* c : gameObject()->GetComponentsInChildren<Engine::Collider>(true))
        if (c->isTrigger() && c->gameObject()->name().rfind("GoalTrigger", 0) == 0)
            m_goals_.push_back(c->transform()->position());
}

namespace {
// Null when there is no manager or no player car, so callers test the result before playing a
// sound.
CarContext* PlayerContext() {
    CarsManager* cm = CarsManager::Instance();
    Car* player = cm ? cm->GetPlayerCar() : nullptr;
    return player ? &player->Context() : nullptr;
}
} // namespace

void FootArena::StartGame() {
    Arena::StartGame();
    if (CarContext* ctx = PlayerContext()) ctx->Sound("whistle", 1.0f, 1.0f);
}

void FootArena::StopGame() {
    Arena::StopGame();
    if (CarContext* ctx = PlayerContext()) ctx->Sound("whistle", 1.0f, 1.0f);
}

void FootArena::OnGoalScored(FootballBall* ball, Car* owner, Engine::Collider* goalTrigger) {
    if (!ball) return;
    // Copied before LaunchBall puts the ball back at its start; otherwise the blast would go off
    // at the kick-off point.
    const glm::vec3 at = ball->transform()->position();
    ++m_goals;
    if (owner) ++m_creditedGoals;
    if (owner && owner->IsPlayer()) ++m_playerGoals;
    ball->LaunchBall();
    if (goalTrigger)
        for (Engine::ParticleSystem* ps :
             goalTrigger->gameObject()->GetComponentsInChildren<Engine::ParticleSystem>(true))
            ps->Play(true);
    ApplyGoalEffect(owner, at);
}

float FootArena::Falloff(float squaredDistance) const {
    // Squared over squared, so no root is needed: with a radius of 20, a car 10 away gives 100 /
    // 400 = 0.25.
    return std::clamp(squaredDistance / (m_effectZoneRadius * m_effectZoneRadius), 0.0f, 1.0f);
}

std::optional<glm::vec3> FootArena::ObjectiveFor(const glm::vec3& position, int index) const {
    // Two cars in three play a ball (the player's, the first, never does), spread over the balls.
    if (index % 3 == 0 || m_balls.empty() || m_goals_.empty()) return std::nullopt;
    // Closes the gaps left by the skipped multiples of three: indices 1, 2, 4, 5 become 0, 1, 2,
    // 3, which with two balls means balls 0, 1, 0, 1.
    const FootballBall* ball = m_balls[static_cast<size_t>(index - index / 3 - 1) % m_balls.size()].Get();
    if (!ball) return std::nullopt;
    const glm::vec3 b = ball->transform()->position();
    glm::vec3 goal = m_goals_.front();
    for (const glm::vec3& g : m_goals_)
        if (glm::distance(g, b) < glm::distance(goal, b)) goal = g;
    glm::vec3 away = b - goal;
    away.y = 0.0f;
    // With the ball level over the goal's centre there is no direction to normalize, so the car
    // heads for the goal itself.
    if (glm::length(away) < 1e-3f) return goal;
    // Five units past the ball on the line from the goal: goal at z = 0 and ball at z = 10 give a
    // waiting point at z = 15. A car less than 4 units from it is sent on to the goal.
    const glm::vec3 behind = b + glm::normalize(away) * 5.0f;
    glm::vec3 to = behind - position;
    to.y = 0.0f;
    // Lined up behind the ball: go through it toward the goal.
    return glm::length(to) < 4.0f ? goal : behind;
}

// Height is ignored, so a car above or below the blast is hit as if level with it. With the
// default values, a car 10 away takes 0.75 * 15 = 11.25 damage and the same push; at the rim both
// reach 0.
FootArena::GoalHit FootArena::HitAt(const glm::vec3& p, const glm::vec3& centre, bool isOwner) const {
    GoalHit hit;
    const glm::vec3 d(p.x - centre.x, 0.0f, p.z - centre.z);
    const float d2 = glm::dot(d, d);
    if (d2 > m_effectZoneRadius * m_effectZoneRadius) return hit;
    const float f = Falloff(d2);
    hit.inRange = true;
    // Outward and a little up; straight up for a car at the very centre.
    const glm::vec3 dir = d + (glm::vec3(0, 1, 0) - d) * 0.3f;
    // d keeps its length, so the upward share fades with distance: 10 units out the sum is (7,
    // 0.3, 0), almost flat, while close in it tilts steeply.
    hit.direction = glm::length(dir) > 1e-5f ? glm::normalize(dir) : glm::vec3(0, 1, 0);
    hit.damage = isOwner ? 0.0f : (1.0f - f) * m_damage;
    hit.push = (1.0f - f) * m_push;
    return hit;
}

void FootArena::ApplyGoalEffect(Car* owner, const glm::vec3& centre) {
    CarsManager* cm = CarsManager::Instance();
    if (!cm) return;
    for (Car* car : cm->GetCars()) {
        const GoalHit hit = HitAt(car->GetPosition(), centre, car == owner);
        if (!hit.inRange) continue;
        // The scorer's hit, as a weapon's: a car the blast wrecks is the scorer's kill.
        if (owner && owner != car && owner->Alive()) car->m_lastWeapon = "goal";
        car->ApplyCollision({.contactPosition = car->GetPosition(),
                             .direction = hit.direction,
                             .damage = hit.damage,
                             .bump = hit.push,
                             .attacker = owner,
                             .fromWeapon = true});
    }
    CarContext* ctx = PlayerContext();
    if (owner && owner->IsPlayer()) {
        owner->Context().Haptic(CarHaptic::Heavy);
        NotifySpecialEvent("goal");
        if (MatchHost* host = cm->Host()) host->ShakeCamera(0.5f, 0.5f);
        // A second goal during a zoom would otherwise leave two routines pulling the same field of
        // view.
        StopRoutine(m_zoom);
        m_zoom = StartRoutine(ZoomOut());
    }
    // Heard for a goal by any car, but played through the player's car, so there is no sound
    // without one.
    if (ctx) {
        ctx->Sound("explosion2", 0.5f, 1.0f);
        ctx->Sound("whistle", 1.0f, 1.0f);
    }
}

Engine::Routine FootArena::ZoomOut() {
    CarsManager* cm = CarsManager::Instance();
    MatchHost* host = cm ? cm->Host() : nullptr;
    Engine::VirtualCamera* cam = host ? host->HostCamera("GameCamera") : nullptr;
    if (!cam) co_return;
    for (float t = 0.0f; t < 1.0f; t += Engine::Time::deltaTime) {
        // Closes the share t of the remaining gap each frame, so the zoom starts gently and speeds
        // up: at t = 0.5, a gap of 20 degrees shrinks by 10.
        cam->fieldOfView += (m_zoomOutFov - cam->fieldOfView) * t;
        co_await Engine::NextFrame();
    }
    co_await Engine::WaitForSeconds(0.5f);
    const float back = host->HostFieldOfView();
    for (float t = 0.0f; t < 1.0f; t += Engine::Time::deltaTime) {
        cam->fieldOfView += (back - cam->fieldOfView) * t;
        co_await Engine::NextFrame();
    }
    // The loop ends before t = 1 is applied, so the last bit of the gap is closed here.
    cam->fieldOfView = back;
}
