/*
 * Works out a camera's view from an object to follow and an object to aim at. UpdatePose drives
 * each step: it finds the targets, has UpdateLead turn the target's ground speed into a look-ahead
 * and a pull-back, widens the view through FramePullback when there is a second subject, then
 * moves, aims and finally shakes a copy of the result. The transform holds the smoothed state
 * between calls, so each step starts from where the last one ended. A registry and a stamp counter
 * shared by all cameras let a caller list them and tell which was activated last.
 */
#include "engine/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"

namespace Engine {

REGISTER_COMPONENT(VirtualCamera)

namespace {
// Incremented before use, so the first stamp is 1 and 0 marks a camera never enabled or raised.
unsigned long long g_stamp = 0;

// Smooth pseudo-random signal in -1..1 (sum of incommensurate sines).
float Wobble(float t, float seed) {
    // The weights add up to 1, which keeps the sum within -1..1.
    return (std::sin(t * 1.0f + seed) * 0.5f + std::sin(t * 2.31f + seed * 1.7f) * 0.3f +
            std::sin(t * 4.87f + seed * 2.9f) * 0.2f);
}

// Share of the remaining gap to close in this step. The exponential makes the result independent
// of frame rate: about 95% is closed after `damping` seconds. With damping 0.2 and dt 0.02 it is 1
// - exp(-0.3), about 0.26.
float Damp(float damping, float dt) { return damping <= 0.0f ? 1.0f : 1.0f - std::exp(-dt * 3.0f / damping); }
} // namespace

const Engine::FieldTable& VirtualCamera::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("priority", &VirtualCamera::priority),
        Engine::Field("fieldOfView", &VirtualCamera::fieldOfView),
        Engine::Field("follow", &VirtualCamera::m_followPath),
        Engine::Field("lookAt", &VirtualCamera::m_lookAtPath),
        Engine::Field("followOffset", &VirtualCamera::followOffset),
        Engine::Field("lookAtOffset", &VirtualCamera::lookAtOffset),
        Engine::Field("followDamping", &VirtualCamera::followDamping),
        Engine::Field("lookDamping", &VirtualCamera::lookDamping),
    };
    return table;
}

void VirtualCamera::Deserialize(const Fields& f) {
    std::string space = "world";
    f.GetEnum("followSpace", space, {{"world", std::string("world")}, {"target", std::string("target")}});
    offsetInTargetSpace = space == "target";
    if (f.Has("noise")) {
        Fields n = f.Child("noise");
        noise.present = true;
        n.Get("amplitude", noise.amplitude);
        n.Get("frequency", noise.frequency);
        n.Get("amplitudeGain", noise.amplitudeGain);
        n.Get("frequencyGain", noise.frequencyGain);
        n.CheckAllRead();
    }
    if (f.Has("lead")) {
        Fields l = f.Child("lead");
        // The block's presence alone turns the lead on; with the default seconds and pullback of 0
        // it still leaves the view unchanged.
        lead.present = true;
        l.Get("seconds", lead.seconds);
        l.Get("maxDistance", lead.maxDistance);
        l.Get("damping", lead.damping);
        l.Get("pullbackSpeed", lead.pullbackSpeed);
        l.Get("pullback", lead.pullback);
        l.Get("depthWeight", lead.depthWeight);
        l.CheckAllRead();
        if (lead.seconds < 0.0f) l.Fail("seconds", "must not be negative");
        if (lead.maxDistance < 0.0f) l.Fail("maxDistance", "must not be negative");
        if (lead.damping < 0.0f) l.Fail("damping", "must not be negative");
        // UpdateLead divides by this speed, so zero is refused too.
        if (lead.pullbackSpeed <= 0.0f) l.Fail("pullbackSpeed", "must be positive");
        if (lead.pullback < 0.0f) l.Fail("pullback", "must not be negative");
        if (lead.depthWeight < 0.0f || lead.depthWeight > 1.0f) l.Fail("depthWeight", "must be between 0 and 1");
    }
    if (fieldOfView <= 1.0f || fieldOfView >= 179.0f) f.Fail("fieldOfView", "must be between 1 and 179 degrees");
}

namespace {
std::vector<Handle<VirtualCamera>>& Registry() {
    static std::vector<Handle<VirtualCamera>> all;
    return all;
}
} // namespace

// Drops the handles of destroyed cameras before returning the shared list itself, not a copy.
// Waking a new camera or calling All() again inside a loop over it can invalidate the loop's
// iterators.
const std::vector<Handle<VirtualCamera>>& VirtualCamera::All() {
    auto& all = Registry();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<VirtualCamera>& h) { return !h.Get(); }),
              all.end());
    return all;
}

