#pragma once
// A real car on the real physics: content layers and collision matrix, a seeded generator,
// fixed 0.02 s frames so every frame runs exactly one physics step. Cars made here play in
// a fake match (m_context) that records what they tell it.
#include "tests/support/TestUtil.h"

#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/cars/Car.h"
#include "tests/game/cars/FakeCarContext.h"
#include "game/drivers/StickInput.h"

class CarTestWorld : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Engine::Physics::LoadSettings();
        Engine::Rng::Seed(7);
        StickInput::Reset();
    }
    void TearDown() override {
        StickInput::Reset();
        WorldFixture::TearDown();
    }
    // A flat "Ground" slab, 1000 x 1000, top at y = 0.
    void FlatGround() {
        auto* g = m_world->CreateObject("Flat");
        g->SetLayer(Engine::Layers::NameToLayer("Ground"));
        g->transform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<Engine::BoxCollider>()->size = {1000, 1, 1000};
    }
    void Arena() { Engine::Templates::Instantiate("arenas/test_arena"); }
    // A started car at pos heading toward look.
    Car* MakeCar(const glm::vec3& pos, const glm::vec3& look, const std::string& id = "car_rally") {
        Car* car = Car::Spawn("cars/" + id);
        car->SetContext(&m_context);
        car->SetStartPosition(pos, look);
        car->Reset();
        Step(1);
        car->StartGame();
        return car;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) m_world->Frame(0.02f);
    }
    // Drives like a driver does: the factors written every frame.
    void Drive(Car* car, float speed, float steer, int frames) {
        for (int i = 0; i < frames; ++i) {
            car->SetSpeed(speed);
            car->SetSteer(steer);
            Step(1);
        }
    }
    FakeCarContext m_context;
    static float Yaw(const glm::vec3& f) { return glm::degrees(std::atan2(f.x, f.z)); }
};
