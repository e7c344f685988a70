/*
 * Runs one pooled crate from its pop-in to its pickup. PoolInit readies it for a new stay, Init
 * ties it to a spawn point and a manager, and Update animates it until a car enters its trigger.
 * The trigger only marks the crate and passes it to the manager; Take plays the effect, hides the
 * crate and gives it back. m_taken stops both the animation and further pickups, and changes that
 * affect the list of live crates are reported to BonusManager.
 */
#include "game/bonuses/Bonus.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/BonusSpawn.h"
#include "game/bonuses/Weapons.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(Bonus)

const Engine::FieldTable& Bonus::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("Name", &Bonus::Name),
        Engine::Field("takeParticle", &Bonus::m_takeParticle),
        Engine::Field("duration", &Bonus::m_duration),
        Engine::EnumField("family", &Bonus::m_family,
                          {{"None", BonusFamily::None},
                           {"Heal", BonusFamily::Heal},
                           {"Defense", BonusFamily::Defense},
                           {"Support", BonusFamily::Support},
                           {"Attack", BonusFamily::Attack}}),
    };
    return table;
}

void Bonus::Deserialize(const Engine::Fields& f) {
    Poolable::Deserialize(f);
    if (f.Has("racePositionRange")) {
        Engine::Fields r = f.Child("racePositionRange");
        r.Get("min", m_racePositionRange.min);
        r.Get("max", m_racePositionRange.max);
        r.CheckAllRead();
        // Equal ends are allowed: 3 to 3 limits the crate to third place.
        if (m_racePositionRange.min > m_racePositionRange.max) f.Fail("racePositionRange", "min must not be above max");
    }
    f.Get("turnSpeed", m_turnSpeed);
    f.Get("oscAmplitude", m_oscAmplitude);
    f.Get("oscFreq", m_oscFreq);
    // The duration is not read in this method, so the check counts on the base call above having
    // filled it in. Zero passes.
    if (m_duration < 0.0f) f.Fail("duration", "must not be negative");
}

// Looks the parts up once. The crate's resting position must be recorded before Update starts
// bobbing it; a later lookup could store a raised or lowered height as the new rest. Either part
// may be missing, so every user tests for null.
void Bonus::FindParts() {
    if (m_partsFound) return;
    m_halo = transform()->Find("Halo");
    m_crate = transform()->Find("Content");
    if (m_crate) m_crateStartPosition = m_crate->localPosition();
    m_partsFound = true;
}

void Bonus::Awake() { FindParts(); }

bool Bonus::CanTake(const Car& car) { return car.Alive() && car.OnGround(); }

void Bonus::Init(BonusSpawn* spawn, BonusManager* manager) {
    m_spawn.Reset(spawn);
    m_manager.Reset(manager);
    BonusManager::NoteCratesChanged(); // placed under the crates node
}

// The manager's list of live crates follows every coming and going.
void Bonus::OnEnable() { BonusManager::NoteCratesChanged(); }
void Bonus::OnDisable() { BonusManager::NoteCratesChanged(); }
void Bonus::OnDestroy() { BonusManager::NoteCratesChanged(); }

void Bonus::EnterPreviewMode() {
    FindParts();
    if (m_halo) m_halo->gameObject()->SetActive(false);
    if (m_crate) m_crate->gameObject()->SetActive(true);
}

void Bonus::PoolInit() {
    FindParts();
    if (m_halo) m_halo->gameObject()->SetActive(true);
    // Without this a reused crate would keep the mark of its last pickup, stand still and ignore
    // cars.
    m_taken = false;
    BonusManager::NoteCratesChanged();
    if (m_crate) {
        m_crate->gameObject()->SetActive(true);
        // Grows from a fifth of its size to full size in a quarter of a second; OutBack overshoots
        // slightly before settling.
        m_crate->SetLocalScale(glm::vec3(0.2f));
        Engine::Tweens::Scale(m_crate, 1.0f, 0.25f)->SetEase(Engine::Ease::OutBack);
    }
}

void Bonus::PoolRelease() {
    // Tweens end first, since a pop-in still running would write over the resting scale set below.
    Engine::Tweens::Kill(transform());
    FindParts();
    if (m_crate) {
        Engine::Tweens::Kill(m_crate);
        m_crate->SetLocalPosition(m_crateStartPosition);
        m_crate->SetLocalRotation(glm::quat(1, 0, 0, 0));
        m_crate->SetLocalScale(glm::vec3(1.0f));
    }
    m_spawn.Reset();
}

void Bonus::Update() {
    if (!m_crate || m_taken) return;
    glm::vec3 p = m_crateStartPosition;
    // The height is worked out from the resting position each frame, not added up, so it cannot
    // drift. With the defaults it swings 0.8 either side of rest, once in about 3.1 seconds (2 pi
    // / 2).
    p.y += std::sin(static_cast<float>(Engine::Time::time) * m_oscFreq) * m_oscAmplitude;
    m_crate->SetLocalPosition(p);
    m_crate->Rotate(glm::vec3(0.0f, m_turnSpeed * Engine::Time::deltaTime, 0.0f), false);
}

void Bonus::OnTriggerEnter(Engine::Collider* other) {
    if (m_taken) return;
    Car* car = WeaponHits::CarOf(other);
    if (!car || !CanTake(*car)) return; // airborne and wrecked cars drive through
    BonusManager* manager = m_manager.Get();
    // Checked before the crate is marked, so one without a manager stays untaken.
    if (!manager) return;
    // Marked before anything else: a second car entering in the same step passes through.
    m_taken = true;
    BonusManager::NoteCratesChanged();
    manager->OnCrateTaken(*car, *this);
}

void Bonus::Take() {
    // Set here as well, so a crate taken without passing through the trigger is marked too.
    m_taken = true;
    BonusManager::NoteCratesChanged();
    BonusManager* manager = m_manager.Get();
    CarContext* ctx = manager ? manager->Context() : nullptr;
    if (!m_takeParticle.empty() && ctx)
        if (Engine::GameObject* fx = ctx->Particle(m_takeParticle, transform()->position()))
            fx->transform()->SetRotation(Engine::AngleAxis(-90.0f, glm::vec3(1, 0, 0)));
    if (m_halo) m_halo->gameObject()->SetActive(false);
    if (m_crate) m_crate->gameObject()->SetActive(false);
    // The pool is reached through the manager's context; without one the crate is only switched
    // off.
    if (ctx)
        ctx->ReturnPooled(transform());
    else
        gameObject()->SetActive(false);
}