void VirtualCamera::Awake() {
    Registry().emplace_back(this);
    // A seed per camera so two shaking cameras do not move in lockstep.
    m_noiseSeed = glm::vec3(EffectRng::Range(0.0f, 100.0f), EffectRng::Range(0.0f, 100.0f),
                            EffectRng::Range(0.0f, 100.0f));
    // A target that does not exist yet is no error: UpdatePose tries again while a named target is
    // unresolved.
    ResolvePaths();
}

void VirtualCamera::OnEnable() { m_stamp = ++g_stamp; }

void VirtualCamera::SetPriority(int p) {
    // Only a rise takes a new stamp. Going from 5 to 10 beats a camera already at 10, while
    // setting 10 again changes nothing. Writing the priority field directly leaves the stamp
    // alone.
    if (p > priority) m_stamp = ++g_stamp;
    priority = p;
}

void VirtualCamera::SetNoiseGains(float amplitudeGain, float frequencyGain) {
    noise.amplitudeGain = amplitudeGain;
    noise.frequencyGain = frequencyGain;
}

// Fills only empty handles, so a target set by code stays while it lives; one that was destroyed
// or cleared is looked up again if its path is set.
void VirtualCamera::ResolvePaths() {
    World* w = World::Current();
    if (!w) return;
    if (!m_followPath.empty() && !m_follow) m_follow.Reset(w->Find(m_followPath));
    if (!m_lookAtPath.empty() && !m_lookAt) m_lookAt.Reset(w->Find(m_lookAtPath));
}

void VirtualCamera::SetFollow(Transform* t) { m_follow.Reset(t ? t->gameObject() : nullptr); }
void VirtualCamera::SetLookAt(Transform* t) { m_lookAt.Reset(t ? t->gameObject() : nullptr); }

void VirtualCamera::SetFrameAlso(Transform* t, float weight) {
    m_frameAlso.Reset(t ? t->gameObject() : nullptr);
    m_frameWeight = std::clamp(weight, 0.0f, 1.0f);
}

Transform* VirtualCamera::FrameAlso() const { return m_frameAlso ? m_frameAlso->transform() : nullptr; }

float VirtualCamera::FramePullback(const glm::vec3& subject, const glm::vec3& other) const {
    // The half width the two need around their centre, against what the offset shows at
    // rest across the narrow side of the screen.
    glm::vec3 gap = other - subject;
    gap.y = 0.0f;
    // The view centre lies m_frameWeight along the gap, so the farther subject sets the half
    // width. A gap of 20 at weight 0.4 needs 12 plus the margin of 8, which is 20.
    float need = glm::length(gap) * std::max(m_frameWeight, 1.0f - m_frameWeight) + c_FrameMargin;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float aspect = (w > 0.0f && h > 0.0f) ? std::min(w, h) / std::max(w, h) : 1.0f;
    // Half the width visible at the offset's distance. An offset of length 20 with a 60 degree
    // lens and aspect 0.5 shows about 5.8, so a need of 20 pulls back about 3.5 times.
    float shown = glm::length(followOffset) * std::tan(glm::radians(fieldOfView) * 0.5f) * aspect;
    // Without a usable follow offset there is nothing to scale, and the division below would blow
    // up.
    if (shown <= 1e-3f) return 1.0f;
    return std::clamp(need / shown, 1.0f, c_MaxFramePullback);
}

Transform* VirtualCamera::Follow() const { return m_follow ? m_follow->transform() : nullptr; }
Transform* VirtualCamera::LookAt() const { return m_lookAt ? m_lookAt->transform() : nullptr; }

void VirtualCamera::UpdateLead(const glm::vec3& targetPosition, float dt) {
    Transform* target = Follow();
    bool restart = !m_leadValid || target != m_leadTarget;
    // A step of zero time keeps the smoothed velocity and avoids dividing by zero.
    if (!restart && dt > 0.0f) {
        glm::vec3 v = (targetPosition - m_leadLast) / dt;
        v.y = 0.0f;
        // Checked on the raw velocity, before smoothing, so a jump never leaks into the estimate:
        // 5 m in 0.02 s is 250 m/s and restarts it from rest.
        if (glm::length(v) > CameraLead::c_MaxSpeed)
            restart = true;
        else
            m_leadVelocity = glm::mix(m_leadVelocity, v, Damp(lead.damping, dt));
    }
    if (restart) m_leadVelocity = glm::vec3(0.0f);
    m_leadTarget = target;
    m_leadLast = targetPosition;
    m_leadValid = true;
    float speed = glm::length(m_leadVelocity);
    // At 40 m/s with 0.7 seconds the lead would be 28 m, and a maxDistance of 22 caps it.
    float ahead = std::min(speed * lead.seconds, lead.maxDistance);
    m_leadOffset = speed > 1e-3f ? m_leadVelocity * (ahead / speed) : glm::vec3(0.0f);
    // Across the view a portrait screen is narrow: sideways speed pulls back fully, speed
    // along the view's depth by its weight.
    glm::vec3 across = transform()->rotation() * glm::vec3(1, 0, 0);
    across.y = 0.0f;
    float side = glm::length(across) > 1e-4f ? glm::dot(m_leadVelocity, glm::normalize(across)) : 0.0f;
    // What is left of the speed once the sideways part is removed; the max stops rounding from
    // giving a negative root. With pullbackSpeed 28, pullback 1.2 and depthWeight 0.5, 28 m/s
    // straight across gives a factor of 2.2, and straight along the depth 1.6.
    float depth = std::sqrt(std::max(speed * speed - side * side, 0.0f)) * lead.depthWeight;
    float weighted = std::sqrt(side * side + depth * depth);
    m_pullbackFactor = 1.0f + lead.pullback * std::min(weighted / lead.pullbackSpeed, 1.0f);
}

