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
#include "game/cars/CarContactParticles.h"
#include "game/cars/CarDamages.h"
#include "game/cars/CarListener.h"
#include "game/cars/CarHitRules.h"
#include "game/core/Pool.h"

using Engine::ForceMode;

namespace {
// The sparks of a hit: a car's, or a wall's.
const bool s_poolUses = Pool::DeclareUse({"car_part", "wall_contact"});
} // namespace

void Car::ApplyCollision(const CarHit& hit) {
    if (!m_rollingSphere || !m_carCollider || !m_carModel) return;
    const glm::vec3& contactPosition = hit.contactPosition;
    const bool newCollision = hit.newCollision, fromWeapon = hit.fromWeapon;
    glm::vec3 dir = Engine::IsFinite(hit.direction) ? hit.direction : glm::vec3(0.0f);
    const float damage = std::isfinite(hit.damage) ? hit.damage : 0.0f;
    const float bump = std::isfinite(hit.bump) ? hit.bump : 0.0f;
    Car* attacker = hit.attacker == this ? nullptr : hit.attacker;

    CreditAttacker(attacker);
    if (!fromWeapon && attacker && attacker->Alive()) m_lastWeapon.clear();
    // 2. Multipliers.
    CarHitRules::Inputs in;
    in.defense = GetDefenseDamageMultiplier();
    in.attack = attacker ? attacker->GetAttackDamageMultiplier() : 1.0f;
    float D = in.defense * damage * in.attack;
    float B = in.defense * bump * in.attack;
    if (!fromWeapon) HitNudge(dir, B);
    if (newCollision && !Engine::Physics::Raycast(m_carModel->position(), dir, 20.0f, m_wallMask))
        HitKick(contactPosition, dir, B);
    HitDamage(in, contactPosition, dir, D, attacker, fromWeapon);
    if (newCollision && !m_feedbackLock) HitFeedback(contactPosition, B, attacker, fromWeapon);
}

// 1. Credit: a living attacker takes the credit; a hit with none clears a computer's credit
// (the player's stays, so a car the player pushed into a wall is still the player's kill).
void Car::CreditAttacker(Car* attacker) {
    if (!attacker) {
        Car* last = m_lastAttacker.Get();
        if (last && !last->IsPlayer()) m_lastAttacker.Reset();
    } else if (attacker->Alive()) {
        m_lastAttacker.Reset(attacker);
    }
}

// 3. Nudge. The sphere is moved, not pushed, so a wall in the way stops the move at the
// wall: otherwise a car pressed by another one is shoved through it a step at a time.
void Car::HitNudge(const glm::vec3& dir, float B) {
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

// 4. Kick, unless a wall stands close behind the hit (the caller checks).
void Car::HitKick(const glm::vec3& contactPosition, const glm::vec3& dir, float B) {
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

// 5. Damage: only weapons or living attackers harm, and never a car the match protects
// (one that finished its race).
void Car::HitDamage(CarHitRules::Inputs in, const glm::vec3& contactPosition, const glm::vec3& dir, float D,
                    Car* attacker, bool fromWeapon) {
    if (!(fromWeapon || (attacker && attacker->Alive())) || !m_context->Harmable(*this)) return;
    in.damage = D;
    in.fromWeapon = fromWeapon;
    in.noseHit = -glm::dot(m_carModel->forward(), dir) > 0.8f;
    in.onGround = m_onGround;
    in.attackerIsPlayer = attacker && attacker->IsPlayer();
    in.ramp = m_context->DamageRamp();
    if (CarDamages* d = gameObject()->GetComponent<CarDamages>()) {
        float lost = d->AddDamage(contactPosition, CarHitRules::FinalDamage(in));
        if (attacker)
            if (auto* ad = attacker->gameObject()->GetComponent<CarDamages>()) ad->AddDamageDealt(lost);
    }
}

// 6. Feedback: a shielded car only rings; any other gets the impact sound and the horn,
// sparks from the pool painted and sized by the hit, and for the player the announcer and a
// haptic pulse. Then a short lock, so one crash plays once.
void Car::HitFeedback(const glm::vec3& contactPosition, float B, Car* attacker, bool fromWeapon) {
    if (IsShielded()) {
        ForEachListener([](CarListener& l) { l.OnCarShieldImpact(); });
    } else {
        if (attacker && B > 0.01f) {
            bool big = B > 0.1f && !fromWeapon;
            ForEachListener([big](CarListener& l) { l.OnCarImpact(big); });
            ForEachListener([](CarListener& l) { l.OnCarHonk(); });
        }
        if (m_isAlive) {
            int before = m_maxDamageParticlesCount++;
            if (before <= 0)
                if (Engine::Transform* fx = m_context->Pooled(attacker ? "car_part" : "wall_contact")) {
                    if (auto* sparks = fx->gameObject()->GetComponent<CarContactParticles>())
                        sparks->Init(m_color, contactPosition, B);
                    else
                        fx->SetPosition(contactPosition);
                }
            if (m_isPlayer && m_context->InPlay()) {
                m_context->AnnounceImpact();
                if (B >= 0.001f)
                    m_context->Haptic(CarHaptic::Medium);
                else if (m_canVibrateFast || attacker)
                    m_context->Haptic(CarHaptic::Light);
            }
        }
    }
    m_feedbackLock = true;
    CancelInvoke("UnlockFeedbacks");
    Invoke("UnlockFeedbacks", 0.15f, [this] { m_feedbackLock = false; });
}
