/*
 * Keeps a ring and a bobbing, spinning arrow on a car. Attach builds the marker from its template
 * under the car and binds it; from then on LateUpdate advances the clock and Follow places both
 * parts from the car's position.
 */
#include "game/match/PlayerMarker.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(PlayerMarker)

using namespace Engine;

const Engine::FieldTable& PlayerMarker::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("height", &PlayerMarker::m_height),
        Engine::Field("bob", &PlayerMarker::m_bob),
        Engine::Field("spinSpeed", &PlayerMarker::m_spinSpeed),
    };
    return table;
}

PlayerMarker* PlayerMarker::Attach(Car* car) {
    if (!car) return nullptr;
    // A second Attach on the same car returns the marker it has instead of stacking another.
    if (PlayerMarker* m = car->gameObject()->GetComponentInChildren<PlayerMarker>(true)) return m;
    GameObject* o = nullptr;
    try {
        o = Templates::Instantiate(c_Template, car->transform());
    } catch (const std::exception& e) {
        // A template that cannot be built costs the marker, not the match, so callers must accept
        // nullptr.
        Log::Error(std::string("[PlayerMarker] ") + e.what());
        return nullptr;
    }
    PlayerMarker* m = o ? o->GetComponent<PlayerMarker>() : nullptr;
    if (!m) {
        Log::Error(std::string("[PlayerMarker] ") + c_Template + " has no PlayerMarker");
        return nullptr;
    }
    // The car is bound before Follow, which returns at once without one; following here places the
    // marker before its first LateUpdate.
    m->m_car.Reset(car);
    m->Follow();
    return m;
}

void PlayerMarker::LateUpdate() {
    m_time += Time::deltaTime;
    Follow();
}

void PlayerMarker::Follow() {
    Car* car = m_car.Get();
    if (!car) return;
    glm::vec3 at = car->GetPosition();
    // Upright whatever the car does: it never rolls over with the body. A wreck loses it.
    transform()->SetPositionAndRotation(at, glm::quat(1, 0, 0, 0));
    // Switched only when the state differs from the car's, so SetActive is not called every frame.
    for (Transform* t : {transform()->Find("Ring"), transform()->Find("Arrow")})
        if (t && t->gameObject()->activeSelf() != car->Alive()) t->gameObject()->SetActive(car->Alive());
    if (Transform* ring = transform()->Find("Ring")) ring->SetPosition(at + glm::vec3(0, 0.08f, 0));
    if (Transform* arrow = transform()->Find("Arrow")) {
        // The sine swings the arrow by m_bob either way, about once every 2.1 seconds (2 pi / 3).
        // Height 2 with bob 0.25 runs from 1.75 to 2.25 above the car.
        arrow->SetPosition(at + glm::vec3(0, m_height + m_bob * std::sin(m_time * 3.0f), 0));
        arrow->SetRotation(AngleAxis(m_time * m_spinSpeed, {0, 1, 0}));
    }
}
