/*
 * Sizes a trigger box for one track point and reports cars entering it to their CarRaceProgress,
 * which decides whether the pass counts. Init must run before the index means anything, as it is
 * -1 until then.
 */
#include "game/match/BezierCheckpoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "game/cars/Car.h"
#include "game/match/CarRaceProgress.h"

REGISTER_COMPONENT(BezierCheckpoint)

void BezierCheckpoint::Init(int id, float width, float offset) {
    m_id = id;
    m_width = width;
    m_offset = offset;
    auto* box = gameObject()->GetComponent<Engine::BoxCollider>();
    // Reuses an existing box, so a repeated Init does not add a second trigger.
    if (!box) box = gameObject()->AddComponent<Engine::BoxCollider>();
    box->SetTrigger(true);
    box->size = glm::vec3(width, 200.0f, 10.0f);
    // The offset moves the box sideways along its own x axis, while the object stays on the track
    // point.
    box->SetCenter(glm::vec3(offset, 0.0f, 0.0f));
    box->ShapeChanged();
    int layer = Engine::Layers::NameToLayer(c_Layer);
    if (layer >= 0) gameObject()->SetLayer(layer);
}

void BezierCheckpoint::OnTriggerEnter(Engine::Collider* other) {
    if (!other) return;
    Car* car = other->gameObject()->GetComponentInParent<Car>();
    if (!car) return;
    // Cars without race progress pass through with no effect.
    if (auto* rp = car->gameObject()->GetComponent<CarRaceProgress>()) rp->PassCheckpoint(m_id);
}
