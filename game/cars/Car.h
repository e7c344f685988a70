#pragma once
// One car: an invisible rolling sphere pushed and spun while on the ground, a box body that
// takes over in the air or when wrecked, and a visible model placed on the sphere every
// frame, tilted to the ground and turned by the steering. A driver (Pilot) sets a speed
// factor and a steering factor each frame; the car turns them into forces and feedback.
// The per-frame step runs in LateUpdate, after every driver's Update of the frame; the drive
// forces and the look target run every physics step.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/cars/CarContext.h"
#include "game/cars/CarHit.h"
#include "game/cars/CarHitRules.h"

namespace Engine {
class BoxCollider;
class Collider;
class GameObject;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
class Transform;
} // namespace Engine

class CarDamageModel;
class CarDriver;
class CarSoundEngine;
class CarListener;

struct ColoredRendererIndex {
    std::string Renderer; // path from the car's root to a node with a MeshRenderer
    int Index = 0;        // its material slot
};

class Car : public Engine::ComponentT<Car> {
public:
    static constexpr const char* c_TypeName = "Car";

    // Layout every car template provides (paths from the car's root).
    static const std::vector<std::string>& LayoutNodes();
    // Builds the car template in a scratch world and checks its layout; throws ContentError
    // naming the file and the first missing node.
    static void CheckTemplate(const std::string& templateName);
    // Checks, then builds the car template under parent.
    static Car* Spawn(const std::string& templateName, Engine::Transform* parent = nullptr);
    // Height of the "Ground" under a point: a downward ray from 100 above, 200 long;
    // negative infinity when nothing is hit.
    static float RaycastGroundHeight(const glm::vec3& position);
    // Whether RaycastGroundHeight finds any ground under a point. A short ray from 2 above,
    // 4 long, answers for a point over the floor; only the rest cast the long ray (the
    // computer drivers' edge sensors ask every frame). With a memo, a point whose ray still
    // runs into the static box its last ray hit needs no cast at all.
    static bool HasGroundBelow(const glm::vec3& position, GroundMemo* memo = nullptr);
    // Off in a run that draws nothing (the simulator): the wheels neither spin nor steer (they
    // carry only their meshes); the body still leans, it carries the car's parts.
    static void SetWheelsTurned(bool turned) { s_wheelsTurned = turned; }
    // Height of the ground under a wheel at position (world space), for the skid marks (two a
    // frame per sliding car): on the ground, the plane the car's own ground ray found this
    // frame; off it, a short ray from 1.5 above, 3 long, and the context's ground height only
    // where that finds none.
    float WheelGroundHeight(const glm::vec3& position) const;
    // What the car's own ground ray hit this frame; nullptr off the ground.
    Engine::Collider* GroundCollider() const { return m_groundCollider.Get(); }

    void Deserialize(const Engine::Fields& f) override;
    static const Engine::FieldTable& FieldList();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Set-up.
    // The match the car plays in (the director's); null puts back the stand-alone context.
    void SetContext(CarContext* context) { m_context = context ? context : &CarContext::Standalone(); }
    CarContext& Context() const { return *m_context; }
    void SetStartPosition(const glm::vec3& position, const glm::vec3& lookPoint);
    void InitStats(float velocity, float acceleration, float steering, float damagesMultiplier, float weight);
    void SetColor(const glm::vec4& color, const std::string& decal = "", bool updateSubRenderers = true);
    void SetPlayer(bool isPlayer, bool canDie);
    virtual void Reset();
    virtual void StartGame();
    void EndGame();
    void Startup();
    void EnterGarageMode(bool withShadow);

    // Driving.
    void SetSpeed(float speedFactor);
    void SetSteer(float steer);
    void SetDrivingEnabled(bool enabled) { m_canDrive = enabled; }

    // Queries.
    glm::vec3 GetPosition() const;
    glm::vec3 GetDirection() const;
    glm::vec3 GetGroundUp() const;
    glm::vec3 GetVelocity() const;
    float GetSpeed() const;
    float GetDriftDot() const;
    Engine::Transform* GetSensorsRoot() const;
    Engine::Transform* GetLookDummy() const { return m_lookDummy; }
    // The driver on the car (nullptr before one is added).
    CarDriver* GetDriver();
    CarDamageModel* GetDamages() const;
    float GetMinimumCondition() const;
    float GetDefenseDamageMultiplier() const;
    float GetAttackDamageMultiplier() const;

