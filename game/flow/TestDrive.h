#pragma once
// The driving test ground (`skidlark --level test_arena`): builds the test arena and drops
// the player's car on its spawn, with no match rules. A car that falls below -100 is put
// back on the spawn, so the driving can be tried out for as long as one likes.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/match/SceneCarContext.h"

class Car;
class CameraManager;

class TestDrive : public Engine::ComponentT<TestDrive> {
public:
    static constexpr const char* c_TypeName = "TestDrive";
    static constexpr const char* c_DefaultCar = "car_rally";

    // Builds arena and car under a new "TestDrive" root; carId names content/templates/cars/<id>.
    // Throws ContentError when the car or the arena does not load.
    static TestDrive* Build(const std::string& carId = c_DefaultCar, const std::string& arena = "arenas/test_arena");

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The camera rig the car is seen through (the composition root hands it over).
    void SetCameras(CameraManager* cameras);
    Car* PlayerCar() const { return m_car.Get(); }
    // Puts the car back on the spawn, reset and started.
    void Respawn();

private:
    void Place();
    Engine::Handle<Car> m_car;
    Engine::Handle<Engine::GameObject> m_arena;
    // No match here: the scene's effects and tuning, and the camera rig.
    struct Context : SceneCarContext {
        Engine::VirtualCamera* VirtualCamera(const std::string& name) const override;
        Engine::Handle<CameraManager> cameras;
    };
    Context m_context;
};
