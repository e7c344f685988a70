/*
 * Implements the arena weapons, the rules they share and the scorch mark. A weapon is reset by
 * PoolInit, given its car by Init or StartHiting, and then acts from routines, physics steps or
 * trigger and collision events until Release hands it back. Hits on cars pass through
 * WeaponHits::Hit and hits on the boss through HitBoss, so crediting and boss damage each have one
 * path. Weapons keep the owner twice: a handle that is asked for the car when it is needed, and a
 * raw pointer used to recognise the owner's own body.
 */
#include "game/bonuses/Weapons.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/Tween.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(Hammer)
REGISTER_COMPONENT(HammerHead)
REGISTER_COMPONENT(GunBullet)
REGISTER_COMPONENT(Landmine)
REGISTER_COMPONENT(WreckingBall)
REGISTER_COMPONENT(DamageZone)
REGISTER_COMPONENT(ExplosionProjector)

using Engine::Collider;
using Engine::Transform;

// ------------------------------------------------------------------ shared

Car* WeaponHits::CarOf(Collider* c) { return c ? c->gameObject()->GetComponentInParent<Car>() : nullptr; }

bool WeaponHits::IsCarCollider(Collider* c) {
    // Looked up on the first call and then kept, so the many contact events do not repeat the
    // search by name.
    static const int layer = Engine::Layers::NameToLayer("CarCollider");
    return c && c->gameObject()->layer() == layer;
}

bool WeaponHits::IsBoss(Collider* c) {
    static const int layer = Engine::Layers::NameToLayer("Boss");
    return c && c->gameObject()->layer() == layer;
}

void WeaponHits::Hit(Car& victim, const char* weapon, const glm::vec3& contact, const glm::vec3& direction,
                     float damage, float bump, bool newCollision, Car* owner) {
    // A car hit by its own weapon has no attacker, so it cannot be credited for harming itself.
    if (owner == &victim) owner = nullptr;
    // Written before ApplyCollision, so the name is already in place while that call runs. An
    // owner who is no longer alive is still passed as attacker but leaves the victim's last weapon
    // unchanged.
    if (owner && owner->Alive()) victim.m_lastWeapon = weapon;
    victim.ApplyCollision({.contactPosition = contact,
                           .direction = direction,
                           .damage = damage,
                           .bump = bump,
                           .newCollision = newCollision,
                           .attacker = owner,
                           .fromWeapon = true});
}

// With a context the object goes back through ReturnPooled; without one it is only deactivated.
// Callers make this their last step, because the weapon may be reset by it.
void PooledWeapon::Release() {
    if (m_context)
        m_context->ReturnPooled(transform());
    else
        gameObject()->SetActive(false);
}

namespace {
// The qualified call bypasses virtual dispatch. A plain p.Deserialize(f) would land in the
// weapon's own override, which calls this function, and recurse without end.
void ReadBase(const Engine::Fields& f, Poolable& p) { p.Poolable::Deserialize(f); }
} // namespace

// ------------------------------------------------------------------ hammer

const Engine::FieldTable& Hammer::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("damage", &Hammer::m_damage),
        Engine::Field("bump", &Hammer::m_bump),
        Engine::Field("bossDamage", &Hammer::m_bossDamage),
    };
    return table;
}

void Hammer::Deserialize(const Engine::Fields& f) {
    ReadBase(f, *this);
    // The range is a nested pair and not in the field table, so it is read by hand here.
    if (f.Has("moveRange")) {
        Engine::Fields r = f.Child("moveRange");
        r.Get("min", m_moveRange.min);
        r.Get("max", m_moveRange.max);
        r.CheckAllRead();
    }
}

void Hammer::Awake() {
    // Solid colliders are skipped; if several are triggers, the last one found is used.
    for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true))
        if (c->isTrigger()) m_collider = c;
}

// The trigger starts disabled and is enabled by Swing for the down stroke. The scale is not reset
// here because Swing sets it to zero itself.
void Hammer::PoolInit() {
    if (m_collider) m_collider->SetEnabled(false);
    transform()->SetLocalPosition(glm::vec3(0.0f));
    transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_active = m_striking = false;
    m_strikes = 0;
}

