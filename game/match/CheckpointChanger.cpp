/*
 * Watches a trigger volume and moves a computer car's race progress from one checkpoint to
 * another. The two scene paths become checkpoint ids on demand, when a car enters, and
 * OnTriggerEnter then compares ids only. The car's CarRaceProgress holds the progress that is read
 * and changed.
 */
#include "game/match/CheckpointChanger.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/cars/Car.h"
#include "game/match/Arena.h"
#include "game/match/BezierCheckpoint.h"
#include "game/match/CarRaceProgress.h"

REGISTER_COMPONENT(CheckpointChanger)

const Engine::FieldTable& CheckpointChanger::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("fromCheckpoint", &CheckpointChanger::m_fromCheckpoint),
        Engine::Field("overrideCheckpoint", &CheckpointChanger::m_overrideCheckpoint),
        Engine::Field("lapImpact", &CheckpointChanger::m_lapImpact),
    };
    return table;
}

void CheckpointChanger::Resolve() {
    Arena* arena = gameObject()->GetComponentInParent<Arena>();
    if (!arena) return;
    // A path that finds no node, or a node with no BezierCheckpoint at or below it, gives -1,
    // which OnTriggerEnter treats as "do nothing".
    auto id = [arena](const std::string& path) {
        Engine::Transform* t = arena->transform()->Find(path);
        BezierCheckpoint* cp = t ? t->gameObject()->GetComponentInChildren<BezierCheckpoint>(true) : nullptr;
        return cp ? cp->Id() : -1;
    };
    m_fromId = id(m_fromCheckpoint);
    m_overrideId = id(m_overrideCheckpoint);
    if (m_fromId < 0 || m_overrideId < 0)
        Engine::Log::Error("[CheckpointChanger] Unknown checkpoint under " + transform()->Path());
}

void CheckpointChanger::OnTriggerEnter(Engine::Collider* other) {
    if (!other) return;
    Car* car = other->gameObject()->GetComponentInParent<Car>();
    if (!car) return;
    // Runs before the player check, so the player's car can also trigger the lookup.
    if (m_fromId < 0) Resolve();
    if (car->IsPlayer() || m_fromId < 0 || m_overrideId < 0) return;
    auto* rp = car->gameObject()->GetComponent<CarRaceProgress>();
    if (!rp || rp->CurrentCheckpoint() != m_fromId) return;
    rp->ApplyCheckpointOverride(m_overrideId, m_lapImpact);
    Engine::Log::Info("FALLEN - CHANGING TARGET CHECKPOINT " + std::to_string(m_overrideId));
}
