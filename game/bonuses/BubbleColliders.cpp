/*
 * Turns what touches a car's two bubbles into rams, freezes and flashes. Start finds the owning
 * car above the node, and without one the touch handlers return at once. The shield feeds enter
 * and stay events into Touch, so a ram goes on for as long as the overlap lasts, while the ice
 * aura acts on entry alone and freezes through the manager handed to SetManager. Both use
 * WeaponHits to tell cars and the boss from other things.
 */
#include "game/bonuses/BubbleColliders.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "game/bonuses/BonusEffects.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Weapons.h"
#include "game/cars/Car.h"
#include "game/cars/CarCollider.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(ShieldCollider)
REGISTER_COMPONENT(IceCubeCollider)

namespace {
// The hit flash of a bubble, kept on the bubble.
void Flash(Car* owner, Engine::Transform* bubble, const glm::vec3& at) {
    if (!owner) return;
    // Parented after it is made at the contact point, so the flash travels with the bubble instead
    // of staying behind in the arena.
    if (Engine::GameObject* fx = owner->Context().Particle("shield_hit", at)) fx->transform()->SetParent(bubble, true);
}
} // namespace

void ShieldCollider::Start() {
    m_car = gameObject()->GetComponentInParent<Car>();
    m_collider = gameObject()->GetComponent<Engine::SphereCollider>();
}

void ShieldCollider::Touch(Engine::Collider* other, bool begin) {
    if (!m_car || !m_collider || !other) return;
    Car* victim = WeaponHits::CarOf(other);
    if (victim == m_car) return; // the owner's own parts
    if (WeaponHits::IsCarCollider(other)) {
        glm::vec3 dir;
        float depth = 0.0f;
        // The overlap depth is the strength of the ram: a sphere 0.4 units deep gives the victim
        // damage 0.4, and bump 0.4 only if it is on the ground. The push direction comes from the
        // two centres below, not from dir.
        if (!Engine::Physics::ComputePenetration(m_collider, other, dir, depth) || !victim) return;
        const glm::vec3 centre = transform()->position();
        glm::vec3 d = victim->GetPosition() - centre;
        // Dropping the height before normalizing keeps the push level: an offset of (3, 2, 4)
        // becomes (0.6, 0, 0.8).
        d.y = 0.0f;
        d = Engine::SafeNormalize(d);
        const glm::vec3 contact = (centre + victim->GetPosition()) * 0.5f;
        // A ram, not a weapon: the hit angle counts and only a living owner harms.
        victim->ApplyCollision({.contactPosition = contact,
                                .direction = d,
                                .damage = depth,
                                .bump = victim->OnGround() ? depth : 0.0f,
                                .newCollision = begin,
                                .attacker = m_car});
        m_car->ApplyCollision({.contactPosition = contact,
                               .direction = d,
                               .damage = 0.0f,
                               .bump = 0.0f,
                               .newCollision = begin}); // the owner's shield sound
        if (begin) Flash(m_car, transform(), contact);
    } else if (WeaponHits::IsBoss(other)) {
        // The boss takes one fixed hit per entry. Without this return the stay events would repeat
        // the damage for as long as the bubble overlaps it.
        if (!begin) return;
        WeaponHits::HitBoss(other, 1.0f, true);
        glm::vec3 away = Engine::SafeNormalize(transform()->position() - other->transform()->position());
        // The owner is thrown back from the boss without damage; away points from the boss to the
        // bubble.
        m_car->ApplyCollision({.contactPosition = other->transform()->position(),
                               .direction = away,
                               .damage = 0.0f,
                               .bump = CarCollider::s_bossBounciness});
        Flash(m_car, transform(), other->transform()->position());
    } else if (begin && other->isTrigger()) {
        Flash(m_car, transform(), other->transform()->position());
    }
}

void IceCubeCollider::Start() { m_car = gameObject()->GetComponentInParent<Car>(); }

void IceCubeCollider::SetManager(BonusManager* manager) { m_manager.Reset(manager); }

void IceCubeCollider::OnTriggerEnter(Engine::Collider* other) {
    if (!m_car || !other) return;
    Car* victim = WeaponHits::CarOf(other);
    if (victim == m_car) return; // the owner is ignored entirely
    if (WeaponHits::IsCarCollider(other) && victim) {
        // Already frozen: nothing at all, not even the flash.
        for (auto& c : victim->gameObject()->components())
            if (auto* m = dynamic_cast<IceCubeMalusEffect*>(c.get()); m && !m->Completed()) return;
        // With no manager set, nothing is frozen, but the haptic and the flash still follow.
        if (BonusManager* bm = m_manager.Get()) bm->TakeBonus(*victim, "malus_icecube", c_FreezeTime);
        if (m_car->IsPlayer()) m_car->Context().Haptic(CarHaptic::Medium);
    } else if (victim) {
        return; // another part of a car (its trigger): the box already counted
    }
    // Reached after a car was hit and also for colliders that belong to no car.
    Flash(m_car, transform(), other->transform()->position());
}
