/*
 * Build assembles the arena, the car and the component that ties them together, and places the car
 * before the first frame; Start then sets it going. From there Update watches two things each
 * frame: which camera is live and how low the car is. Arena, car and camera rig are held through
 * handles that are looked up again at each use, so a missing one skips the work that needs it.
 */
#include "game/flow/TestDrive.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/cars/Car.h"
#include "game/drivers/Player.h"
#include "game/camera/CameraManager.h"
#include "game/match/PlayerMarker.h"

using namespace Engine;

REGISTER_COMPONENT(TestDrive)

TestDrive* TestDrive::Build(const std::string& carId, const std::string& arenaName) {
    // The id becomes the end of a template path, so it must be a single name: "a/b" is refused
    // here, before anything has been created.
    if (!Resources::IsSafeName(carId) || carId.find('/') != std::string::npos)
        throw ContentError("templates/cars/" + carId, "", "not a valid car id");
    World* world = World::Current();
    GameObject* arena = Templates::Instantiate(arenaName, nullptr);
    Car* car = nullptr;
    try {
        car = Car::Spawn("cars/" + carId, nullptr);
    } catch (...) {
        // The arena is already in the world when the car fails to load; without this it would stay
        // there with no TestDrive to own it.
        world->DestroyImmediate(arena);
        throw;
    }
    GameObject* root = world->CreateObject("TestDrive");
    auto* drive = root->AddComponent<TestDrive>();
    drive->m_car.Reset(car);
    drive->m_arena.Reset(arena);
    // The car gets a pointer into this component, not a copy, which is why OnDestroy has to take
    // it back.
    car->SetContext(&drive->m_context);
    auto* player = car->gameObject()->AddComponent<Player>();
    player->SetLogin("Player");
    drive->Place();
    PlayerMarker::Attach(car);
    // The on-screen stick, for a mouse or a finger (keyboard arrows and a gamepad work too).
    if (World* w = World::Current())
        if (GameObject* canvas = w->Find("Game/UI"))
            if (Templates::Exists("ui/widgets/virtual_stick"))
                Templates::Instantiate("ui/widgets/virtual_stick", canvas->transform());
    Log::Info("[TestDrive] " + carId + " on " + arenaName);
    return drive;
}

void TestDrive::SetCameras(CameraManager* cameras) { m_context.cameras.Reset(cameras); }

void TestDrive::Start() {
    // After the car's own first-frame set-up, as a match starts its cars after building them.
    if (Car* car = m_car.Get()) {
        car->StartGame();
        if (Player* player = car->gameObject()->GetComponent<Player>()) player->SetupCameras();
    }
    if (CameraManager* cams = m_context.cameras.Get()) cams->SwitchToVirtualCamera("GameCamera");
}

// Place ends by resetting the car, so the start has to come after it.
void TestDrive::Respawn() {
    Place();
    if (Car* car = m_car.Get()) car->StartGame();
}

void TestDrive::Place() {
    Car* car = m_car.Get();
    GameObject* arena = m_arena.Get();
    if (!car || !arena) return;
    Transform* spawn = arena->transform()->Find("PlayerSpawn");
    Transform* look = arena->transform()->Find("SpawnLook");
    // Without a PlayerSpawn the car goes to the origin; without a SpawnLook it faces +z. A spawn
    // at (3, 2, 5) alone gives a look point of (3, 2, 6).
    glm::vec3 at = spawn ? spawn->position() : glm::vec3(0.0f);
    glm::vec3 to = look ? look->position() : at + glm::vec3(0, 0, 1);
    car->ModelRoot()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    car->SetStartPosition(at, to);
    car->Reset();
}

void TestDrive::Update() {
    // The menus behind the test ground switch their own camera on; the car's stays live.
    if (CameraManager* cams = m_context.cameras.Get()) {
        Engine::VirtualCamera* live = cams->GetCurrentCamera();
        // Switches only when another camera, or none, is live, so the call is not repeated every
        // frame.
        if (!live || live->gameObject()->name() != "GameCamera") cams->SwitchToVirtualCamera("GameCamera");
    }
    Car* car = m_car.Get();
    if (car && car->GetPosition().y < m_context.KillHeight()) {
        Log::Info("[TestDrive] The car fell off; back to the spawn");
        Respawn();
    }
}

void TestDrive::OnDestroy() {
    // The car may outlive the test ground; it must not keep a context that is gone.
    if (Car* car = m_car.Get()) car->SetContext(nullptr);
}

// Gives null while no rig has been handed over, or once it is gone.
Engine::VirtualCamera* TestDrive::Context::VirtualCamera(const std::string& name) const {
    CameraManager* cams = cameras.Get();
    return cams ? cams->GetVirtualCamera(name) : nullptr;
}
