/*
 * Turns hits into lost condition on the nearest damage point, and derives the car's handling,
 * smoke, loose parts and explosion from those points. InitModel gathers points, parts and effects
 * once and subscribes to the points' events; Reset, AddDamage and RepairDamage call it first.
 * Ruined and broken events change the handling and set off the explosion, while smoke and part
 * checks follow a hit or repair. Update separately watches for a stuck car. m_fullyBroken stays
 * set from the explosion until Reset.
 */
#include "game/cars/CarDamages.h"
#include "engine/core/FieldTable.h"
#include "game/cars/CarWheelPart.h"
#include "game/core/Pool.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/cars/Car.h"
#include "game/cars/CarBreakablePart.h"
#include "game/cars/CarDamagePoint.h"

REGISTER_COMPONENT(CarDamages)

namespace {
// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
} // namespace

const Engine::FieldTable& CarDamages::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("damageParticlesHolder", &CarDamages::m_damageParticlesHolder),
        Engine::Field("contactPointsHolder", &CarDamages::m_contactPointsHolder),
        Engine::Field("carBodyMeshFilter", &CarDamages::m_carBodyMeshFilter),
        Engine::Field("autoRecoverTime", &CarDamages::m_autoRecoverTime),
    };
    return table;
}

// Pulls add up over the ruined points: FrontL, MiddleL and BackL together give -0.63, while FrontL
// and FrontR cancel out to 0. An unknown name pulls nowhere.
float CarDamages::SteeringChangeFor(const std::string& point) {
    if (point == "FrontL") return -0.33f;
    if (point == "FrontR") return 0.33f;
    if (point == "BackL" || point == "MiddleL") return -0.15f;
    if (point == "BackR" || point == "MiddleR") return 0.15f;
    return 0.0f;
}

// The middle points are left out: ruining them affects steering but not acceleration.
bool CarDamages::ChangesAcceleration(const std::string& point) {
    return point == "FrontL" || point == "FrontR" || point == "BackL" || point == "BackR";
}

float CarDamages::AccelerationFor(bool fl, bool fr, bool bl, bool br) {
    int ruined = int(fl) + int(fr) + int(bl) + int(br);
    // Tested from worst to mildest, so the order matters. FrontL, BackL and BackR make three and
    // give 0.6, not the 0.8 of a back pair; FrontL with BackL is no pair and gives 0.9.
    if (ruined > 2 || (fl && fr)) return 0.6f;
    if (bl && br) return 0.8f;
    if (ruined >= 1) return 0.9f;
    return 1.0f;
}

// States: 0 clean, 1 white smoke, 2 black smoke, 3 black smoke with fire. The limits belong to the
// worse state: exactly 0.75 gives 1 and exactly 0.2 gives 3.
int CarDamages::EngineStateFor(float m, bool exploded) {
    if (exploded) return 3;
    if (m > 0.75f) return 0;
    if (m > 0.55f) return 1;
    if (m > 0.2f) return 2;
    return 3;
}

void CarDamages::InitModel() {
    // A second pass would list and subscribe every point twice, so one ruined point would pull the
    // steering twice and one break would count as two.
    if (m_inited) return;
    m_inited = true;
    m_car = gameObject()->GetComponent<Car>();
    // All three paths start at the car's root, so they are resolved before the holders move under
    // the body and their paths change.
    Engine::Transform* body = transform()->Find(m_carBodyMeshFilter);
    Engine::Transform* contacts = transform()->Find(m_contactPointsHolder);
    m_particlesHolder = transform()->Find(m_damageParticlesHolder);
    // The points and effects ride on the body, so they follow its tilt and roll.
    if (body) {
        if (contacts) contacts->SetParent(body, true);
        if (m_particlesHolder) m_particlesHolder->SetParent(body, true);
    }
    if (contacts)
        for (CarDamagePoint* p : contacts->gameObject()->GetComponentsInChildren<CarDamagePoint>(true))
            m_damagePoints.push_back(p);
    for (CarBreakablePart* part : gameObject()->GetComponentsInChildren<CarBreakablePart>(true))
        m_breakableParts.emplace_back(part);
    if (m_particlesHolder) {
        auto fx = [this](const char* n) -> Engine::ParticleSystem* {
            Engine::Transform* t = m_particlesHolder->Find(n);
            return t ? t->gameObject()->GetComponent<Engine::ParticleSystem>() : nullptr;
        };
        m_fxSmokeWhite = fx("SmokeWhite");
        m_fxSmokeBlack = fx("SmokeBlack");
        m_fxFire = fx("Fire");
    }
    for (CarDamagePoint* p : m_damagePoints) {
        m_subs.Add(p->OnPartRuined.Subscribe([this](CarDamagePoint* q) { OnPartRuined(q); }));
        m_subs.Add(p->OnPartBroken.Subscribe([this](CarDamagePoint* q) { OnPartBroken(q); }));
    }
}