void Hammer::PoolRelease() {
    // Routines stop first, so a running Swing cannot enable the collider again after it is
    // switched off below.
    StopAllRoutines();
    Engine::Tweens::Kill(transform());
    if (m_collider) m_collider->SetEnabled(false);
    m_active = m_striking = false;
    m_owner.Reset();
    m_ownerPtr = nullptr;
}

void Hammer::StartHiting(Car* owner) {
    m_owner.Reset(owner);
    m_ownerPtr = owner;
    m_active = true;
    StartRoutine(Swing());
}

// Turns the hammer about its dummy's y axis; eased by ease(k) for k from 0 to 1.
Engine::Routine Hammer::Turn(float from, float to, float duration, bool easeIn) {
    // Clamping k to 1 makes the last frame land on the target angle even when a long frame
    // overshoots the duration. Halfway, easing in has covered 0.25 of the way and easing out 0.75,
    // so a strike from -25 to -90 degrees is at -41.25 by then and still gaining speed. A duration
    // of zero leaves the angle as it was.
    for (float e = 0.0f; e < duration;) {
        co_await Engine::NextFrame();
        e += Engine::Time::deltaTime;
        const float k = std::min(1.0f, e / duration);
        const float eased = easeIn ? k * k : 1.0f - (1.0f - k) * (1.0f - k);
        SetAngle(from + (to - from) * eased);
    }
}

void Hammer::SetAngle(float degrees) {
    // Remembered so that the next Turn starts from where the hammer really is.
    m_angle = degrees;
    transform()->SetLocalRotation(Engine::AngleAxis(degrees, glm::vec3(0, 1, 0)));
}

Engine::Routine Hammer::Swing() {
    Transform* t = transform();
    SetAngle(m_moveRange.max);
    t->SetLocalScale(glm::vec3(0.0f));
    Engine::Tweens::Scale(t, 1.0f, 0.5f)->SetEase(Engine::Ease::OutQuad);
    co_await Engine::NextFrame();
    // Has no exit of its own: Stop and PoolRelease end it with StopAllRoutines. A round with a
    // strike takes about 0.15 + 0.3 + 0.25 + 0.3 = 1 second, plus frame rounding.
    for (;;) {
        Car* owner = m_owner.Get();
        // An owner in the air, dead or gone skips only the strike. The waits still run, and the
        // hammer turns from its rest angle to the same angle, so it simply stays raised until the
        // next round.
        if (owner && owner->Alive() && owner->OnGround()) {
            if (m_collider) m_collider->SetEnabled(true);
            m_striking = true;
            co_await Engine::WaitForRoutine(StartRoutine(Turn(m_angle, m_moveRange.min, 0.15f, true)));
            ++m_strikes;
            // Fetched again because the car may have gone away during the stroke.
            if (Car* o = m_owner.Get()) {
                o->Context().SoundAt("thud", t->position(), 1.0f);
                if (o->IsPlayer()) {
                    o->Context().Haptic(CarHaptic::Medium);
                    o->Context().CameraShake(0.25f, 0.3f);
                }
            }
        }
        if (m_collider) m_collider->SetEnabled(false);
        m_striking = false;
        co_await Engine::WaitForSeconds(0.3f);
        co_await Engine::WaitForRoutine(StartRoutine(Turn(m_angle, m_moveRange.max, 0.25f, false)));
        co_await Engine::WaitForSeconds(0.3f);
    }
}

void Hammer::Stop() {
    // Makes a second call harmless: it would otherwise cancel the Shrink under way and start the
    // wait over.
    if (!m_active) return;
    m_active = false;
    StopAllRoutines();
    if (m_collider) m_collider->SetEnabled(false);
    m_striking = false;
    StartRoutine(Shrink());
}

