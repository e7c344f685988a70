/*
 * Turns a fixed body piece into loose debris once the car's damage points are worn enough. Loaded
 * conditions are tested on each CheckBreak call, which looks up their damage points by name as
 * needed. Either that test or ForceBreak leads to Break, which runs once and schedules the piece's
 * destruction.
 */
#include "game/cars/CarBreakablePart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamagePoint.h"

REGISTER_COMPONENT(CarBreakablePart)

void CarBreakablePart::Deserialize(const Engine::Fields& f) {
    for (const Engine::Fields& c : f.Array("breakingConditions")) {
        BreakingPartCondition b;
        c.Get("DamagePoint", b.DamagePoint);
        c.Get("TargetCondition", b.TargetCondition);
        c.CheckAllRead();
        if (b.DamagePoint.empty()) c.Fail("DamagePoint", "names one of the car's damage points");
        m_breakingConditions.push_back(b);
    }
    f.Get("mustValidateAll", m_mustValidateAll);
    f.Get("ejectionForce", m_ejectionForce);
    f.Get("destructionTime", m_destructionTime);
}

void CarBreakablePart::Awake() {
    // The piece is part of the body until it breaks.
    if (auto* c = gameObject()->GetComponent<Engine::Collider>()) c->SetEnabled(false);
}

// A point that isn't found is looked up again on the next call and counts as not met. If names
// repeat, the last match wins.
bool CarBreakablePart::Met(BreakingPartCondition& c) {
    if (!c.point) {
        Car* car = gameObject()->GetComponentInParent<Car>();
        if (car)
            for (CarDamagePoint* p : car->gameObject()->GetComponentsInChildren<CarDamagePoint>(true))
                if (p->name() == c.DamagePoint) c.point.Reset(p);
    }
    CarDamagePoint* p = c.point.Get();
    return p && p->Condition() <= c.TargetCondition;
}

void CarBreakablePart::CheckBreak() {
    if (m_broken) return;
    bool any = false, all = true;
    for (auto& c : m_breakingConditions) {
        bool met = Met(c);
        any = any || met;
        all = all && met;
    }
    // With no conditions, "any" stays false and never breaks the part, while "all" stays true and
    // breaks it on the first check.
    if (m_mustValidateAll ? all : any) Break();
}

void CarBreakablePart::ForceBreak() {
    if (!m_broken) Break();
}

void CarBreakablePart::Break() {
    m_broken = true;
    // Look up the car before SetParent below, while the piece still hangs under it.
    Car* car = gameObject()->GetComponentInParent<Car>();
    glm::vec3 forward = car ? car->GetDirection() : transform()->forward();
    if (auto* c = gameObject()->GetComponent<Engine::Collider>()) c->SetEnabled(true);
    Engine::Transform* arenaNode = car ? car->Context().ArenaNode() : nullptr;
    transform()->SetParent(arenaNode, true);
    int props = Engine::Layers::NameToLayer("Props");
    if (props >= 0) gameObject()->SetLayer(props);
    auto* rb = gameObject()->GetComponent<Engine::Rigidbody>();
    if (!rb) rb = gameObject()->AddComponent<Engine::Rigidbody>();
    rb->SetUseGravity(true);
    rb->SetKinematic(false);
    rb->SetMass(0.2f);
    // VelocityChange ignores the mass. With the default force of 120 this adds 30 upward and 15
    // forward.
    rb->AddForce(((0.5f * forward + glm::vec3(0, 1, 0)) / 2.0f) * m_ejectionForce * 0.5f,
                 Engine::ForceMode::VelocityChange);
    Engine::GameObject* self = gameObject();
    Invoke("DestroyPart", m_destructionTime, [self] { Engine::Component::Destroy(self); });
}
