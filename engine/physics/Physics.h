#pragma once
// Scene queries and global physics settings: gravity, the layer collision matrix, rays,
// shape overlaps and penetration. World space, units and seconds; layer masks are bit sets
// of Layers numbers. The physics runs on Bullet inside engine/physics/*.cpp only.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

enum class ForceMode {
    Force,         // newtons, spread over the next step (scaled by the step and 1/mass)
    Acceleration,  // units/s², spread over the next step, mass ignored
    Impulse,       // newton-seconds, velocity changes at once by impulse/mass
    VelocityChange // units/s, velocity changes at once, mass ignored
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { Ignore, Collide };

struct ContactPoint {
    glm::vec3 point{0.0f};   // world space
    glm::vec3 normal{0.0f};  // unit, points from the other collider toward this one
    float separation = 0.0f; // negative while overlapping
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a body's components receive in OnCollisionEnter/Stay/Exit: the other side, seen from
// the receiver.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // its body, or nullptr for a static collider
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::vector<ContactPoint> contacts; // empty on an exit
    glm::vec3 relativeVelocity{0.0f};   // the other body's velocity minus this one's

    size_t contactCount() const { return contacts.size(); }
    const ContactPoint& GetContact(size_t i) const { return contacts[i]; }
    // Copies the contacts into out (reused by the caller) and returns their number.
    size_t GetContacts(std::vector<ContactPoint>& out) const {
        out.assign(contacts.begin(), contacts.end());
        return out.size();
    }
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
};

class Physics {
public:
    static constexpr int c_AllLayers = ~0;

    // Global gravity in units/s², changeable at run time; bodies with useGravity follow it
    // from the next step.
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);

    // Layer collision matrix: colliders of two layers touch (and raise events) unless their
    // pair is ignored. Loaded from content/settings/physics.json.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static void ResetCollisionMatrix();
    // Reads gravity and ignored layer pairs from settings/physics.json; throws ContentError
    // on a missing or malformed file, or a gravity component past c_MaxGravity.
    static void LoadSettings();
    static constexpr double c_MaxGravity = 1000.0;

    // Closest hit along a ray. direction need not be normalised; a zero or non-finite one
    // hits nothing.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                        int layerMask = c_AllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        int layerMask = c_AllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::Ignore) {
        return Raycast(origin, direction, nullptr, maxDistance, layerMask, q);
    }
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                              int layerMask = c_AllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);

    // Colliders overlapping a sphere / an oriented box (halfExtents along its local axes).
    static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, int layerMask = c_AllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                             const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                             int layerMask = c_AllLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);

    // Minimum translation separating collider a (placed at posA/rotA) from b (at posB/rotB):
    // direction is a unit vector moving a out of b, distance how far. False when they do not
    // overlap. The colliders' own sizes and scales are used, not their current poses.
    static bool ComputePenetration(Collider* a, const glm::vec3& posA, const glm::quat& rotA, Collider* b,
                                   const glm::vec3& posB, const glm::quat& rotB, glm::vec3& direction, float& distance);
    // The same at the colliders' current poses.
    static bool ComputePenetration(Collider* a, Collider* b, glm::vec3& direction, float& distance);

    // Pushes moved transforms into the physics world now (queries do it themselves).
    static void SyncTransforms();
};

// Unit vector of v, or zero when v is near zero or not finite: a bad direction never reaches
// the physics.
glm::vec3 SafeNormalize(const glm::vec3& v);
bool IsFinite(const glm::vec3& v);

} // namespace Engine
