#include "game/drivers/CarSensor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(CarSensor)

const Engine::FieldTable& CarSensor::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("size", &CarSensor::size),
        Engine::Field("center", &CarSensor::center),
    };
    return table;
}

void CarSensor::Deserialize(const Engine::Fields& f) {
    if (size.x < 0 || size.y < 0 || size.z < 0) f.Fail("size", "must not be negative");
}

void CarSensor::Init() {
    m_ownCar = gameObject()->GetComponentInParent<Car>();
    m_ground = GroundMemo{};
    m_ground.groundMask = Engine::Layers::Mask({"Ground"});
    m_useArenaRadius = false;
    m_radius = 0.0f;
    if (m_ownCar)
        if (std::optional<float> r = m_ownCar->Context().ArenaRadius()) {
            m_useArenaRadius = true;
            m_radius = *r * *r;
        }
}

void CarSensor::Reset() {
    m_inside.clear();
    m_ground = GroundMemo{m_ground.groundMask, {}};
}

namespace {
// A box in world space: its centre, its unit axes and its half sizes along them.
struct WorldBox {
    glm::vec3 c;
    glm::vec3 u[3];
    glm::vec3 e;
};

// The box the physics would build for a collider of that size and centre on that matrix:
// the centre carried by the matrix, the axes its columns, scaled by their lengths. False for a
// box flattened to nothing by a zero scale.
bool ToWorld(const glm::mat4& m, const glm::vec3& center, const glm::vec3& size, WorldBox& out) {
    out.c = glm::vec3(m * glm::vec4(center, 1.0f));
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 col(m[i]);
        const float len = glm::length(col);
        if (!(len > 1e-9f)) return false;
        out.u[i] = col / len;
        out.e[i] = 0.5f * std::fabs(size[i]) * len;
    }
    return true;
}

// Separating axes of two boxes: the three faces of each and the nine edge-edge crosses. The
// small term added to the cosines keeps the crosses of nearly parallel edges (which are
// nearly zero, and with them the test's sums) from rejecting boxes that do overlap.
bool Overlap(const WorldBox& a, const WorldBox& b) {
    constexpr float c_Eps = 1e-6f;
    const glm::vec3 d = b.c - a.c;
    const float reach = glm::length(a.e) + glm::length(b.e);
    if (glm::dot(d, d) > reach * reach) return false; // the bounding spheres are apart
    float r[3][3], ar[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.u[i], b.u[j]);
            ar[i][j] = std::fabs(r[i][j]) + c_Eps;
        }
        t[i] = glm::dot(d, a.u[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const float rb = b.e[0] * ar[i][0] + b.e[1] * ar[i][1] + b.e[2] * ar[i][2];
        if (std::fabs(t[i]) > a.e[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a.e[0] * ar[0][j] + a.e[1] * ar[1][j] + a.e[2] * ar[2][j];
        const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) > ra + b.e[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = a.e[i1] * ar[i2][j] + a.e[i2] * ar[i1][j];
            const float rb = b.e[j1] * ar[i][j2] + b.e[j2] * ar[i][j1];
            const float tt = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(tt) > ra + rb) return false;
        }
    }
    return true;
}
} // namespace

bool CarSensor::BoxesOverlap(const glm::mat4& a, const glm::vec3& aCenter, const glm::vec3& aSize, const glm::mat4& b,
                             const glm::vec3& bCenter, const glm::vec3& bSize) {
    WorldBox wa, wb;
    return ToWorld(a, aCenter, aSize, wa) && ToWorld(b, bCenter, bSize, wb) && Overlap(wa, wb);
}

bool CarSensor::InCar() const {
    m_found.clear();
    Car* own = m_ownCar ? m_ownCar : gameObject()->GetComponentInParent<Car>();
    WorldBox self;
    // Placed at the first car that passes the cheap checks; a box of no size sees nothing.
    bool placed = false, flat = false;
    float selfRadius = 0.0f;
    if (own && gameObject()->activeInHierarchy())
        // What a trigger of the physics reported: the other cars with their trigger box in the
        // world (an inactive car's is not) that were living when they came in.
        for (const Engine::Handle<Car>& h : own->Context().Cars()) {
            Car* c = h.Get();
            if (!c || c == own || !c->gameObject()->activeInHierarchy()) continue;
            const Engine::BoxCollider* box = c->TriggerBox();
            if (!box || !box->isActiveAndEnabled()) continue;
            if (!c->Alive() && std::find(m_inside.begin(), m_inside.end(), c) == m_inside.end()) continue;
            if (!placed) {
                placed = true;
                flat = !ToWorld(transform()->localToWorldMatrix(), center, size, self);
                selfRadius = glm::length(self.e);
            }
            if (flat) break;
            // Most cars are far: the spheres round the two boxes settle it before the box is placed.
            const Car::Sphere sphere = c->TriggerSphere();
            const glm::vec3 d = sphere.centre - self.c;
            const float reach = selfRadius + sphere.radius;
            if (glm::dot(d, d) > reach * reach) continue;
            const glm::mat4& m = box->transform()->localToWorldMatrix();
            WorldBox other;
            if (ToWorld(m, box->center(), box->size, other) && Overlap(self, other)) m_found.push_back(c);
        }
    m_inside.swap(m_found);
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
