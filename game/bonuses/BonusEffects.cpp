/*
 * Puts timed bonuses, and the freeze that is a penalty, on a car. Execute first calls the base to
 * find the car, then switches on nodes under the car's ExtraContent or borrows a weapon from the
 * context's pool, and most effects end by scheduling Complete. Complete can come from that timer,
 * from outside or from Execute itself when something it needs is absent. Derived versions return
 * if m_completed is set, undo their own changes, and call the base last, which sets the flag and
 * destroys the component.
 */
#include "game/bonuses/BonusEffects.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/Tween.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/BubbleColliders.h"
#include "game/bonuses/Weapons.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"
#include "game/cars/CarDamages.h"

// Only the concrete effects are registered; the shared bases for bubbles and droppers are not.
REGISTER_COMPONENT(HealBonusEffect)
REGISTER_COMPONENT(ShieldBonusEffect)
REGISTER_COMPONENT(IceCubeBonusEffect)
REGISTER_COMPONENT(IceCubeMalusEffect)
REGISTER_COMPONENT(SizeBonusEffect)
REGISTER_COMPONENT(GunBonusEffect)
REGISTER_COMPONENT(FireBonusEffect)
REGISTER_COMPONENT(LandmineBonusEffect)
REGISTER_COMPONENT(HammerBonusEffect)
REGISTER_COMPONENT(BallBonusEffect)

using Engine::Transform;

// ------------------------------------------------------------------ base

void BonusEffect::SetManager(BonusManager* manager) { m_manager.Reset(manager); }

void BonusEffect::Execute(float duration) {
    // The effect must sit on the same object as the Car. Node, Sound, Context and PlayerHaptic all
    // work through this handle, so derived effects call the base before using them.
    m_car.Reset(gameObject()->GetComponent<Car>());
    m_duration = duration;
}

void BonusEffect::Complete() {
    if (m_completed) return;
    // The flag goes up before the component is destroyed, so a repeated call in the meantime
    // returns at once. Cancelling the timer keeps an early end from being followed by the
    // scheduled one.
    m_completed = true;
    CancelInvoke("Complete");
    SelfDestroy();
}

void BonusEffect::SelfDestroy() { Destroy(this); }

void BonusEffect::ScheduleComplete(float duration) {
    // A second call replaces the pending timer instead of adding one. Scheduled at 30 s for 10 s,
    // the effect ends at 40 s, and TimeLeft reads 4 at 36 s.
    CancelInvoke("Complete");
    m_endsAt = static_cast<float>(Engine::Time::time) + duration;
    Invoke("Complete", duration, [this] { Complete(); });
}

float BonusEffect::TimeLeft() const { return std::max(0.0f, m_endsAt - static_cast<float>(Engine::Time::time)); }

// The path is relative to the car's ExtraContent. A missing car or node is logged and gives null,
// which callers must test.
Transform* BonusEffect::Node(const std::string& path) const {
    Car* car = m_car.Get();
    Transform* extra = car ? car->ExtraContent() : nullptr;
    Transform* t = extra ? extra->Find(path) : nullptr;
    if (!t) Engine::Log::Error("[BonusEffect] " + std::string(Id()) + ": the car has no ExtraContent/" + path);
    return t;
}

CarContext& BonusEffect::Context() const {
    Car* car = m_car.Get();
    // Falls back to the standalone context, so callers get a valid reference even when the car is
    // gone.
    return car ? car->Context() : CarContext::Standalone();
}

void BonusEffect::Sound(const std::string& id, float volume) const {
    if (Car* car = m_car.Get()) car->Context().SoundAt(id, car->GetPosition(), volume);
}

void BonusEffect::PlayerHaptic(int kind) const {
    // Effects on other cars pass through here too, but only the player's car vibrates.
    if (Car* car = m_car.Get(); car && car->IsPlayer()) car->Context().Haptic(static_cast<CarHaptic>(kind));
}

// ------------------------------------------------------------------ repair

void HealBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Sound("repair");
    if (Car* car = m_car.Get())
        if (auto* d = car->gameObject()->GetComponent<CarDamages>()) d->RepairDamage(m_quantity);
    PlayerHaptic(static_cast<int>(CarHaptic::Medium));
    // Repair is done within this call, so nothing is scheduled and the given duration has no
    // influence on it.
    Complete();
}

// ------------------------------------------------------------------ bubbles