void CarDamages::Reset() {
    InitModel();
    m_fullyBroken = false;
    m_partsDestroyed = 0;
    if (m_particlesHolder) m_particlesHolder->gameObject()->SetActive(true);
    // -1 matches no real state, so the call below gets past the early return and clears the
    // effects even when the state was already 0.
    m_particleState = -1;
    SetParticleState(0);
    for (CarDamagePoint* p : m_damagePoints) p->Reset();
    m_stuck.Reset();
    m_steeringInlufence = 0.0f;
    m_accelerationMultiplier = 1.0f;
    m_damageTaken = m_damageDealt = 0.0f;
    m_recoveries = 0;
    // Loose pieces parked under the car go back to the pool with the reset.
    for (CarWheelPart* w : gameObject()->GetComponentsInChildren<CarWheelPart>(true))
        if (Pool* pool = Pool::Instance()) pool->PoolObject(w);
    OnDamageUpdate.Invoke();
}

void CarDamages::RemoveFromCar() {
    // The handlers capture this, so they are dropped before the component goes away.
    m_subs.Clear();
    Engine::Component::Destroy(this);
}

CarDamagePoint* CarDamages::Point(const std::string& name) const {
    for (CarDamagePoint* p : m_damagePoints)
        if (p->name() == name) return p;
    return nullptr;
}

float CarDamages::GetDamageForSlot(const std::string& name) const {
    CarDamagePoint* p = Point(name);
    // This is the condition left, not the damage done: 1 is intact, and an unknown name reads 0
    // like a broken point.
    return p ? p->Condition() : 0.0f;
}

float CarDamages::GetMinimumCondition() const {
    // Starting at 1 makes a car without damage points report itself intact.
    float m = 1.0f;
    for (CarDamagePoint* p : m_damagePoints) m = std::min(m, p->Condition());
    return m;
}

float CarDamages::AddDamage(const glm::vec3& position, float amount) {
    InitModel();
    CarDamagePoint* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (CarDamagePoint* p : m_damagePoints) {
        glm::vec3 d = p->transform()->position() - position;
        // Squared distances order the points just as well and save the root.
        float dd = glm::dot(d, d);
        if (dd < best) { // strict: on a tie the earlier point wins
            best = dd;
            nearest = p;
        }
    }
    if (!nearest || nearest->Broken()) return 0.0f;
    float before = nearest->Condition();
    nearest->AddDamage(m_damageMultiplier * amount, m_car && m_car->IsPlayer());
    // Measured on the point rather than taken from amount, so the multiplier and any protection of
    // the player's point are already included in the tally and the result.
    float lost = std::max(0.0f, before - nearest->Condition());
    m_damageTaken += lost;
    UpdateEngineState();
    CheckParts();
    OnDamageUpdate.Invoke();
    return lost;
}

void CarDamages::RepairDamage(float amount) {
    InitModel();
    for (CarDamagePoint* p : m_damagePoints) p->RepairDamage(amount);
    UpdateEngineState();
    CheckParts();
    RecomputeAcceleration();
    m_steeringInlufence = 0.0f;
    OnDamageUpdate.Invoke();
}

void CarDamages::OnPartRuined(CarDamagePoint* p) {
    const std::string& n = p->name();
    if (ChangesAcceleration(n)) RecomputeAcceleration();
    // The pull builds up event by event, unlike the acceleration, which is worked out afresh from
    // the points each time.
    m_steeringInlufence = std::clamp(m_steeringInlufence + SteeringChangeFor(n), -1.0f, 1.0f);
}