CameraPose VirtualCamera::UpdatePose(float dt) {
    Transform* t = transform();
    if ((!m_followPath.empty() && !m_follow) || (!m_lookAtPath.empty() && !m_lookAt)) ResolvePaths();
    Transform* followed = Follow();
    if (lead.present && followed)
        UpdateLead(followed->position(), dt);
    else {
        m_leadOffset = glm::vec3(0.0f);
        m_pullbackFactor = 1.0f;
        // Makes the next lead start from rest instead of measuring a velocity across the break.
        m_leadValid = false;
    }
    // With a second subject both points move to the pair's centre and the view pulls back.
    glm::vec3 frameShift(0.0f);
    float pullback = m_pullbackFactor;
    if (Transform* other = FrameAlso(); other && followed) {
        glm::vec3 subject = followed->position() + m_leadOffset;
        frameShift = (other->position() - subject) * m_frameWeight;
        frameShift.y = 0.0f;
        // The larger pull-back wins; multiplying the two would move the camera back farther than
        // either asks.
        pullback = std::max(pullback, FramePullback(subject, other->position()));
    }
    if (Transform* f = followed) {
        glm::vec3 offset = followOffset * pullback;
        if (offsetInTargetSpace) {
            glm::vec3 fwd = f->forward();
            fwd.y = 0;
            // Only the heading counts, so a target that pitches or rolls does not tilt the offset.
            // Facing +z gives 0 and +x gives 90 degrees; a target facing straight up or down
            // counts as 0.
            float yaw = glm::length(fwd) > 1e-4f ? std::atan2(fwd.x, fwd.z) : 0.0f;
            offset = AngleAxis(glm::degrees(yaw), {0, 1, 0}) * offset;
        }
        glm::vec3 want = f->position() + m_leadOffset + frameShift + offset;
        // The first call snaps to the wanted place, so the camera does not glide in from where it
        // was created.
        float k = m_poseValid ? Damp(followDamping, dt) : 1.0f;
        t->SetPosition(glm::mix(t->position(), want, k));
    }
    if (Transform* l = LookAt()) {
        // Measured from the position just set above, so the aim must come after the move. It takes
        // the same lead and frame shift as the follow point, which keeps the viewing angle steady.
        glm::vec3 dir = l->position() + m_leadOffset + frameShift + lookAtOffset - t->position();
        // A target at the camera's own position gives no direction, so the rotation stays as it
        // is.
        if (glm::length(dir) > 1e-4f) {
            glm::quat want = LookRotation(dir);
            float k = m_poseValid ? Damp(lookDamping, dt) : 1.0f;
            t->SetRotation(glm::slerp(t->rotation(), want, k));
        }
    }
    m_poseValid = true;
    CameraPose pose{t->position(), t->rotation(), fieldOfView};
    if (noise.present && noise.amplitudeGain != 0.0f) {
        // Adds up scaled time instead of scaling a total, so a change of frequency gain alters the
        // pace without a jump in the shake.
        m_noiseTime += dt * noise.frequency * noise.frequencyGain;
        float a = noise.amplitude * noise.amplitudeGain;
        glm::vec3 w(Wobble(m_noiseTime, m_noiseSeed.x), Wobble(m_noiseTime, m_noiseSeed.y),
                    Wobble(m_noiseTime, m_noiseSeed.z));
        // Only the returned pose is shaken. Shaking the transform would feed the wobble into the
        // next step's damping.
        pose.position += pose.rotation * (w * a);
        pose.rotation = pose.rotation * EulerToQuat(glm::vec3(w.y, w.z, w.x) * (a * 2.0f));
    }
    m_pose = pose;
    return pose;
}

} // namespace Engine
