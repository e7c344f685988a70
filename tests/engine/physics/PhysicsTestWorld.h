/*
 * Puts the shared engine state that physics tests depend on at known values, then offers builders
 * and two ways to move time on. Objects are created in the member World and cleared with it, so
 * returned pointers must not outlive the struct. A test builds its scene first and then calls
 * Frames or Steps.
 */
#pragma once
// A small scene for physics tests: its own World (and so its own physics world), layers
// set for the test, helpers to make bodies and step.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

struct PhysicsTestWorld {
    Engine::World world;
    PhysicsTestWorld() {
        Engine::Time::Reset();
        Engine::Layers::Set({"Default", "Ground", "Wall", "Ghost", "Sensor"});
        Engine::Physics::ResetCollisionMatrix();
        Engine::Physics::SetGravity({0.0f, -9.81f, 0.0f});
    }
    ~PhysicsTestWorld() {
        // The objects go first, so nothing is left in the scene when the matrix and gravity change
        // back.
        world.Clear();
        Engine::Physics::ResetCollisionMatrix();
        Engine::Physics::SetGravity({0.0f, -9.81f, 0.0f});
    }
    Engine::GameObject* Ground(float y = 0.0f) {
        auto* g = world.CreateObject("Ground");
        g->SetLayer(1);
        // The box is 1 m thick, so its centre lies half a metre lower and its top is exactly at y.
        g->transform()->SetPosition({0.0f, y - 0.5f, 0.0f});
        g->AddComponent<Engine::BoxCollider>()->size = {200.0f, 1.0f, 200.0f};
        return g;
    }
    Engine::GameObject* Ball(const glm::vec3& pos, float radius = 0.5f, float mass = 1.0f) {
        auto* b = world.CreateObject("Ball");
        b->transform()->SetPosition(pos);
        b->AddComponent<Engine::SphereCollider>()->radius = radius;
        b->AddComponent<Engine::Rigidbody>()->SetMass(mass);
        return b;
    }
    Engine::GameObject* Crate(const glm::vec3& pos, const glm::vec3& size = glm::vec3(1.0f), bool body = true) {
        auto* b = world.CreateObject("Crate");
        b->transform()->SetPosition(pos);
        b->AddComponent<Engine::BoxCollider>()->size = size;
        // Without a Rigidbody the crate is a static collider, used for walls and floors.
        if (body) b->AddComponent<Engine::Rigidbody>();
        return b;
    }
    // Fixed steps without frames in between (what the World runs inside a frame).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Engine::PhysicsWorld::Of(&world)->Step(Engine::Time::fixedDeltaTime);
    }
    void Frames(int n) {
        // A frame of 1/50 s matches the fixed step of 0.02 s, so a frame amounts to about one
        // physics step.
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 50.0f);
    }
};
