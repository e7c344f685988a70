#pragma once
// The physics world of one scene World: made on first use by a body, collider or query and
// owned by that World (stepped once per fixed 0.02 s step, after FixedUpdate). Each step:
// moved Transforms are pushed in, the simulation advances, dynamic bodies are written back
// to their Transforms, then contact and trigger hooks are dispatched (enter, stay, exit).
#include <memory>

#include "engine/core/World.h"

namespace Engine {

struct PhysicsWorldImpl;

class PhysicsWorld : public IFixedStepper {
public:
    explicit PhysicsWorld(World* world);
    ~PhysicsWorld() override;

    // The physics world of w (World::Current() when null), made on first use.
    static PhysicsWorld* Of(World* w = nullptr);

    void Step(float dt) override;
    // Rebuilds what enabling/disabling changed and pushes moved Transforms.
    void Sync();
    // Steps run so far.
    long long stepCount() const;
    // Contact pairs and trigger pairs touching after the last step.
    size_t ContactPairCount() const;
    size_t TriggerPairCount() const;

    PhysicsWorldImpl& impl() { return *m_impl; }

private:
    std::unique_ptr<PhysicsWorldImpl> m_impl;
};

} // namespace Engine
