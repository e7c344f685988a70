/*
 * Plays a list of camera shots by moving its own transform. The Cut routine jumps from shot to
 * shot on a real-time clock, while Update slides the object along its right axis for as long as
 * the routine keeps m_isTraveling set.
 */
#include "engine/camera/CutCamera.h"

#include "engine/core/FieldTable.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace Engine {

REGISTER_COMPONENT(CutCamera)

const Engine::FieldTable& CutCamera::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("positions", &CutCamera::m_positions),
        Engine::Field("rotations", &CutCamera::m_rotations),
        Engine::Field("travelingSpeed", &CutCamera::m_travelingSpeed),
        Engine::Field("aroundLookAt", &CutCamera::m_aroundLookAt),
    };
    return table;
}

void CutCamera::StartCut(float duration) {
    if (m_positions.empty()) return;
    StartRoutine(Cut(duration));
}

// Falls back to the plain position when there is no virtual camera or it has no look-at target.
glm::vec3 CutCamera::ShotPosition(size_t i) const {
    if (m_aroundLookAt)
        if (const auto* v = gameObject()->GetComponent<VirtualCamera>())
            if (const Transform* target = v->LookAt()) return target->position() + m_positions[i];
    return m_positions[i];
}

Routine CutCamera::Cut(float duration) {
    Transform* t = transform();
    glm::vec3 startPos = t->position();
    glm::quat startRot = t->rotation();
    m_isTraveling = true;
    // The extra share is for the return: 3 shots over 2 s get 0.5 s each, and so does the return.
    float share = duration / static_cast<float>(m_positions.size() + 1);
    for (size_t i = 0; i < m_positions.size(); ++i) {
        t->SetPosition(ShotPosition(i));
        // With fewer rotations than positions, the later shots keep the last rotation set.
        if (i < m_rotations.size() && !m_aroundLookAt) t->SetEulerAngles(m_rotations[i]);
        co_await WaitForSecondsRealtime(share);
    }
    t->SetPositionAndRotation(startPos, startRot);
    co_await WaitForSecondsRealtime(share);
    m_isTraveling = false;
}

void CutCamera::Update() {
    if (m_isTraveling)
        transform()->Translate(transform()->right() * (m_travelingSpeed * Time::unscaledDeltaTime), true);
}

} // namespace Engine