    // Hooks for other parts of the game.
    void Translate(const glm::vec3& v);
    // Receives a hit from any source (contacts, weapons, hazards, the boss): pushes and kicks
    // the car, applies defence and attack, damages it, credits the attacker and plays the
    // impact feedback. Defined in CarHit.cpp beside the damage model.
    void ApplyCollision(const CarHit& hit);
    virtual void Kill();
    void Explode();
    // False when there is no ground below to put the car on (nothing happens then).
    bool Recover();
    void SetScale(float scale);
    void AddSpeedBoost(const glm::vec3& force, bool enter);
    // Jumps the body node to destination (world) after delay, over duration seconds, 10 high,
    // spinning; returns the routine running the jump.
    Engine::RoutineId JumpTo(const glm::vec3& destination, float duration, float delay);
    void ResetPhysics();

    // Properties.
    bool Alive() const { return m_isAlive; }
    bool IsPlaying() const { return m_isPlaying; }
    bool CanDie() const { return m_canDie; }
    bool CanDrive() const { return m_canDrive; }
    bool OnGround() const { return m_onGround; }
    bool IsPlayer() const { return m_isPlayer; }
    bool AboveVoid() const { return m_aboveVoid; }
    bool ControlledBySphere() const { return m_controlledBySphere; }
    bool CanSwitchState() const { return m_canSwitchState; }
    bool IsGarageMode() const { return m_isGarageMode; }
    const glm::vec4& Color() const { return m_color; }
    // The sticker's texture the car wears (empty: none) and the node showing it (nullptr
    // when the template has no sticker patch).
    const std::string& Decal() const { return m_decal; }
    Engine::Transform* StickerNode() const { return m_stickerNode; }
    Engine::Transform* ExtraContent() const { return m_extraContent; }
    bool GoesForward() const { return m_currentSpeed >= 0.0f; }
    bool IsBigSized() const;
    bool IsShielded() const;
    // The id of the bonus effect running on the car ("bonus_gun"...); empty when none.
    std::string ActiveBonus() const;
    bool IsColorizable() const { return m_matIndex >= 0; }
    bool CanVibrateFast() const { return m_canVibrateFast; }
    // A front wheel (after the steering pivots were made); nullptr before the parts are found.
    Engine::Transform* FrontWheel(bool left) const { return left ? m_wheelFrontL : m_wheelFrontR; }
    // The car's sound (on the car or below it); nullptr when the template has none.
    CarSoundEngine* GetSoundEngine() const;
    float CurrentSpeed() const { return m_currentSpeed; }
    float CurrentTurn() const { return m_currentTurn; }
    float TargetSpeed() const { return m_targetSpeed; }
    float TurningSpeed() const { return m_turningSpeed; }
    float MaxVelocity() const { return m_maxVelocity; }
    float Acceleration() const { return m_acceleration; }
    float Steering() const { return m_steering; }
    float Weight() const { return m_weight; }

    // Parts (found by name when the car is created).
    Engine::Rigidbody* SphereBody() const { return m_rollingSphere; }
    Engine::Rigidbody* BoxBody() const { return m_carCollider; }
    // The trigger box a little larger than the body ("CarCollider/CarTrigger"): what the other
    // cars' sensors look for; nullptr when the template has none.
    Engine::BoxCollider* TriggerBox() const { return m_triggerBox; }
    // The sphere round the trigger box in the world (needs a box), worked out again only when
    // the box moved or changed: every computer driver's sensors ask it of every other car.
    struct Sphere {
        glm::vec3 centre;
        float radius;
    };
    Sphere TriggerSphere() const;
    Engine::Transform* ModelRoot() const { return m_carModel; }
    Engine::Transform* BodyTransform() const { return m_bodyTransform; }

    // Editor values.
    int m_matIndex = 0;
    std::vector<ColoredRendererIndex> m_extraColoredRenderers;
    // Stats used until InitStats (the match director's values replace them).
    float m_maxVelocity = 30.0f;
    float m_acceleration = 6000.0f;
    float m_steering = 0.02f;
    float m_weight = 1.0f;
    // Shared tuning (GeneralSettings) read by the car.
    bool m_useBlobShadow = false;
    float m_maxKillDistanceForFeedbacks = 5.0f;

