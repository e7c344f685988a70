#pragma once
// The trigger spheres of a car's shield bubble and ice aura (on its "Shield" and "IceAura"
// nodes). The bubble rams other cars while it overlaps them; the aura freezes them.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Engine {
class Collider;
class SphereCollider;
} // namespace Engine
class BonusManager;
class Car;

class ShieldCollider : public Engine::ComponentT<ShieldCollider> {
public:
    static constexpr const char* c_TypeName = "ShieldCollider";
    void Start() override;
    void OnTriggerEnter(Engine::Collider* other) override { Touch(other, true); }
    void OnTriggerStay(Engine::Collider* other) override { Touch(other, false); }
    Car* Owner() const { return m_car; }

private:
    void Touch(Engine::Collider* other, bool begin);
    Car* m_car = nullptr; // the car above it: outlives its own node
    Engine::SphereCollider* m_collider = nullptr;
};

class IceCubeCollider : public Engine::ComponentT<IceCubeCollider> {
public:
    static constexpr const char* c_TypeName = "IceCubeCollider";
    static constexpr float c_FreezeTime = 2.5f;
    void Start() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    // The manager that freezes (set by the ice aura effect when it opens).
    void SetManager(BonusManager* manager);

private:
    Car* m_car = nullptr;
    Engine::Handle<BonusManager> m_manager;
    std::vector<Car*> m_touched; // cars seen in this step (box and trigger of one car)
    double m_step = -1.0;
};