void BubbleBonusEffect::Open(const char* node, const char* sound, float volume, float duration) {
    m_node = Node(node);
    if (m_node) {
        // A node caught while shrinking reports a small scale. Taking the larger value keeps the
        // full size: with m_scale at 1 and the node at 0.3, the target stays 1.
        m_scale = std::max(m_scale, m_node->localScale().x);
        // An earlier bubble may still be closing on this node; its tween would shrink and switch
        // off the one opened now.
        Engine::Tweens::Kill(m_node);
        m_node->gameObject()->SetActive(true);
        m_node->SetLocalScale(glm::vec3(0.2f));
        Engine::Tweens::Scale(m_node, m_scale, 0.25f)->SetEase(Engine::Ease::OutBack);
    }
    Sound(sound, volume);
    // Scheduled even when the node is missing, so the effect still ends on time.
    ScheduleComplete(duration);
}

void BubbleBonusEffect::Complete() {
    if (m_completed) return;
    if (Transform* n = m_node) {
        Engine::Tweens::Kill(n);
        // The callback captures the node and a copy of the scale, not this: the component is
        // destroyed below, while the tween has 0.15 seconds to run. Restoring the scale on the
        // hidden node leaves it at full size for its next opening.
        const float scale = m_scale;
        // The bubble keeps working until it has shrunk; the tween belongs to the node, so it
        // ends with the car and never outlives what it closes.
        Engine::Tweens::Scale(n, 0.0f, 0.15f)->SetEase(Engine::Ease::InBack)->OnComplete([n, scale] {
            n->gameObject()->SetActive(false);
            n->SetLocalScale(glm::vec3(scale));
        });
    }
    BonusEffect::Complete();
}

void ShieldBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Open("Shield", "shield-up", 1.0f, duration);
}

void IceCubeBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Open("IceAura", "ice-wind", 0.5f, duration);
    // Has to follow Open, which is what finds m_node.
    if (m_node)
        if (auto* aura = m_node->gameObject()->GetComponent<IceCubeCollider>()) aura->SetManager(Manager());
}

// ------------------------------------------------------------------ frozen

void IceCubeMalusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    m_rb = car->SphereBody();
    m_rollingSphere = m_rb ? m_rb->gameObject()->GetComponent<Engine::Collider>() : nullptr;
    if (m_rollingSphere) {
        // The car's own material is saved before the ice one replaces it, so Complete can put it
        // back. Without a manager the material stays as it was.
        m_originalMaterial = m_rollingSphere->material;
        if (BonusManager* bm = Manager()) m_rollingSphere->material = bm->IcePhysics();
        m_rollingSphere->ShapeChanged();
    }
    if (Transform* cube = Node("IceCube")) cube->gameObject()->SetActive(true);
    car->SetDrivingEnabled(false);
    // Tells Complete that there is something to undo. When Execute gives up for lack of a car it
    // stays false, and no thaw sound, particle or driving change follows.
    m_frozen = true;
    ScheduleComplete(duration);
    PlayerHaptic(static_cast<int>(CarHaptic::Medium));
    if (m_rb) m_rb->AddTorque(glm::vec3(0.0f, c_MaxSpin, 0.0f), Engine::ForceMode::VelocityChange);
    Sound("ice-freeze", 0.5f);
}

void IceCubeMalusEffect::Complete() {
    if (m_completed) return;
    Car* car = m_car.Get();
    if (m_frozen && car) {
        Transform* cube = Node("IceCube");
        // Read before the cube is switched off, so the burst appears where the ice was; without a
        // cube the car's position serves.
        glm::vec3 at = cube ? cube->position() : car->GetPosition();
        if (cube) cube->gameObject()->SetActive(false);
        car->SetDrivingEnabled(true);
        if (m_rollingSphere) {
            m_rollingSphere->material = m_originalMaterial;
            m_rollingSphere->ShapeChanged();
        }
        Sound("ice-explode", 0.5f);
        if (Engine::GameObject* fx = car->Context().Particle("ice_explosion", at))
            fx->transform()->SetLocalScale(glm::vec3(8.0f));
        PlayerHaptic(static_cast<int>(CarHaptic::Medium));
    }
    m_frozen = false;
    BonusEffect::Complete();
}

// ------------------------------------------------------------------ size

void SizeBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    car->SetScale(m_scale);
    Sound("bassdrop");
    if (Transform* t = Node("BigSizeTrail")) {
        m_trail = t->gameObject()->GetComponent<Engine::TrailRenderer>();
        t->gameObject()->SetActive(true);
        if (m_trail) {
            // Drops points left from an earlier use, which would otherwise be joined to the car's
            // present place by a long streak.
            m_trail->Clear();
            m_trail->emitting = true;
        }
    }
    ScheduleComplete(duration);
}