void CarDamages::RecomputeAcceleration() {
    auto ruined = [this](const char* n) {
        CarDamagePoint* p = Point(n);
        // A car lacking one of these points is treated as if that corner were healthy.
        return p && p->Ruined();
    };
    m_accelerationMultiplier = AccelerationFor(ruined("FrontL"), ruined("FrontR"), ruined("BackL"), ruined("BackR"));
}

void CarDamages::OnPartBroken(CarDamagePoint*) {
    ++m_partsDestroyed;
    // The counter rises before this test, so only the first break since Reset can explode the car.
    if (!m_car || !m_car->CanDie() || m_partsDestroyed != 1 || m_fullyBroken) return;
    // Set before Explode and the forced breaks, so another break reported meanwhile stops at the
    // test above, and UpdateEngineState below selects the fire.
    m_fullyBroken = true;
    if (Engine::Transform* w = transform()->Find(c_WindowsPath)) w->gameObject()->SetActive(false);
    m_car->Explode();
    for (auto& part : m_breakableParts)
        if (part) part->ForceBreak();
    UpdateEngineState();
}

void CarDamages::UpdateEngineState() {
    float m = 1.0f;
    for (CarDamagePoint* p : m_damagePoints)
        if (StartsWith(p->name(), c_frontPrefix)) m = std::min(m, p->Condition());
    // Once the car has exploded the conditions no longer matter: a repair leaves state 3 in place
    // until Reset.
    SetParticleState(EngineStateFor(m, m_fullyBroken));
}

void CarDamages::SetParticleState(int state) {
    // Hits and repairs end up here even when nothing changed; returning early leaves running
    // effects alone.
    if (state == m_particleState) return;
    m_particleState = state;
    auto play = [](Engine::ParticleSystem* fx) {
        if (fx && !fx->isEmitting()) fx->Play(true);
    };
    auto stop = [](Engine::ParticleSystem* fx) {
        if (fx) fx->Stop(true);
    };
    switch (state) {
    case 0:
        for (auto* fx : {m_fxSmokeWhite, m_fxSmokeBlack, m_fxFire})
            if (fx) {
                fx->Stop(true);
                // Only the clean state also clears, so a reset car does not keep smoke from its
                // previous damage.
                fx->Clear();
            }
        break;
    case 1:
        play(m_fxSmokeWhite);
        stop(m_fxSmokeBlack);
        stop(m_fxFire);
        break;
    case 2:
        stop(m_fxSmokeWhite);
        play(m_fxSmokeBlack);
        stop(m_fxFire);
        break;
    default:
        stop(m_fxSmokeWhite);
        play(m_fxSmokeBlack);
        play(m_fxFire);
        break;
    }
}

void CarDamages::CheckParts() {
    for (auto& part : m_breakableParts)
        if (part && !part->Broken()) part->CheckBreak();
}

void CarDamages::Update() {
    if (!m_car) m_car = gameObject()->GetComponent<Car>();
    if (!m_car) return;
    glm::vec3 pos = m_car->GetPosition();
    glm::vec3 moved = pos - m_previousPosition;
    if (!m_fullyBroken && m_car->Alive() && m_car->IsPlaying()) {
        // With the default of 3 seconds, the player is recovered after 3 and computer cars after
        // 9.
        const float limit = m_car->IsPlayer() ? m_autoRecoverTime : 3.0f * m_autoRecoverTime;
        if (m_stuck.Step(Engine::Time::deltaTime, m_car->OnGround(), glm::dot(moved, moved), limit) ==
            CarStuckWatch::Action::Recover) {
            if (m_car->Recover())
                ++m_recoveries;
            else
                m_car->Kill(); // no ground below to put it back on: counted out
        }
    } else {
        // Time stuck must not carry over from a pause in play or from before a wreck.
        m_stuck.Reset();
    }
    // Stored even when the watch is idle; otherwise the first watched frame would measure all the
    // movement since the watch last ran.
    m_previousPosition = pos;
}
