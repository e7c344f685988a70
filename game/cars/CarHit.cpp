// Car::ApplyCollision: how a car receives a hit from any source (another car, a wall, the
// boss, a weapon, a hazard). Kept beside the damage model rather than in Car.cpp, since it is
// where driving meets damage.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamages.h"
#include "game/cars/CarHitRules.h"
#include "game/cars/CarLinks.h"
#include "game/core/ConstantKeys.h"
#include "game/core/Pool.h"
#include "game/core/StateManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"
#include "game/progression/ProgressionManager.h"

using Engine::ForceMode;

void Car::ApplyCollision(const glm::vec3& contactPosition, const glm::vec3& direction, float damage, float bump,
                         bool newCollision, Car* attacker, bool fromWeapon) {
    if (!m_rollingSphere || !m_carCollider || !m_carModel) return;
    glm::vec3 dir = Engine::IsFinite(direction) ? direction : glm::vec3(0.0f);
    if (!std::isfinite(damage)) damage = 0.0f;
    if (!std::isfinite(bump)) bump = 0.0f;
    if (attacker == this) attacker = nullptr;

    // 1. Credit.
    if (!attacker) {
        Car* last = m_lastAttacker.Get();
        if (last && !last->IsPlayer()) m_lastAttacker.Reset();
    } else if (attacker->Alive()) {
        m_lastAttacker.Reset(attacker);
    }

    // 2. Multipliers.
    CarHitRules::Inputs in;
    in.defense = GetDefenseDamageMultiplier();
    in.attack = attacker ? attacker->GetAttackDamageMultiplier() : 1.0f;
    float D = in.defense * damage * in.attack;
    float B = in.defense * bump * in.attack;

    // 3. Nudge. The sphere is moved, not pushed, so a wall in the way stops the move at the
    // wall: otherwise a car pressed by another one is shoved through it a step at a time.
    if (!fromWeapon) {
        glm::vec3 nudge = dir * B * 0.2f;
        float len = glm::length(nudge);
        if (len > 1e-6f && std::isfinite(len)) {
            glm::vec3 from = m_rollingSphere->transform()->position();
            float radius = 0.5f * m_rollingSphere->transform()->lossyScale().y;
            Engine::RaycastHit hit;
            if (Engine::Physics::Raycast(from, nudge, &hit, len + radius, m_wallMask))
                nudge *= std::max(0.0f, hit.distance - radius) / len;
            m_rollingSphere->transform()->SetPosition(from + nudge);
        }
    }

    // 4. Kick, unless a wall stands close behind the hit.
    if (newCollision && !Engine::Physics::Raycast(m_carModel->position(), dir, 20.0f, m_wallMask)) {
        glm::vec3 n = Engine::SafeNormalize(dir);
        glm::vec3 side = glm::cross(n, glm::vec3(0, 1, 0));
        glm::vec3 kick = dir;
        if (kick.y < 0.0f) kick.y = 0.0f;
        m_rollingSphere->SetAngularVelocity(glm::vec3(0.0f));
        m_rollingSphere->AddForceAtPosition(kick * B * 3.0f, contactPosition, ForceMode::VelocityChange);
        m_rollingSphere->AddTorque(side * B * 0.5f, ForceMode::Impulse);
        m_carCollider->AddForceAtPosition(kick * B * 3.0f, contactPosition, ForceMode::VelocityChange);
        glm::vec3 v = Engine::SafeNormalize(m_rollingSphere->velocity());
        float H = std::fabs(B) * (1.0f - std::fabs(glm::dot(v, dir))) * 3.0f / (m_weight > 0.0f ? m_weight : 1.0f);
        m_rollingSphere->AddForce(glm::vec3(0, H, 0), ForceMode::Impulse);
        m_carCollider->AddForce(glm::vec3(0, H, 0), ForceMode::Impulse);
        m_airRotation = side * B * H * 100.0f;
    }

    // 5. Damage: only weapons or living attackers harm, and never a car that finished its race.
    CarRaceProgress* race = gameObject()->GetComponent<CarRaceProgress>();
    bool finished = race && race->HasFinishedRace() && race->TotalLaps() > 0;
    if ((fromWeapon || (attacker && attacker->Alive())) && !finished) {
        in.damage = D;
        in.fromWeapon = fromWeapon;
        in.noseHit = -glm::dot(m_carModel->forward(), dir) > 0.8f;
        in.onGround = m_onGround;
        in.attackerIsPlayer = attacker && attacker->IsPlayer();
        float ramp = 1.0f;
        if (ProgressionManager* pm = ProgressionManager::Instance()) {
            CarsManager* cm = CarsManager::Instance();
            ramp = cm ? pm->GetRankDamageMultiplier(cm->GameTime()) : pm->GetRankDamageMultiplier();
        }
        in.ramp = ramp;
        if (CarDamages* d = gameObject()->GetComponent<CarDamages>()) {
            float lost = d->AddDamage(contactPosition, CarHitRules::FinalDamage(in));
            if (attacker)
                if (auto* ad = attacker->gameObject()->GetComponent<CarDamages>()) ad->AddDamageDealt(lost);
        }
    }

    // 6. Feedback.
    if (!newCollision || m_feedbackLock) return;
    if (!IsShielded()) {
        if (m_isAlive) {
            int before = m_maxDamageParticlesCount++;
            if (before <= 0)
                if (Pool* pool = Pool::Instance()) {
                    const char* id = attacker ? "car_part" : "wall_contact";
                    if (pool->IsRegistered(id))
                        if (Poolable* fx = pool->GetObject(id)) fx->transform()->SetPosition(contactPosition);
                }
            StateManager* sm = StateManager::Instance();
            bool playing = sm && sm->CurrentState() == StateId::Game;
            if (m_isPlayer && playing && CarLinks::haptic) {
                if (B >= 0.001f)
                    CarLinks::haptic(CarHaptic::Medium);
                else if (m_canVibrateFast || attacker)
                    CarLinks::haptic(CarHaptic::Light);
            }
        }
    }
    m_feedbackLock = true;
    CancelInvoke("UnlockFeedbacks");
    Invoke("UnlockFeedbacks", 0.15f, [this] { m_feedbackLock = false; });
}
