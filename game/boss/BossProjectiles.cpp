/*
 * Moves the boss's bullets, bombs, shockwaves and fists and turns their contacts into collisions
 * on cars. Contacts come in two ways, from a sphere query each frame and from the engine's trigger
 * callback; both end in OnTriggerEnter, where BossTouch lets a collider through once per throw,
 * and HitCar builds the hit. The pooled kinds share m_released: PoolInit and Init clear it,
 * Release sets it, and while it is set, updates and contacts do nothing. Fists are gated by
 * Enabled instead.
 */
#include "game/boss/BossProjectiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/tween/Tween.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(BossBullet)
REGISTER_COMPONENT(BossBomb)
REGISTER_COMPONENT(BossShockwave)
REGISTER_COMPONENT(BossPunch)

using Engine::Collider;

namespace {
// Hit directions lose their height, so a blast from above pushes a car along the ground and not
// into it.
glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return Engine::SafeNormalize(v);
}
// The caller chooses what a missing context or player means: a bullet passes its own position, a
// bomb a point too far away to shake the camera.
glm::vec3 PlayerModel(CarContext* ctx, const glm::vec3& fallback) {
    Car* p = ctx ? ctx->PlayerCar() : nullptr;
    if (!p) return fallback;
    Engine::Transform* m = p->ModelRoot();
    return m ? m->position() : p->GetPosition();
}
} // namespace

bool BossHits::IsBoss(Collider* c) {
    static const int layer = Engine::Layers::NameToLayer("Boss");
    return c && c->gameObject()->layer() == layer;
}

// Shield bubbles count here as well as hit volumes, so a bullet that meets a shield still reaches
// the car behind it.
Car* BossHits::CarHitBy(Collider* c) {
    static const int car = Engine::Layers::NameToLayer("CarCollider");
    static const int shield = Engine::Layers::NameToLayer("ShieldCollider");
    if (!c) return nullptr;
    const int layer = c->gameObject()->layer();
    if (layer != car && layer != shield) return nullptr;
    return c->gameObject()->GetComponentInParent<Car>();
}

float BossHits::Bump(const Car& car, float knockback) { return car.OnGround() ? knockback : 0.0f; }

std::vector<Collider*> BossHits::Touching(Engine::Component& self) {
    auto* sphere = self.gameObject()->GetComponent<Engine::SphereCollider>();
    if (!sphere) return {};
    const glm::vec3 s = self.transform()->lossyScale();
    // The largest absolute axis scale sizes the query: radius 0.5 at scale (4, 1, 4), the flat
    // shape of a growing shockwave, gives 2.
    const float radius = sphere->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    static const int mask = Engine::Layers::Mask({"CarCollider", "ShieldCollider"});
    return Engine::Physics::OverlapSphere(self.transform()->position(), radius, mask,
                                          Engine::QueryTriggerInteraction::Collide);
}

bool BossTouch::First(Collider* c) {
    // The stored pointers are only compared, never followed, so a collider destroyed since then
    // does no harm in the list.
    if (std::find(m_touched.begin(), m_touched.end(), c) != m_touched.end()) return false;
    m_touched.push_back(c);
    return true;
}

void BossProjectile::Sweep() {
    for (Collider* c : BossHits::Touching(*this)) {
        // The list was gathered before the first hit; once a hit has released the projectile, the
        // remaining colliders must be left alone.
        if (m_released) return;
        OnTriggerEnter(c);
    }
}

void BossProjectile::Release() {
    if (m_released) return;
    // Set before the calls below, so whatever they trigger finds the projectile already released.
    m_released = true;
    // A bomb's jump left running would go on moving the pooled object and call Explode at its end.
    Engine::Tweens::Kill(transform());
    if (m_ctx)
        m_ctx->ReturnPooled(transform());
    else
        gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ bullet

const Engine::FieldTable& BossBullet::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("timeAlive", &BossBullet::m_timeAlive),
        Engine::Field("speed", &BossBullet::m_speed),
        Engine::Field("damage", &BossBullet::m_damage),
        Engine::Field("knockback", &BossBullet::m_knockback),
    };
    return table;
}

void BossBullet::PoolInit() {
    m_t = 0.0f;
    m_released = false;
    // Pooled objects are reused: a collider remembered from the last throw would be ignored by
    // this one.
    m_touch.Forget();
}

void BossBullet::Init(const glm::vec3& direction, float speed, float damage, float knockback) {
    m_direction = direction;
    m_speed = speed;
    m_damage = damage;
    m_knockback = knockback;
    // The launch height is the ceiling for SinkHeight, so the bullet must be in place before Init
    // is called.
    m_initialY = transform()->position().y;
    m_t = 0.0f;
    m_released = false;
}