void SizeBonusEffect::Complete() {
    if (m_completed) return;
    // Goes back to a fixed scale of 1, not to the one the car had before Execute.
    if (Car* car = m_car.Get()) car->SetScale(1.0f);
    if (m_trail) {
        m_trail->Clear();
        m_trail->emitting = false;
        m_trail->gameObject()->SetActive(false);
    }
    BonusEffect::Complete();
}

// ------------------------------------------------------------------ guns

void GunBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    // Read once at the start; a change of the car's setting while the guns run has no effect on
    // them.
    m_haptics = car->m_canVibrateFast;
    m_index = 0;
    m_guns.clear();
    if (Transform* guns = Node("Guns")) guns->gameObject()->SetActive(true);
    // Only the guns that were found are listed, so a car with one gun still fires. With none,
    // Shoot returns every time.
    for (const char* path : {"Guns/GunLeft", "Guns/GunRight"})
        if (Transform* g = Node(path)) m_guns.push_back(g);
    ScheduleComplete(duration);
    Sound("reload");
    // The first shot comes without delay, the next ones m_fireSpace apart until Complete cancels
    // the timer.
    InvokeRepeating("Shoot", 0.0f, m_fireSpace, [this] { Shoot(); });
}

void GunBonusEffect::Shoot() {
    Car* car = m_car.Get();
    if (!car || m_guns.empty() || m_completed) return;
    Transform* muzzle = m_guns[static_cast<size_t>(m_index)];
    // Barrels take turns: with two guns the index goes 0, 1, 0; with one, (0 + 1) % 1 keeps it at
    // 0.
    m_index = (m_index + 1) % static_cast<int>(m_guns.size());
    if (auto* flash = muzzle->gameObject()->GetComponentInChildren<Engine::ParticleSystem>()) flash->Play(true);
    CarContext& ctx = car->Context();
    Transform* t = ctx.Pooled("gun_bullet");
    GunBullet* bullet = t ? t->gameObject()->GetComponent<GunBullet>() : nullptr;
    if (!bullet) {
        // An object without the expected component goes straight back to the pool, and the shot is
        // neither counted nor heard. The other weapons below handle this the same way.
        if (t) ctx.ReturnPooled(t);
        return;
    }
    t->SetParent(ctx.LevelNode(), false); // the level's clean-up brings bullets in flight home
    // A pooled bullet keeps the pose of its last flight, so rotation and scale are reset before it
    // is placed at the muzzle.
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    t->SetLocalScale(glm::vec3(1.0f));
    t->SetPosition(muzzle->position());
    bullet->SetContext(&ctx);
    // Level with the ground: a car's nose tipped a degree or two down by a bump sent every
    // shot into the floor a few car lengths ahead.
    glm::vec3 heading = car->GetDirection();
    heading.y = 0.0f;
    bullet->Init(heading, car);
    ++m_shots;
    ctx.SoundAt("bullet", muzzle->position(), 1.0f);
    if (m_haptics) PlayerHaptic(static_cast<int>(CarHaptic::Light));
}

void GunBonusEffect::Complete() {
    if (m_completed) return;
    CancelInvoke("Shoot");
    // Node logs an error when the car is gone, so the car is tested first. The fire effect does
    // the same.
    if (m_car.Get())
        if (Transform* guns = Node("Guns")) guns->gameObject()->SetActive(false);
    BonusEffect::Complete();
}

// ------------------------------------------------------------------ droppers

void DropperBonusEffect::Update() {
    Car* car = m_car.Get();
    if (!car || m_completed) return;
    glm::vec3 p = car->GetPosition();
    // Measures the straight distance from the last drop, so a standing car drops nothing. At most
    // one drop falls per frame: with a spacing of 3, a jump of 7 leaves one, not two, and the next
    // distance counts from the car's new position.
    if (glm::distance(p, m_previousPosition) > m_spawnDistance) {
        m_previousPosition = p;
        Drop(p);
    }
}

void FireBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    // Starts the measuring at the car, so the first patch falls one spacing further on. Otherwise
    // the distance would count from whatever the field held before.
    m_previousPosition = car->GetPosition();
    for (const char* path : {"FireTrails/Left", "FireTrails/Right"})
        if (Transform* t = Node(path))
            if (auto* ps = t->gameObject()->GetComponent<Engine::ParticleSystem>()) ps->Play(true);
    Sound("fire");
    ScheduleComplete(duration);
}