Engine::Routine Hammer::Shrink() {
    // The half-second growth from Swing may still be running and would fight the shrinking over
    // the same scale.
    Engine::Tweens::Kill(transform());
    Engine::Tweens::Scale(transform(), 0.0f, 0.3f)->SetEase(Engine::Ease::OutQuad);
    // Slightly longer than the 0.3 second tween, so the hammer has shrunk to nothing before it
    // goes back.
    co_await Engine::WaitForSeconds(0.4f);
    Release();
}

void Hammer::OnTriggerEnter(Collider* other) {
    // Contacts outside the down stroke do no harm, even if an event still arrives then.
    if (!m_striking) return;
    if (WeaponHits::IsBoss(other)) {
        WeaponHits::HitBoss(other, m_bossDamage, true);
        return;
    }
    if (!WeaponHits::IsCarCollider(other)) return;
    Car* victim = WeaponHits::CarOf(other);
    if (!victim || victim == m_ownerPtr) return;
    // Straight down: no sideways push; the lift of the kick pops the victim up.
    WeaponHits::Hit(*victim, "hammer", victim->GetPosition(), glm::vec3(0, -1, 0), m_damage, m_bump, true,
                    m_owner.Get());
}

void HammerHead::OnTriggerEnter(Collider* other) {
    // The trigger sits on the head's node while the state and the owner are kept by the Hammer
    // above, so the event is passed on by a direct call.
    if (Hammer* h = gameObject()->GetComponentInParent<Hammer>()) h->OnTriggerEnter(other);
}

// ------------------------------------------------------------------ gun bullet

const Engine::FieldTable& GunBullet::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("speed", &GunBullet::m_speed),
        Engine::Field("timeAlive", &GunBullet::m_timeAlive),
        Engine::Field("damage", &GunBullet::m_damage),
        Engine::Field("bossDamage", &GunBullet::m_bossDamage),
    };
    return table;
}

void GunBullet::Deserialize(const Engine::Fields& f) {
    ReadBase(f, *this);
    // Written as a negated comparison so that NaN fails too; a test for m_speed <= 0 would let it
    // through.
    if (!(m_speed > 0.0f)) f.Fail("speed", "must be above 0");
}

void GunBullet::Awake() {
    m_trail = gameObject()->GetComponentInChildren<Engine::TrailRenderer>();
    // What stops a bullet: everything solid but the layers of car parts that are not the
    // body (spheres), other weapons and other bullets. Trigger volumes never do.
    m_mask = Engine::Physics::c_AllLayers &
             ~Engine::Layers::Mask({"RollingSphere", "Bullet", "Weapon", "Bonus", "Sensor", "CarTrigger"});
}

void GunBullet::PoolInit() {
    m_t = 0.0f;
    // Without this a reused bullet could draw a streak from where its last flight ended.
    if (m_trail) m_trail->Clear();
}

void GunBullet::PoolRelease() {
    m_car.Reset();
    m_carPtr = nullptr;
}

void GunBullet::Init(const glm::vec3& direction, Car* car) {
    m_direction = Engine::SafeNormalize(direction);
    // A zero direction would leave the bullet hanging in place until its time ran out, so it falls
    // back to +Z.
    if (m_direction == glm::vec3(0.0f)) m_direction = glm::vec3(0, 0, 1);
    m_car.Reset(car);
    m_carPtr = car;
    m_t = 0.0f;
    if (m_trail) m_trail->Clear();
}

void GunBullet::FixedUpdate() {
    const float dt = Engine::Time::fixedDeltaTime;
    m_t += dt;
    // Age is checked before moving, so an expired bullet cannot hit anything in its last step.
    if (m_t > m_timeAlive) {
        Release();
        return;
    }
    const glm::vec3 from = transform()->position();
    const float step = m_speed * dt;
    // The ray covers just this step's path: at speed 100 and a 0.02 second step it is 2 units
    // long. The first hit that is not the owner's ends the flight, so the loop relies on the hits
    // coming nearest first.
    for (const Engine::RaycastHit& hit : Engine::Physics::RaycastAll(from, m_direction, step, m_mask)) {
        // The owner's own body does not stop its bullets (they leave from inside it).
        if (m_carPtr && WeaponHits::CarOf(hit.collider) == m_carPtr) continue;
        transform()->SetPosition(hit.point);
        HitSomething(hit);
        return;
    }
    transform()->SetPosition(from + m_direction * step);
}

