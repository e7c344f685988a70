#pragma once
// The scene object built for a level: ground, scenery, an optional race track given as
// splines, the car spawner, and optionally a photo booth and a camera intro path. When built
// it turns the points of its track spline into race checkpoints. The special arenas derive
// from it and override the game hooks.
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class Transform;
}
class BezierSpline;
class CarSpawner;

class Arena : public Engine::ComponentT<Arena> {
public:
    static constexpr const char* c_TypeName = "Arena";
    static constexpr const char* c_TrackSpline = "BezierSpline";
    static constexpr const char* c_BestSpline = "BestSpline";
    static constexpr const char* c_WorstSpline = "WorstSpline";

    // Editor values.
    float m_radius = 100.0f; // the playable disc around the world origin
    bool m_useRadius = true;
    bool m_runtimeStaticBatching = true;
    float m_checkpointWidth = 200.0f;

    // Special messages for the in-game view (goals of the football arena).
    static inline Engine::Event<std::string> OnSpecialEvent;

    static const Engine::FieldTable& FieldList();

    // Finds the splines and creates the checkpoints; called by the level manager once built.
    void Init();
    void SetPhotoboothActive(bool active);
    CarSpawner* GetCarSpawner() const;

    // Nearest point of the track to position; moved along the track by moveDistance when
    // that is above 0. The position itself without a track.
    glm::vec3 GetSplinePosition(const glm::vec3& position, float moveDistance) const;
    // Unit tangent of the track nearest to position (closestPoint gets that point); zero
    // without a track.
    glm::vec3 GetSplineTangent(const glm::vec3& position, glm::vec3& closestPoint) const;
    // Node of track point current + 1 (point 0 after the last); nullptr without a track.
    Engine::Transform* GetCheckpointAfter(int current) const;
    // Where a computer driver aims after checkpoint `current`: between the worst and the best
    // line's next points by skill, or the next checkpoint without both lines.
    glm::vec3 GetInterpolatedPositionAfter(int current, float skill) const;
    void NotifySpecialEvent(const std::string& evt);

    virtual void StartGame() {}
    virtual void StopGame() {}
    // The arena's own game: where computer car number `index` should drive from `position`
    // (nothing: hunt cars), and whether a point is one to keep off.
    virtual std::optional<glm::vec3> ObjectiveFor(const glm::vec3& /*position*/, int /*index*/) const {
        return std::nullopt;
    }
    virtual bool IsHazard(const glm::vec3& /*position*/) const { return false; }

    int CheckpointsCount() const;
    float Radius() const { return m_radius; }
    bool UseRadius() const { return m_useRadius; }
    BezierSpline* Spline() const { return m_spline; }
    BezierSpline* BestSpline() const { return m_bestSpline; }
    BezierSpline* WorstSpline() const { return m_worstSpline; }

private:
    BezierSpline* m_spline = nullptr;
    BezierSpline* m_bestSpline = nullptr;
    BezierSpline* m_worstSpline = nullptr;
};