    // State read and written by the collision model.
    glm::vec3 m_airRotation{0.0f};
    Engine::Handle<Car> m_lastAttacker;
    // The weapon of the last hit that credited an attacker ("gun", "hammer"...); empty for a
    // ram. Weapons set it before they hit; the simulator reads it to count kills by weapon.
    std::string m_lastWeapon;
    int m_maxDamageParticlesCount = 0;
    bool m_feedbackLock = false;
    bool m_canVibrateFast = true;
    int m_wallMask = 0;
    int m_groundMask = 0;
    int m_carsMask = 0;
    float m_lookDistance = 0.0f;

private:
    static inline bool s_wheelsTurned = true;
    bool FindParts();
    void MakeSteeringPivots();
    void Slipstream();
    void GroundAndSteering(float dt);
    void UpdateControlMode();
    void UnlockMode() { m_canSwitchState = true; }
    void WheelsAndBody();
    void TurnWheels();
    void LookTarget();
    void StopAcceleration();
    void RemoveBonuses();
    template <class F>
    void ForListeners(F f);
    void ForEachListener(const std::function<void(CarListener&)>& f);
    Engine::MeshRenderer* BodyRenderer() const;
    void Haptic(int kind) const;
    // The steps of ApplyCollision (CarHit.cpp).
    void CreditAttacker(Car* attacker);
    void HitNudge(const glm::vec3& dir, float B);
    void HitKick(const glm::vec3& contactPosition, const glm::vec3& dir, float B);
    void HitDamage(CarHitRules::Inputs in, const glm::vec3& contactPosition, const glm::vec3& dir, float D,
                   Car* attacker, bool fromWeapon);
    void HitFeedback(const glm::vec3& contactPosition, float B, Car* attacker, bool fromWeapon);

    // Parts.
    Engine::Rigidbody* m_rollingSphere = nullptr;
    Engine::Rigidbody* m_carCollider = nullptr;
    Engine::BoxCollider* m_triggerBox = nullptr;
    struct TriggerMemo {
        bool known = false;
        unsigned version = 0;
        glm::vec3 center{0.0f}, size{0.0f};
        Sphere sphere{};
    };
    mutable TriggerMemo m_triggerMemo;
    Engine::Transform* m_groundHug = nullptr;
    Engine::Transform* m_carModel = nullptr;
    Engine::Transform* m_lookDummy = nullptr;
    Engine::Transform* m_bodyTransform = nullptr;
    Engine::Transform* m_wheelFrontL = nullptr;
    Engine::Transform* m_wheelFrontR = nullptr;
    Engine::Transform* m_wheelBackL = nullptr;
    Engine::Transform* m_wheelBackR = nullptr;
    Engine::Transform* m_leftSteer = nullptr;
    Engine::Transform* m_rightSteer = nullptr;
    Engine::Transform* m_bodyNode = nullptr; // "Body"
    Engine::Transform* m_extraContent = nullptr;
    Engine::Transform* m_stickerNode = nullptr; // "Body/Sticker", when the template has one
    std::string m_decal;
    Engine::ParticleSystem* m_trailBoost = nullptr;
    Engine::Transform* m_blobShadow = nullptr;
    bool m_partsFound = false;

    // Drive state.
    float m_targetSpeed = 0.0f;
    float m_turningSpeed = 0.0f;
    float m_currentSpeed = 0.0f;
    float m_currentTurn = 0.0f;
    bool m_onGround = false;
    glm::vec3 m_groundPoint{0.0f}, m_groundNormal{0.0f, 1.0f, 0.0f}; // the ground ray's last hit
    Engine::Handle<Engine::Collider> m_groundCollider;
    bool m_aboveVoid = false;
    bool m_controlledBySphere = true;
    bool m_canSwitchState = true;
    glm::vec3 m_carOffset{0.0f};
    glm::vec3 m_startSpherePosition{0.0f};
    glm::vec3 m_bodyPosition{0.0f};
    glm::vec3 m_bodyRotation{0.0f};

    // Status.
    bool m_isPlayer = false;
    bool m_canDie = true;
    bool m_isAlive = true;
    bool m_isPlaying = false;
    bool m_canDrive = true;
    bool m_isGarageMode = false;
    glm::vec4 m_color{1.0f};
    Engine::Handle<Engine::Component> m_driver;
    // The damage model found last (asked several times a frame): the component, which reads
    // as empty once destroyed, and the model it is.
    mutable Engine::Handle<Engine::Component> m_damagesComponent;
    mutable CarDamageModel* m_damages = nullptr;
    // The car's components as ActiveBonus last saw them, and those among them that listen:
    // looked through again only when a component came, went or moved.
    mutable std::vector<Engine::Handle<Engine::Component>> m_seenComponents;
    mutable std::vector<std::pair<const Engine::Component*, const CarListener*>> m_listeners;
    // The car's sound, found once (it stays on the car).
    mutable Engine::Handle<CarSoundEngine> m_soundEngine;
    CarContext* m_context = &CarContext::Standalone();
};