// With the default damage of 0.1 a car takes 15 * 0.1 = 1.5 and a bump of 0.1. The boss takes its
// own value and does not flinch, and other surfaces give a puff of smoke. The bullet is used up in
// each case.
void GunBullet::HitSomething(const Engine::RaycastHit& hit) {
    Collider* other = hit.collider;
    if (WeaponHits::IsCarCollider(other)) {
        if (Car* victim = WeaponHits::CarOf(other))
            WeaponHits::Hit(*victim, "gun", hit.point, m_direction, 15.0f * m_damage, m_damage, true, m_car.Get());
    } else if (WeaponHits::IsBoss(other)) {
        WeaponHits::HitBoss(other, m_bossDamage, false);
    } else if (m_context) {
        m_context->Particle("smoke_small", hit.point);
    }
    Release();
}

// ------------------------------------------------------------------ landmine

const Engine::FieldTable& Landmine::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("damage", &Landmine::m_damage),
        Engine::Field("bossDamage", &Landmine::m_bossDamage),
        Engine::Field("ownerFactor", &Landmine::m_ownerFactor),
    };
    return table;
}

void Landmine::Deserialize(const Engine::Fields& f) { ReadBase(f, *this); }

void Landmine::PoolInit() {
    m_canTrigger = false;
    m_exploded = false;
}

void Landmine::Init(Car* car) {
    m_car.Reset(car);
    m_carPtr = car;
    m_canTrigger = false;
    m_exploded = false;
}

// Which collider left does not matter, and the mine stays armed until PoolInit or Init resets it.
void Landmine::OnTriggerExit(Collider*) { m_canTrigger = true; }

void Landmine::OnTriggerEnter(Collider* other) {
    // Entries before arming are dropped, so a car that was already inside must leave and come back
    // to set it off. The second flag keeps further entries, such as another car in the same step,
    // from causing a second blast.
    if (!m_canTrigger || m_exploded) return;
    if (WeaponHits::IsBoss(other)) {
        WeaponHits::HitBoss(other, m_bossDamage, true);
        Explode();
        return;
    }
    if (!WeaponHits::IsCarCollider(other)) return;
    Car* victim = WeaponHits::CarOf(other);
    if (!victim) return;
    const glm::vec3 at = transform()->position();
    glm::vec3 dir = victim->GetPosition() - at;
    // Removes any upward part, so the push is level for a car above the mine: an offset of (3, 1,
    // 4) becomes (3, 0, 4) and then (0.6, 0, 0.8).
    dir.y = std::min(0.0f, dir.y);
    dir = Engine::SafeNormalize(dir);
    const bool own = victim == m_carPtr;
    Car* attacker = own ? nullptr : m_car.Get();
    // With the defaults another car takes 15 * 0.1 = 1.5 and the mine's own car 1.5 * 0.2 = 0.3.
    // The bump of 0.5 is not reduced for the owner.
    const float damage = 15.0f * m_damage * (own ? m_ownerFactor : 1.0f);
    WeaponHits::Hit(*victim, "landmine", at, dir, damage, 5.0f * m_damage, true, attacker);
    victim->Context().SoundAt("mine_explode", at, 0.5f);
    Explode();
}

void Landmine::Explode() {
    // Set before Release so that later events see the mine as spent.
    m_exploded = true;
    if (m_context) m_context->Particle("fire_explosion", transform()->position());
    Release();
}

// ------------------------------------------------------------------ wrecking ball

const Engine::FieldTable& WreckingBall::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("damage", &WreckingBall::m_damage),
        Engine::Field("bossDamage", &WreckingBall::m_bossDamage),
        Engine::Field("distance", &WreckingBall::m_distance),
        Engine::Field("looseTime", &WreckingBall::m_looseTime),
    };
    return table;
}

