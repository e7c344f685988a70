/*
 * Once per late update, chooses which virtual camera is live and copies its view onto this
 * object's transform and Camera lens. ManualUpdate scans the shared camera list, asks the winner
 * for its pose and passes that to Apply. When the winner changes, the view now on screen is frozen
 * as the start of a blend, and the new camera's still-moving pose is eased in over a time taken
 * from the blend rules.
 */
#include "engine/camera/CameraBrain.h"

#include "engine/core/FieldTable.h"
#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

REGISTER_COMPONENT(CameraBrain)

const Engine::FieldTable& CameraBrain::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("defaultBlend", &CameraBrain::defaultBlend),
        Engine::Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale),
    };
    return table;
}

void CameraBrain::Deserialize(const Fields& f) {
    for (const Fields& b : f.Array("blends")) {
        Blend bl;
        b.Get("from", bl.from);
        b.Get("to", bl.to);
        b.Get("time", bl.time);
        b.CheckAllRead();
        if (bl.time < 0.0f) b.Fail("time", "must not be negative");
        blends.push_back(bl);
    }
    if (defaultBlend < 0.0f) f.Fail("defaultBlend", "must not be negative");
}

float CameraBrain::BlendTimeBetween(const VirtualCamera* from, const VirtualCamera* to) const {
    if (!from || !to) return 0.0f;
    const std::string& a = from->gameObject()->name();
    const std::string& b = to->gameObject()->name();
    // The most specific rule wins: exact pair, then one side, then "*" to "*".
    int best = -1;
    float time = defaultBlend;
    for (const Blend& bl : blends) {
        bool fm = bl.from == a, tm = bl.to == b;
        if ((!fm && bl.from != "*") || (!tm && bl.to != "*")) continue;
        // An exact "from" outweighs an exact "to": scores run 3, 2, 1, 0. With "A" to "*" at 2 s
        // and "*" to "B" at 0.5 s, going from A to B takes 2 s. Equal scores keep the earlier
        // rule.
        int score = (fm ? 2 : 0) + (tm ? 1 : 0);
        if (score > best) {
            best = score;
            time = bl.time;
        }
    }
    return time;
}

void CameraBrain::LateUpdate() { ManualUpdate(ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime); }

void CameraBrain::ManualUpdate(float dt) {
    World* w = gameObject()->world();
    VirtualCamera* best = nullptr;
    for (const Handle<VirtualCamera>& h : VirtualCamera::All()) {
        VirtualCamera* v = h.Get();
        if (!v || v->gameObject()->world() != w || !v->isActiveAndEnabled()) continue;
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationStamp() > best->activationStamp()))
            best = v;
    }
    // A destroyed live camera reads as null here, so its successor has no previous camera and cuts
    // in with a blend time of zero, as the first camera does.
    VirtualCamera* live = m_live.Get();
    if (best != live) {
        VirtualCamera* previous = live;
        // Blend from what is on screen now, even in the middle of another blend.
        m_fromPose.position = transform()->position();
        m_fromPose.rotation = transform()->rotation();
        if (Camera* c = gameObject()->GetComponent<Camera>()) m_fromPose.fieldOfView = c->fieldOfView;
        m_from.Reset(nullptr);
        m_blendTime = previous ? BlendTimeBetween(previous, best) : 0.0f;
        m_blendElapsed = 0.0f;
        m_live.Reset(best);
        // Listeners run before Apply: ActiveVirtualCamera() is already the new camera, but the
        // transform still holds the old view.
        if (best) OnCameraActivated.Invoke(best, previous);
    }
    if (!best) return;
    CameraPose pose = best->UpdatePose(dt);
    if (IsBlending()) {
        m_blendElapsed += dt;
        // IsBlending() holds only for a blend time above zero, so the division is defined. A
        // quarter of the way through, t = 0.25 eases to e = 0.156.
        float t = std::clamp(m_blendElapsed / m_blendTime, 0.0f, 1.0f);
        float e = t * t * (3.0f - 2.0f * t);
        pose.position = glm::mix(m_fromPose.position, pose.position, e);
        pose.rotation = glm::slerp(m_fromPose.rotation, pose.rotation, e);
        pose.fieldOfView = m_fromPose.fieldOfView + (pose.fieldOfView - m_fromPose.fieldOfView) * e;
    }
    Apply(pose);
}

void CameraBrain::Apply(const CameraPose& pose) {
    transform()->SetPositionAndRotation(pose.position, pose.rotation);
    if (Camera* c = gameObject()->GetComponent<Camera>()) c->fieldOfView = pose.fieldOfView;
}

} // namespace Engine
