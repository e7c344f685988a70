#include "game/drivers/CarSensor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(CarSensor)

void CarSensor::Init() {
    m_ownCar = gameObject()->GetComponentInParent<Car>();
    m_box = gameObject()->GetComponent<Engine::BoxCollider>();
    if (m_box) m_box->SetEnabled(false); // read here, not by the physics
    m_useArenaRadius = false;
    m_radius = 0.0f;
    if (m_ownCar)
        if (std::optional<float> r = m_ownCar->Context().ArenaRadius()) {
            m_useArenaRadius = true;
            m_radius = *r * *r;
        }
    m_ground = GroundMemo{};
    m_ground.groundMask = Engine::Layers::Mask({"Ground"});
    m_inside.clear();
}

void CarSensor::Reset() {
    m_inside.clear();
    m_ground = GroundMemo{m_ground.groundMask, {}};
}

namespace {
float Reach(const Car::WorldBox& b, const glm::vec3& axis) {
    return b.half.x * std::abs(glm::dot(b.axis[0], axis)) + b.half.y * std::abs(glm::dot(b.axis[1], axis)) +
           b.half.z * std::abs(glm::dot(b.axis[2], axis));
}
} // namespace

bool CarSensor::BoxesOverlap(const Car::WorldBox& A, const Car::WorldBox& B) {
    // Boxes closer than this touch, as the physics counts a trigger's contacts.
    constexpr float c_Touch = 0.02f;
    const glm::vec3 d = B.center - A.center;
    // Far apart: the spheres round the boxes do not meet.
    const float reach = A.radius + B.radius + c_Touch;
    if (glm::dot(d, d) > reach * reach) return false;
    auto separates = [&](const glm::vec3& axis) {
        const float len2 = glm::dot(axis, axis);
        if (len2 < 1e-10f) return false; // parallel edges: no axis
        return std::abs(glm::dot(d, axis)) > Reach(A, axis) + Reach(B, axis) + c_Touch * std::sqrt(len2);
    };
    for (int i = 0; i < 3; ++i)
        if (separates(A.axis[i]) || separates(B.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separates(glm::cross(A.axis[i], B.axis[j]))) return false;
    return true;
}

bool CarSensor::InCar() const {
    if (!m_box) return false;
    // The bookkeeping a trigger would do, done when asked: a car counts from the first look
    // that finds its box inside while it is alive, until a look finds it out (or gone).
    const Car::WorldBox volume = Car::PlaceBox(*m_box);
    for (const Engine::Handle<Car>& h : Car::All()) {
        Car* car = h.Get();
        if (!car || car == m_ownCar) continue;
        const Car::WorldBox* box = car->TriggerWorldBox();
        const bool inside = box && car->gameObject()->activeInHierarchy() && car->TriggerBox()->isActiveAndEnabled() &&
                            BoxesOverlap(volume, *box);
        auto it = std::find_if(m_inside.begin(), m_inside.end(),
                               [car](const Engine::Handle<Car>& c) { return c.Get() == car; });
        if (inside && it == m_inside.end() && car->Alive())
            m_inside.emplace_back(car);
        else if (!inside && it != m_inside.end())
            m_inside.erase(it);
    }
    std::erase_if(m_inside, [](const Engine::Handle<Car>& c) { return !c; });
    return !m_inside.empty();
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