void WreckingBall::Deserialize(const Engine::Fields& f) { ReadBase(f, *this); }

void WreckingBall::Awake() {
    // Each of these may be missing from the object, which is why later code tests them before use.
    m_rb = gameObject()->GetComponent<Engine::Rigidbody>();
    m_joint = gameObject()->GetComponent<Engine::SpringJoint>();
    m_line = gameObject()->GetComponentInChildren<Engine::LineRenderer>();
}

void WreckingBall::PoolInit() {
    // Vanish shrinks the ball to nothing, so a reused one needs its size back.
    transform()->SetLocalScale(glm::vec3(1.0f));
    m_attachedNow = m_loose = false;
    if (m_joint) m_joint->SetEnabled(false);
    if (m_line) m_line->SetEnabled(false);
}

void WreckingBall::PoolRelease() {
    StopAllRoutines();
    Engine::Tweens::Kill(transform());
    // Taking the joint off keeps a parked ball from pulling on the car, and clearing the
    // velocities below lets the next use start at rest.
    if (m_joint) {
        m_joint->SetConnectedBody(nullptr);
        m_joint->SetEnabled(false);
    }
    if (m_line) m_line->SetEnabled(false);
    if (m_rb) {
        m_rb->SetVelocity(glm::vec3(0.0f));
        m_rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    m_car.Reset();
    m_carPtr = nullptr;
    m_attach = nullptr;
    m_attachedNow = m_loose = false;
}

// Needs a valid car. If the car has no box body, or the ball no rigidbody, it returns early with
// the joint and rope still off and Attached() false.
void WreckingBall::Init(Car* car) {
    m_car.Reset(car);
    m_carPtr = car;
    // Under the level, not the car: the level's clean-up parks it with the other weapons.
    transform()->SetParent(car->Context().LevelNode(), true);
    m_attach = car->BoxBody() ? car->BoxBody()->transform() : nullptr;
    if (!m_attach || !m_rb) return;
    glm::vec3 behind = m_attach->position() - m_attach->forward() * m_distance;
    float ground = car->Context().GroundHeight(behind);
    // A height that is not finite would send the ball to an unusable position, so the car's own
    // height is used instead. The centre is then raised by half the y scale: ground at 2 and scale
    // 1 put it at 2.5.
    if (!std::isfinite(ground)) ground = m_attach->position().y;
    behind.y = ground + 0.5f * transform()->lossyScale().y;
    m_rb->Teleport(behind, glm::quat(1, 0, 0, 0));
    m_rb->SetVelocity(glm::vec3(0.0f));
    m_rb->SetAngularVelocity(glm::vec3(0.0f));
    if (m_joint) {
        m_joint->anchor = glm::vec3(0.0f);
        m_joint->connectedAnchor = glm::vec3(0.0f);
        // With automatic anchors on, the joint would work out its own connected anchor and lose
        // the zero set above, which ties the rope to the car body's origin.
        m_joint->autoConfigureConnectedAnchor = false;
        m_joint->SetConnectedBody(car->BoxBody());
        m_joint->SetEnabled(true);
        m_joint->SettingsChanged();
    }
    if (m_line) {
        m_line->worldSpace = true;
        m_line->SetEnabled(true);
        // Draws the rope at once; Update keeps it current from the next frame on.
        m_line->SetPositions({behind, m_attach->position()});
    }
    m_attachedNow = true;
}

void WreckingBall::Update() {
    if (!m_attachedNow || !m_attach || !m_line) return;
    // The car end sits half a unit behind the body's centre.
    m_line->SetPositions({transform()->position(), m_attach->position() - 0.5f * m_attach->forward()});
}

void WreckingBall::OnCollisionEnter(const Engine::Collision& c) {
    // Also fills m_contacts, so m_contacts[0] below is valid only after this check.
    if (c.GetContacts(m_contacts) == 0) return;
    Collider* other = c.collider;
    if (WeaponHits::IsBoss(other)) {
        WeaponHits::HitBoss(other, m_bossDamage, true);
        return;
    }
    if (!WeaponHits::IsCarCollider(other)) return;
    Car* victim = WeaponHits::CarOf(other);
    if (!victim || victim == m_carPtr) return;
    // One hit per collision, at its first point: the damage must not depend on how many
    // points the contact manifold happens to hold.
    Car* owner = m_car.Get();
    if (owner) {
        if (owner->IsPlayer()) owner->Context().Haptic(CarHaptic::Heavy);
        owner->Context().SoundAt("impact1", m_contacts[0].point, 1.0f);
    }
    glm::vec3 v = m_rb ? m_rb->velocity() : glm::vec3(0.0f);
    // The direction is not normalized, so it carries the ball's speed: 20 units per second give a
    // vector of length 2. Damage and bump do not depend on speed; with the default 2 they are 30
    // and 2. A ball rolling loose still hits cars and still spares its former owner.
    WeaponHits::Hit(*victim, "ball", m_contacts[0].point, v / 10.0f, 15.0f * m_damage, m_damage, true, owner);
}

void WreckingBall::DisconnectAndDestroy() {
    // A second call would start another Vanish and release the ball twice.
    if (m_loose) return;
    m_loose = true;
    m_attachedNow = false;
    if (m_line) m_line->SetEnabled(false);
    if (m_joint) {
        m_joint->SetConnectedBody(nullptr);
        m_joint->SetEnabled(false);
    }
    StartRoutine(Vanish());
}

Engine::Routine WreckingBall::Vanish() {
    co_await Engine::WaitForSeconds(m_looseTime);
    Engine::Tweens::Scale(transform(), 0.0f, 0.5f)->SetEase(Engine::Ease::OutBack);
    // Matches the tween's length, so a loose ball is gone 3 + 0.5 = 3.5 seconds after it was cut
    // off, with the default loose time.
    co_await Engine::WaitForSeconds(0.5f);
    Release();
}

// ------------------------------------------------------------------ fire patch

void DamageZone::Deserialize(const Engine::Fields& f) { ReadBase(f, *this); }

void DamageZone::Init(Car* owner, float duration, float damage) {
    m_owner.Reset(owner);
    m_ownerPtr = owner;
    m_damage = damage;
    m_burnt.clear();
    // Cancels the timer of an earlier Init, which would otherwise end the new fire too soon.
    CancelInvoke("Clear");
    Invoke("Clear", duration, [this] { Clear(); });
}

void DamageZone::Clear() {
    // Clear may also be called before the time is up; the pending call must then not hit the patch
    // once it is reused.
    CancelInvoke("Clear");
    m_owner.Reset();
    m_ownerPtr = nullptr;
    Release();
}

void DamageZone::Burn(Collider* other) {
    if (!WeaponHits::IsCarCollider(other)) return;
    Car* victim = WeaponHits::CarOf(other);
    if (!victim || victim == m_ownerPtr) return;
    // The first touch of a new physics step empties the list. The list belongs to one patch, so a
    // car standing in two overlapping patches burns in both.
    if (m_step != Engine::Time::fixedTime) {
        m_step = Engine::Time::fixedTime;
        m_burnt.clear();
    }
    if (std::find(m_burnt.begin(), m_burnt.end(), victim) != m_burnt.end()) return;
    m_burnt.push_back(victim);
    // A zero direction and zero bump leave out the push, and newCollision is false because this is
    // steady burning, not a fresh impact.
    WeaponHits::Hit(*victim, "fire", transform()->position(), glm::vec3(0.0f), m_damage, 0.0f, false, m_owner.Get());
}

// ------------------------------------------------------------------ scorch mark

void ExplosionProjector::PoolInit() {
    // The 90 degree pitch points it down and the yaw varies the look. Drawing it here gives a
    // reused mark a new turn each time.
    transform()->SetRotation(Engine::EulerToQuat(glm::vec3(90.0f, Engine::Rng::Range(0.0f, 360.0f), 0.0f)));
}
