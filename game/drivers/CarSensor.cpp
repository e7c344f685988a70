#include "game/drivers/CarSensor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(CarSensor)

void CarSensor::Init() {
    m_ownCar = gameObject()->GetComponentInParent<Car>();
    m_carTriggerLayer = Engine::Layers::NameToLayer("CarTrigger");
    m_ground = GroundMemo{};
    m_ground.groundMask = Engine::Layers::Mask({"Ground"});
    m_useArenaRadius = false;
    m_radius = 0.0f;
    if (m_ownCar)
        if (std::optional<float> r = m_ownCar->Context().ArenaRadius()) {
            m_useArenaRadius = true;
            m_radius = *r * *r;
        }
    m_prevPosition = transform()->position();
}

void CarSensor::Reset() {
    m_inside.clear();
    m_ground = GroundMemo{m_ground.groundMask, {}};
    m_prevPosition = transform()->position();
}

Car* CarSensor::CarOf(Engine::Collider* c) const {
    if (!c || c->gameObject()->layer() != m_carTriggerLayer) return nullptr;
    return c->gameObject()->GetComponentInParent<Car>();
}

void CarSensor::OnTriggerEnter(Engine::Collider* other) {
    if (m_carTriggerLayer < 0) Init();
    Car* car = CarOf(other);
    if (!car || car == m_ownCar || !car->Alive()) return;
    m_inside.emplace_back(car);
}

void CarSensor::OnTriggerExit(Engine::Collider* other) {
    Car* car = CarOf(other);
    if (!car) return;
    auto it = std::find_if(m_inside.begin(), m_inside.end(),
                           [car](const Engine::Handle<Car>& h) { return h.Get() == car; });
    if (it != m_inside.end()) m_inside.erase(it);
}

bool CarSensor::InCar() const {
    for (auto& h : m_inside)
        if (Car* c = h.Get(); c && c->gameObject()->activeInHierarchy()) return true;
    return false;
}

bool CarSensor::IsHittingObstacle() const { return InCar() || SeesEdge(); }

bool CarSensor::SeesEdge() const {
    glm::vec3 p = transform()->position();
    if (m_ownCar && m_ownCar->Context().IsHazard(p)) return true;
    if (m_useArenaRadius) return p.x * p.x + p.z * p.z > m_radius;
    if (!m_ownCar) return !Car::HasGroundBelow(p, &m_ground);
    // The sensor is close to its car: often over the piece of road the car stands on.
    m_ground.hint = m_ownCar->GroundCollider();
    const bool below = m_ownCar->Context().GroundBelow(p, &m_ground);
    m_ground.hint = nullptr;
    return !below;
}
