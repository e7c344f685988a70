/*
 * Runs one crate point: waits, drops a crate from the pool onto its place, and waits again once
 * that crate is taken. Init settles the point's values and starts the first timer, SpawnBonus runs
 * when it ends, and the manager calls SpawnNext after a pickup. A point has at most one timer and
 * one crate at a time.
 */
#include "game/bonuses/BonusSpawn.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/bonuses/Bonus.h"
#include "game/bonuses/BonusManager.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(BonusSpawn)

const Engine::FieldTable& BonusSpawn::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("state", &BonusSpawn::m_state),
        Engine::Field("bonusses", &BonusSpawn::m_bonusses),
    };
    return table;
}

void BonusSpawn::Deserialize(const Engine::Fields& f) {
    if (f.Has("spawnInterval")) {
        Engine::Fields r = f.Child("spawnInterval");
        r.Get("min", m_spawnInterval.min);
        r.Get("max", m_spawnInterval.max);
        r.CheckAllRead();
        if (m_spawnInterval.min > m_spawnInterval.max) f.Fail("spawnInterval", "min must not be above max");
    }
    f.Get("firstSpawn", m_firstSpawn);
    f.Get("firstBonus", m_firstBonus);
    if (m_state.empty()) f.Fail("state", "a spawn point needs the game state it serves");
}

// Settles what the point uses in this phase: its own interval, delay and list win over the
// manager's when set, while for the first bonus the manager's wins. An own interval counts as set
// as soon as one bound is above 0.
void BonusSpawn::Init(BonusManager* manager, const MinMaxFloat& interval, float firstSpawn,
                      const std::vector<std::string>& bonusses, const std::string& firstBonus) {
    CancelSpawn();
    m_manager.Reset(manager);
    const bool ownInterval = m_spawnInterval.min > 0.0f || m_spawnInterval.max > 0.0f;
    m_interval = ownInterval ? m_spawnInterval : interval;
    m_first = m_firstSpawn > 0.0f ? m_firstSpawn : firstSpawn;
    m_list = m_bonusses.empty() ? bonusses : m_bonusses;
    m_forced = firstBonus.empty() ? m_firstBonus : firstBonus;
    m_spawnedCount = 0;
    Schedule(m_first);
}

// Invoke does the timing; m_nextAt is only the time to report.
void BonusSpawn::Schedule(float delay) {
    m_waiting = true;
    m_nextAt = static_cast<float>(Engine::Time::time) + delay;
    Invoke("SpawnBonus", delay, [this] { SpawnBonus(); });
}

void BonusSpawn::SpawnNext(float stretch) {
    CancelSpawn();
    // Keeps the range valid, with no negative delay and hi never below lo. An interval of 15 to 30
    // with a stretch of 1.5 gives 22.5 to 45 seconds.
    float lo = std::max(0.0f, m_interval.min), hi = std::max(lo, m_interval.max);
    Schedule(Engine::Rng::Range(lo, hi) * stretch);
}

void BonusSpawn::CancelSpawn() {
    CancelInvoke("SpawnBonus");
    m_waiting = false;
}

// The handle alone isn't proof: a pooled crate can be taken, switched off or put to work for
// another point while m_crate still refers to it.
Bonus* BonusSpawn::Crate() const {
    Bonus* b = m_crate.Get();
    return b && !b->Taken() && b->gameObject()->activeSelf() && b->Spawn() == this ? b : nullptr;
}

void BonusSpawn::SpawnBonus() {
    m_waiting = false;
    BonusManager* manager = m_manager.Get();
    if (!manager || Crate()) return; // one crate per point
    std::string id;
    // The console's crate stays in force for later spawns, while the point's forced one is cleared
    // on use, so later crates come from the list.
    if (!manager->m_forceCrate.empty()) {
        id = manager->m_forceCrate;
    } else if (!m_forced.empty()) {
        id = m_forced;
        m_forced.clear();
    } else if (!m_list.empty()) {
        id = m_list[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(m_list.size())))];
    }
    CarContext* ctx = manager->Context();
    if (id.empty() || !ctx || !manager->GetBonusFromId(id)) return; // the point stays empty
    Engine::Transform* t = ctx->Pooled(id);
    Bonus* crate = t ? t->gameObject()->GetComponent<Bonus>() : nullptr;
    if (!crate) {
        // A pooled object that isn't a crate goes straight back, so it isn't lost to the pool.
        if (t) ctx->ReturnPooled(t);
        return;
    }
    // A pooled crate may still carry the place and rotation of its last use, so both are reset
    // under the crates node before the world position is set.
    t->SetParent(manager->CratesNode(), false);
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    // The crate drops in from above and bounces onto its point.
    const glm::vec3 at = transform()->position();
    t->SetPosition(at + glm::vec3(0.0f, c_DropHeight, 0.0f));
    Engine::Tweens::Move(t, at, c_DropTime)->SetEase(Engine::Ease::OutBounce);
    crate->Init(this, manager);
    m_crate.Reset(crate);
    ++m_spawnedCount;
}