void FireBonusEffect::Drop(const glm::vec3& at) {
    // Not tested for null: Update calls Drop only after checking the car.
    Car* car = m_car.Get();
    CarContext& ctx = car->Context();
    Transform* t = ctx.Pooled("damage_zone");
    DamageZone* zone = t ? t->gameObject()->GetComponent<DamageZone>() : nullptr;
    if (!zone) {
        if (t) ctx.ReturnPooled(t);
        return;
    }
    // Parented first and then given its world position, so the level node's own transform does not
    // shift the patch.
    t->SetParent(ctx.LevelNode(), false);
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    t->SetPosition(at);
    zone->SetContext(&ctx);
    zone->Init(car, m_patchLife, m_patchDamage);
}

void FireBonusEffect::Complete() {
    if (m_completed) return;
    if (m_car.Get())
        for (const char* path : {"FireTrails/Left", "FireTrails/Right"})
            if (Transform* t = Node(path))
                if (auto* ps = t->gameObject()->GetComponent<Engine::ParticleSystem>()) ps->Stop(true);
    // Only the trails stop here. Patches already on the ground are left alone and were given their
    // own lifetime in Drop.
    BonusEffect::Complete();
}

void LandmineBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    m_previousPosition = car->GetPosition();
    // Starts silently; each mine makes its own sound and, for the player, its own vibration when
    // dropped.
    ScheduleComplete(duration);
}

void LandmineBonusEffect::Drop(const glm::vec3& at) {
    Car* car = m_car.Get();
    CarContext& ctx = car->Context();
    Transform* t = ctx.Pooled("landmine");
    Landmine* mine = t ? t->gameObject()->GetComponent<Landmine>() : nullptr;
    if (!mine) {
        if (t) ctx.ReturnPooled(t);
        return;
    }
    // The mine is placed in the world first, raised by m_yOffset, and parented afterwards, the
    // reverse of the fire patch; the flag passed to SetParent differs accordingly.
    t->SetPosition(at + glm::vec3(0.0f, m_yOffset, 0.0f));
    t->SetParent(ctx.LevelNode(), true);
    mine->SetContext(&ctx);
    mine->Init(car);
    ctx.SoundAt("mine-drop", t->position(), 0.6f);
    PlayerHaptic(static_cast<int>(CarHaptic::Light));
}

// Nothing to undo on the car: mines already laid stay in the level.
void LandmineBonusEffect::Complete() { BonusEffect::Complete(); }

// ------------------------------------------------------------------ hammer

void HammerBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    Transform* dummy = car ? Node("HammerDummy") : nullptr;
    // Tested before the pool is asked, so no hammer is borrowed that could not be attached.
    if (!dummy) return Complete();
    CarContext& ctx = car->Context();
    Transform* t = ctx.Pooled("hammer");
    Hammer* hammer = t ? t->gameObject()->GetComponent<Hammer>() : nullptr;
    if (!hammer) {
        if (t) ctx.ReturnPooled(t);
        Engine::Log::Error("[BonusEffect] the pool has no hammer");
        return Complete();
    }
    // Hung on the car's dummy node with a zero local pose, so it moves with the car, unlike
    // bullets and mines, which belong to the level.
    t->SetParent(dummy, false);
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    hammer->SetContext(&ctx);
    hammer->StartHiting(car);
    m_hammer.Reset(hammer);
    ScheduleComplete(duration);
}

void HammerBonusEffect::Complete() {
    if (m_completed) return;
    // The handle is empty when Execute gave up early, and then there is no hammer to stop.
    if (Hammer* h = m_hammer.Get()) h->Stop();
    BonusEffect::Complete();
}

// ------------------------------------------------------------------ wrecking ball

void BallBonusEffect::Execute(float duration) {
    BonusEffect::Execute(duration);
    Car* car = m_car.Get();
    if (!car) return Complete();
    CarContext& ctx = car->Context();
    // Pooled like the other weapons (a new copy each time would be made mid-match); the
    // ball goes back to the pool once it has vanished.
    Transform* t = ctx.Pooled("wrecking_ball");
    WreckingBall* ball = t ? t->gameObject()->GetComponent<WreckingBall>() : nullptr;
    if (!ball) {
        if (t) ctx.ReturnPooled(t);
        return Complete();
    }
    ball->SetContext(&ctx);
    // The ball is not parented or positioned here, unlike the hammer; it gets the car and the
    // context and nothing else.
    ball->Init(car);
    m_ball.Reset(ball);
    Sound("chains");
    ScheduleComplete(duration);
}

void BallBonusEffect::Complete() {
    if (m_completed) return;
    // Only a ball that Execute managed to start is in the handle, so an early failure skips this
    // step and just removes the component.
    if (WreckingBall* b = m_ball.Get()) b->DisconnectAndDestroy();
    BonusEffect::Complete();
}