// With y and launchY 5, playerY 1, age 1, timeAlive 2 and speed 15, k is 1 / 2 * 15 / 30 = 0.25,
// the target is 2 and the result 5 - 3 * 0.25 = 4.25. A lifetime of zero or less takes k = 1 and
// avoids the division. The min matters when the player is above the launch height: the bullet then
// stays level.
float BossBullet::SinkHeight(float y, float launchY, float playerY, float age, float timeAlive, float speed) {
    // The factor grows with age; past 1 the lerp would overshoot the player's height, so it
    // is held to [0, 1].
    float k = timeAlive > 0.0f ? age / timeAlive * speed / 30.0f : 1.0f;
    k = std::clamp(k, 0.0f, 1.0f);
    float target = playerY + c_AimHeight;
    return std::min(launchY, y + (target - y) * k);
}

void BossBullet::Update() {
    if (m_released) return;
    const float dt = Engine::Time::deltaTime;
    glm::vec3 p = transform()->position() + m_direction * m_speed * dt;
    p.y = SinkHeight(p.y, m_initialY, PlayerModel(m_ctx, p).y, m_t, m_timeAlive, m_speed);
    transform()->SetPosition(p);
    m_t += dt;
    // A bullet whose time is up goes back before the sweep, so the sweep of that frame hits
    // nothing.
    if (m_t > m_timeAlive) {
        Release();
        return;
    }
    Sweep();
}

void BossBullet::HitCar(Car& car) {
    car.ApplyCollision({.contactPosition = transform()->position(),
                        .direction = Flat(m_direction),
                        .damage = m_damage,
                        .bump = BossHits::Bump(car, m_knockback),
                        .fromWeapon = true});
}

void BossBullet::OnTriggerEnter(Collider* other) {
    // The floor it skims over does not stop it (its sphere reaches down to the ground).
    static const int ground = Engine::Layers::NameToLayer("Ground");
    // First records the collider, so it comes last: a released bullet or the boss's own collider
    // leaves no entry.
    if (m_released || BossHits::IsBoss(other) || !m_touch.First(other)) return;
    if (other && other->gameObject()->layer() == ground) return;
    if (Car* car = BossHits::CarHitBy(other)) HitCar(*car);
    // Any collider that gets this far ends the bullet, whether it belongs to a car or not.
    if (m_ctx) m_ctx->Particle("fireball_hit", transform()->position());
    Release();
}

// ------------------------------------------------------------------ bomb

const Engine::FieldTable& BossBomb::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("damage", &BossBomb::m_damage),
        Engine::Field("knockback", &BossBomb::m_knockback),
        Engine::Field("rotationSpeed", &BossBomb::m_rotationSpeed),
    };
    return table;
}

void BossBomb::PoolInit() {
    m_released = false;
    m_touch.Forget();
}

void BossBomb::PoolRelease() {
    // Init borrows the mark from the pool and the bomb holds it until here; clearing the pointer
    // keeps it from being returned twice.
    if (m_projector && m_ctx) m_ctx->ReturnPooled(m_projector);
    m_projector = nullptr;
}

void BossBomb::Init(const glm::vec3& targetPos, float speed, float damage, float knockback) {
    m_damage = damage;
    m_knockback = knockback;
    m_released = false;
    // A jump left from an earlier flight would pull against the new one and set off its own
    // Explode.
    Engine::Tweens::Kill(transform());
    // speed serves as the length of the flight, and the mark grows over the same span, so a larger
    // value means a slower bomb.
    Engine::Tweens::Jump(transform(), targetPos, c_JumpPower, 1, speed)
        ->SetEase(Engine::Ease::Linear)
        ->OnComplete([this] { Explode(); });
    if (m_ctx) m_projector = m_ctx->Pooled("target_projector");
    if (m_projector) {
        if (m_ctx->LevelNode()) m_projector->SetParent(m_ctx->LevelNode(), false);
        // Placed after the change of parent, which can move the mark because its world position is
        // not kept.
        m_projector->SetPosition(targetPos + glm::vec3(0.0f, 1.0f, 0.0f));
        m_projector->SetLocalScale(glm::vec3(0.05f));
        Engine::Tweens::Scale(m_projector, 1.0f, speed); // the mark grows in as the bomb falls
    }
}

void BossBomb::Update() {
    if (m_released) return;
    transform()->Rotate(glm::vec3(m_rotationSpeed * Engine::Time::deltaTime, 0.0f, 0.0f), false);
    Sweep();
}

// A squared distance of 100 gives 75 / 300 = 0.25; 10 gives 2.5, held to 1.5; 300 or more gives 0.
// The negated test also sends NaN to 0.
float BossBomb::ShakeAmplitude(float d2) {
    if (!(d2 < c_ShakeRange2)) return 0.0f;
    // 1 / (d² × 3 / 75) runs away as the bomb lands on the player: held to c_MaxShake.
    if (d2 <= 0.0f) return c_MaxShake;
    return std::min(c_MaxShake, 75.0f / (d2 * 3.0f));
}

