/*
 * Turns a spline found in the hierarchy into race checkpoints and answers where cars should drive
 * along it. Init has to run first: it fills the three spline pointers that the queries read, and
 * without a track those queries fall back to the caller's own position, zero or null. Position and
 * tangent queries project a world position onto the curve, while the "after" queries work purely
 * on point indices, so the racing lines must match the track point for point.
 */
#include "game/match/Arena.h"

#include "engine/core/FieldTable.h"
#include "game/match/ArenaShowroom.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/match/BezierCheckpoint.h"
#include "game/match/BezierSpline.h"
#include "game/match/CarSpawner.h"

REGISTER_COMPONENT(Arena)

const Engine::FieldTable& Arena::FieldList() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const Engine::FieldTable table{
        Engine::Field("radius", &Arena::m_radius),
        Engine::Field("useRadius", &Arena::m_useRadius),
        Engine::Field("runtimeStaticBatching", &Arena::m_runtimeStaticBatching),
        Engine::Field("checkpointWidth", &Arena::m_checkpointWidth),
    };
    return table;
}

void Arena::Init() {
    auto direct = [this](const char* name) -> BezierSpline* {
        Engine::Transform* t = transform()->Find(name);
        return t ? t->gameObject()->GetComponent<BezierSpline>() : nullptr;
    };
    m_spline = direct(c_TrackSpline);
    // Both racing lines are optional: a missing node, or a node without a spline, leaves the
    // pointer null and GetInterpolatedPositionAfter then aims at the plain checkpoints.
    m_bestSpline = direct(c_BestSpline);
    m_worstSpline = direct(c_WorstSpline);
    // The track is the first spline of the hierarchy, whatever its name.
    m_spline = gameObject()->GetComponentInChildren<BezierSpline>(true);
    if (!m_spline) return;
    if (m_bestSpline && m_worstSpline &&
        (m_bestSpline->Count() != m_spline->Count() || m_worstSpline->Count() != m_spline->Count())) {
        // Racing lines that do not match the track would send drivers to the wrong points.
        Engine::Log::Error("[Arena] Best and worst splines must have as many points as the track; ignoring them");
        // One mismatch drops both lines, because the skill blend needs the same index on each of
        // them.
        m_bestSpline = m_worstSpline = nullptr;
    }
    Engine::World* world = gameObject()->world();
    const int count = m_spline->Count();
    for (int i = 0; i < count; ++i) {
        Engine::Transform* point = m_spline->Point(i);
        float t = m_spline->FindNearestPoint(point->position(), 100, 7);
        Engine::GameObject* cp = world->CreateObject("Checkpoint" + std::to_string(i), point);
        // The checkpoint is a child of the track point, so zeroing the local values puts it
        // exactly on that point. This comes before SetRotation, since a later local reset would
        // wipe out the heading along the track.
        cp->transform()->SetLocalPosition(glm::vec3(0.0f));
        cp->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        cp->transform()->SetLocalScale(glm::vec3(1.0f));
        glm::vec3 tangent = m_spline->GetTangent(t);
        cp->transform()->SetRotation(Engine::LookRotation(tangent, glm::vec3(0, 1, 0)));
        BezierPoint* data = m_spline->PointData(i);
        // A point's c4 overrides the width only when positive: 150 gives 150, while 0 or missing
        // data gives m_checkpointWidth.
        float width = data && data->c4 > 0.0f ? data->c4 : m_checkpointWidth;
        float offset = data ? data->c1 : 0.0f;
        cp->AddComponent<BezierCheckpoint>()->Init(i, width, offset);
    }
}

void Arena::SetPhotoboothActive(bool active) {
    ArenaShowroom* booth = gameObject()->GetComponentInChildren<ArenaShowroom>(true);
    if (!booth) {
        Engine::Log::Info("No photobooth in current arena");
        return;
    }
    booth->SetShowroomActive(active);
}

CarSpawner* Arena::GetCarSpawner() const {
    CarSpawner* s = gameObject()->GetComponentInChildren<CarSpawner>(true);
    // The result can be null, so callers must check it.
    if (!s) Engine::Log::Error("No spawn found in arena");
    return s;
}

int Arena::CheckpointsCount() const { return m_spline ? m_spline->Count() : 0; }

glm::vec3 Arena::GetSplinePosition(const glm::vec3& position, float moveDistance) const {
    if (!m_spline || m_spline->Count() == 0) return position;
    float t = m_spline->FindNearestPoint(position, 100, 7);
    // Zero and negative distances keep the nearest point, although MoveAlongSpline itself can go
    // backwards.
    if (moveDistance > 0.0f) t = m_spline->MoveAlongSpline(t, moveDistance, 3);
    return m_spline->GetPoint(t);
}

glm::vec3 Arena::GetSplineTangent(const glm::vec3& position, glm::vec3& closestPoint) const {
    if (!m_spline || m_spline->Count() == 0) {
        closestPoint = position;
        return glm::vec3(0.0f);
    }
    float t = m_spline->FindNearestPoint(position, 100, 7);
    closestPoint = m_spline->GetPoint(t);
    return m_spline->GetTangent(t);
}

Engine::Transform* Arena::GetCheckpointAfter(int current) const {
    if (!m_spline) return nullptr;
    int n = m_spline->Count();
    if (n == 0) return nullptr;
    // With 5 points, current 4 wraps to 0. Current -1, the value a car holds before its first
    // checkpoint, also gives 0.
    int next = (current + 1 >= n || current + 1 < 0) ? 0 : current + 1;
    return m_spline->Point(next);
}

glm::vec3 Arena::GetInterpolatedPositionAfter(int current, float skill) const {
    if (!m_bestSpline || !m_worstSpline) {
        Engine::Transform* t = GetCheckpointAfter(current);
        return t ? t->position() : glm::vec3(0.0f);
    }
    int n = m_spline->Count();
    int next = (current + 1 >= n || current + 1 < 0) ? 0 : current + 1;
    glm::vec3 worst = m_worstSpline->PointPosition(next);
    glm::vec3 best = m_bestSpline->PointPosition(next);
    // Skill 0 gives the worst line and 1 the best; 0.25 between x = 0 and x = 8 gives x = 2. The
    // clamp stops the target from leaving the stretch between the lines.
    return glm::mix(worst, best, std::clamp(skill, 0.0f, 1.0f));
}

// The event is static, so its handlers are shared by all arenas rather than tied to this one.
void Arena::NotifySpecialEvent(const std::string& evt) {
    if (OnSpecialEvent.HandlerCount() > 0) OnSpecialEvent.Invoke(evt);
}
