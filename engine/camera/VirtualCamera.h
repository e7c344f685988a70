#pragma once
// A virtual camera: a candidate view the CameraBrain on the rendering camera may take. Its
// pose is its own transform, or follows a target (position + offset) and aims at a look-at
// target (position + framing offset). A noise stage shakes the output (not the transform).
//   { "type": "VirtualCamera", "priority": 10, "fieldOfView": 60,
//     "follow": "Cars/Player", "lookAt": "Cars/Player",      (object paths, optional)
//     "followOffset": [0, 8, -10], "followSpace": "world" | "target",
//     "lookAtOffset": [0, 1, 0], "followDamping": 0.2, "lookDamping": 0.1,
//     "noise": { "amplitude": 0.4, "frequency": 2.5, "amplitudeGain": 0, "frequencyGain": 1 },
//     "lead": { "seconds": 0.7, "maxDistance": 22, "damping": 0.35,
//               "pullbackSpeed": 28, "pullback": 1.2, "depthWeight": 0.5 } }
// A lead frames the way ahead of a moving target: follow and aim points move ahead along the
// target's (smoothed) ground velocity by `seconds` of travel, at most `maxDistance` metres,
// and the follow offset grows with speed, by `pullback` times itself at `pullbackSpeed` m/s
// and above; motion along the view's depth (up and down a portrait screen, where it sees
// farther) counts `depthWeight` of its speed toward the pull-back. A jump faster than any car (a respawn) restarts the
// estimate.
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

struct CameraLead {
    bool present = false;
    float seconds = 0.0f;                      // of travel shown ahead
    float maxDistance = 0.0f;                  // metres, cap of the look-ahead
    float damping = 0.35f;                     // seconds to settle on a new velocity
    float pullbackSpeed = 1.0f;                // m/s at which the pull-back is full
    float pullback = 0.0f;                     // extra offset, as a fraction of followOffset, at full speed
    float depthWeight = 1.0f;                  // share of the speed along the view's depth that pulls back
    static constexpr float c_MaxSpeed = 80.0f; // m/s: anything faster is a teleport
};

class VirtualCamera : public ComponentT<VirtualCamera> {
public:
    static constexpr const char* c_TypeName = "VirtualCamera";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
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
    CameraLead lead;

    void SetPriority(int p);
    void SetFollow(Transform* t);
    void SetLookAt(Transform* t);
    Transform* Follow() const;
    Transform* LookAt() const;
    // A second subject kept in the frame with the followed one (the boss beside the player's
    // car): the view centres `weight` of the way from the follow point towards it and pulls
    // back, up to c_MaxFramePullback times its offset, until both fit. Null: the follow alone.
    static constexpr float c_MaxFramePullback = 4.5f;
    static constexpr float c_FrameMargin = 8.0f; // metres kept around both subjects
    void SetFrameAlso(Transform* t, float weight = 0.4f);
    Transform* FrameAlso() const;
    bool HasNoise() const { return noise.present; }
    void SetNoiseGains(float amplitudeGain, float frequencyGain);

    // Advances follow, aim and noise by dt seconds and returns the pose to show.
    CameraPose UpdatePose(float dt);
    const CameraPose& LastPose() const { return m_pose; }
    // The look-ahead and the pull-back factor the lead gives now (zero and one without one).
    glm::vec3 LeadOffset() const { return m_leadOffset; }
    float PullbackFactor() const { return m_pullbackFactor; }
    // Raised when priority rises or the camera is enabled: breaks priority ties (latest wins).
    unsigned long long activationStamp() const { return m_stamp; }

private:
    void ResolvePaths();
    void UpdateLead(const glm::vec3& targetPosition, float dt);
    // The extra point shift and the pull-back needed to keep FrameAlso() in view.
    float FramePullback(const glm::vec3& subject, const glm::vec3& other) const;
    std::string m_followPath, m_lookAtPath;
    Handle<GameObject> m_follow, m_lookAt, m_frameAlso;
    float m_frameWeight = 0.4f;
    CameraPose m_pose;
    float m_noiseTime = 0.0f;
    glm::vec3 m_noiseSeed{0.0f};
    unsigned long long m_stamp = 0;
    bool m_poseValid = false;
    Transform* m_leadTarget = nullptr; // compared only, never dereferenced
    glm::vec3 m_leadLast{0.0f};
    glm::vec3 m_leadVelocity{0.0f};
    glm::vec3 m_leadOffset{0.0f};
    float m_pullbackFactor = 1.0f;
    bool m_leadValid = false;
};

} // namespace Engine