void BossBomb::HitCar(Car& car) {
    car.ApplyCollision({.contactPosition = transform()->position(),
                        .direction = Flat(car.GetPosition() - transform()->position()),
                        .damage = m_damage,
                        .bump = BossHits::Bump(car, m_knockback),
                        .fromWeapon = true});
}

void BossBomb::Explode() {
    if (m_released) return; // a contact and the end of the flight in one frame: one blast
    const glm::vec3 at = transform()->position();
    if (m_ctx) {
        if (Engine::GameObject* fx = m_ctx->Particle("fire_explosion", at))
            fx->transform()->SetLocalScale(glm::vec3(8));
        // Without a player the huge fallback makes the squared distance overflow to infinity,
        // which ShakeAmplitude answers with 0.
        glm::vec3 d = PlayerModel(m_ctx, glm::vec3(std::numeric_limits<float>::max())) - at;
        float amp = ShakeAmplitude(glm::dot(d, d));
        if (amp > 0.0f) {
            m_ctx->Haptic(CarHaptic::Light);
            m_ctx->CameraShake(0.25f, amp);
        }
    }
    Release();
}

void BossBomb::OnTriggerEnter(Collider* other) {
    if (m_released || BossHits::IsBoss(other) || (other && !m_touch.First(other))) return;
    static const int carLayer = Engine::Layers::NameToLayer("CarCollider");
    // Only a car's hit volume takes the damage; a shield bubble sets the bomb off without a
    // HitCar.
    if (other && other->gameObject()->layer() == carLayer)
        if (Car* car = other->gameObject()->GetComponentInParent<Car>()) HitCar(*car);
    Explode();
}

// ------------------------------------------------------------------ shockwave

const Engine::FieldTable& BossShockwave::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("timeAlive", &BossShockwave::m_timeAlive),
        Engine::Field("damage", &BossShockwave::m_damage),
        Engine::Field("endScale", &BossShockwave::m_endScale),
    };
    return table;
}

void BossShockwave::PoolInit() {
    m_t = 0.0f;
    m_released = false;
    m_touch.Forget();
}

void BossShockwave::Init(float damage) {
    m_damage = damage;
    m_t = 0.0f;
    m_released = false;
    transform()->SetLocalScale(glm::vec3(1.0f));
}

void BossShockwave::Update() {
    if (m_released) return;
    m_t += Engine::Time::deltaTime;
    // The ring grows flat over the ground (its trigger grows with it).
    float s = 1.0f + (m_endScale - 1.0f) * std::min(1.0f, m_t / std::max(1e-3f, m_timeAlive));
    // With m_endScale 14 and m_timeAlive 1, half a second gives 1 + 13 * 0.5 = 7.5. The min holds
    // the last frame at 14, and the 1e-3 floor prevents a division by zero.
    transform()->SetLocalScale(glm::vec3(s, 1.0f, s));
    if (m_t > m_timeAlive) {
        Release();
        return;
    }
    Sweep();
}

void BossShockwave::HitCar(Car& car) {
    if (!car.OnGround()) return; // it only throws cars off the ground
    glm::vec3 at = car.ModelRoot() ? car.ModelRoot()->position() : car.GetPosition();
    // m_damage goes in as the bump and the damage is zero: the wave throws a car away from its
    // centre without hurting it.
    car.ApplyCollision({.contactPosition = transform()->position(),
                        .direction = Flat(at - transform()->position()),
                        .damage = 0.0f,
                        .bump = m_damage,
                        .fromWeapon = true});
}

void BossShockwave::OnTriggerEnter(Collider* other) {
    if (m_released || !m_touch.First(other)) return;
    static const int carLayer = Engine::Layers::NameToLayer("CarCollider");
    if (other && other->gameObject()->layer() == carLayer)
        if (Car* car = other->gameObject()->GetComponentInParent<Car>()) HitCar(*car);
}

// ------------------------------------------------------------------ fist

void BossPunch::HitCar(Car& car) {
    // The push follows the fist's own up axis, laid flat.
    car.ApplyCollision({.contactPosition = transform()->position(),
                        .direction = Flat(transform()->up()),
                        .damage = m_damage,
                        .bump = BossHits::Bump(car, m_knockback),
                        .fromWeapon = true});
}

void BossPunch::SetEnabled(bool enabled) {
    Enabled = enabled;
    // Forgotten on opening and closing alike, so a new punch can hit a car that the last one hit.
    m_touch.Forget();
}

void BossPunch::Update() {
    if (!Enabled) return;
    for (Collider* c : BossHits::Touching(*this)) OnTriggerEnter(c);
}

void BossPunch::OnTriggerEnter(Collider* other) {
    // Enabled is tested here too, because trigger contacts do not pass through Update.
    if (!Enabled || !m_touch.First(other)) return;
    static const int carLayer = Engine::Layers::NameToLayer("CarCollider");
    if (other && other->gameObject()->layer() == carLayer)
        if (Car* car = other->gameObject()->GetComponentInParent<Car>()) HitCar(*car);
}
