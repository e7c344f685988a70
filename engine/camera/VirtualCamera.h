#pragma once
// A virtual camera: a candidate view the CameraBrain on the rendering camera may take. Its
// pose is its own transform, or follows a target (position + offset) and aims at a look-at
// target (position + framing offset). A noise stage shakes the output (not the transform).
//   { "type": "VirtualCamera", "priority": 10, "fieldOfView": 60,
//     "follow": "Cars/Player", "lookAt": "Cars/Player",      (object paths, optional)
//     "followOffset": [0, 8, -10], "followSpace": "world" | "target",
//     "lookAtOffset": [0, 1, 0], "followDamping": 0.2, "lookDamping": 0.1,
//     "noise": { "amplitude": 0.4, "frequency": 2.5, "amplitudeGain": 0, "frequencyGain": 1 } }
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Engine {

struct CameraPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;
};

// Perlin-like wobble: amplitude metres (and amplitude x 2 degrees of roll/pitch/yaw) at
// frequency Hz, both scaled by the gains.
struct CameraNoise {
    bool present = false;
    float amplitude = 0.4f;
    float frequency = 2.5f;
    float amplitudeGain = 0.0f;
    float frequencyGain = 1.0f;
};

class VirtualCamera : public ComponentT<VirtualCamera> {
public:
    static constexpr const char* c_TypeName = "VirtualCamera";
    void Deserialize(const Fields& f) override;
    void Awake() override;
    void OnEnable() override;

    // Every virtual camera made so far (handles of destroyed ones read as null), so the
    // brain picks the live one without a walk over every component of the scene.
    static const std::vector<Handle<VirtualCamera>>& All();

    int priority = 0;
    float fieldOfView = 60.0f; // lens, vertical degrees
    glm::vec3 followOffset{0.0f};
    bool offsetInTargetSpace = false; // offset turns with the follow target's yaw
    glm::vec3 lookAtOffset{0.0f};
    float followDamping = 0.0f; // seconds to close most of the gap; 0 snaps
    float lookDamping = 0.0f;
    CameraNoise noise;

    void SetPriority(int p);
    void SetFollow(Transform* t);
    void SetLookAt(Transform* t);
    Transform* Follow() const;
    Transform* LookAt() const;
    bool HasNoise() const { return noise.present; }
    void SetNoiseGains(float amplitudeGain, float frequencyGain);

    // Advances follow, aim and noise by dt seconds and returns the pose to show.
    CameraPose UpdatePose(float dt);
    const CameraPose& LastPose() const { return m_pose; }
    // Raised when priority rises or the camera is enabled: breaks priority ties (latest wins).
    unsigned long long activationStamp() const { return m_stamp; }

private:
    void ResolvePaths();
    std::string m_followPath, m_lookAtPath;
    Handle<GameObject> m_follow, m_lookAt;
    CameraPose m_pose;
    float m_noiseTime = 0.0f;
    glm::vec3 m_noiseSeed{0.0f};
    unsigned long long m_stamp = 0;
    bool m_poseValid = false;
};

} // namespace Engine
