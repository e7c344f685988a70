#pragma once
// A car's damage model: six damage points placed around the body. A hit lands on the point
// nearest the contact; ruined points pull the car to one side and cost acceleration; the
// front points drive the smoke and fire; the first broken point explodes a car that can die;
// breakable parts fly off; a car stuck off the ground is put back on its wheels.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/cars/CarDamageModel.h"
#include "game/cars/CarStuckWatch.h"

namespace Engine {
class ParticleSystem;
class Transform;
} // namespace Engine
class Car;
class CarDamagePoint;
class CarBreakablePart;

class CarDamages : public Engine::ComponentT<CarDamages>, public CarDamageModel {
public:
    static constexpr const char* c_TypeName = "CarDamages";
    static constexpr const char* c_frontPrefix = "Front";
    static constexpr const char* c_middlePrefix = "Middle";
    static constexpr const char* c_backPrefix = "Back";
    static constexpr const char* c_WindowsPath = "GroundHug/ModelRoot/Model/Body/Windows";

    // Editor values: paths from the car's root.
    std::string m_damageParticlesHolder = "DamageParticles";
    std::string m_contactPointsHolder = "DamagePoints";
    std::string m_carBodyMeshFilter = "GroundHug/ModelRoot/Model/Body";
    float m_autoRecoverTime = 3.0f; // seconds

    static const Engine::FieldTable& FieldList();
    void Update() override;

    // Returns the condition the hit took off (0 when it landed on a broken point).
    float AddDamage(const glm::vec3& position, float amount);
    void RepairDamage(float amount);
    void Reset();
    void SetMultiplier(float m) { m_damageMultiplier = m; }
    float DamageMultiplier() const { return m_damageMultiplier; }
    float GetDamageForSlot(const std::string& name) const;
    bool FullyBroken() const { return m_fullyBroken; }
    int PartsDestroyed() const { return m_partsDestroyed; }
    int ParticleState() const { return m_particleState; }
    const std::vector<CarDamagePoint*>& Points() const { return m_damagePoints; }

    // Match tallies for the simulator and the console: condition lost and taken off others,
    // automatic recoveries. Cleared by Reset.
    float DamageTaken() const { return m_damageTaken; }
    float DamageDealt() const { return m_damageDealt; }
    int Recoveries() const { return m_recoveries; }
    void AddDamageDealt(float amount) { m_damageDealt += amount; }

    // CarDamageModel.
    float AccelerationMultiplier() const override { return m_accelerationMultiplier; }
    float SteeringInfluence() const override { return m_steeringInlufence; }
    void ResetDamages() override { Reset(); }
    void SetDamageMultiplier(float m) override { m_damageMultiplier = m; }
    float GetMinimumCondition() const override;
    void RemoveFromCar() override;

    Engine::Event<> OnDamageUpdate;

    // The rules as tables, shared with the tests.
    static float SteeringChangeFor(const std::string& point);
    static bool ChangesAcceleration(const std::string& point);
    static float AccelerationFor(bool frontL, bool frontR, bool backL, bool backR);
    static int EngineStateFor(float minFrontCondition, bool exploded);

private:
    void InitModel();
    void OnPartRuined(CarDamagePoint* p);
    void OnPartBroken(CarDamagePoint* p);
    void RecomputeAcceleration();
    void UpdateEngineState();
    void SetParticleState(int state);
    void CheckParts();
    CarDamagePoint* Point(const std::string& name) const;

    float m_damageMultiplier = 1.0f;
    float m_steeringInlufence = 0.0f;
    float m_accelerationMultiplier = 1.0f;
    bool m_fullyBroken = false;
    int m_partsDestroyed = 0;
    int m_particleState = -1;
    CarStuckWatch m_stuck;
    glm::vec3 m_previousPosition{0.0f};
    bool m_inited = false;
    float m_damageTaken = 0.0f;
    float m_damageDealt = 0.0f;
    int m_recoveries = 0;
    std::vector<CarDamagePoint*> m_damagePoints;
    std::vector<Engine::Handle<CarBreakablePart>> m_breakableParts; // parts fly off and die
    Car* m_car = nullptr;
    Engine::ParticleSystem* m_fxSmokeWhite = nullptr;
    Engine::ParticleSystem* m_fxSmokeBlack = nullptr;
    Engine::ParticleSystem* m_fxFire = nullptr;
    Engine::Transform* m_particlesHolder = nullptr;
    Engine::SubscriptionSet m_subs;
};
