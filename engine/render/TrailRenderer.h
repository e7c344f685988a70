#pragma once
// A fading ribbon behind a moving object (fire trail, boost streaks). Records the object's
// world position while it moves; points older than time seconds drop off.
//   { "type": "TrailRenderer", "time": 0.6, "width": 0.5, "endWidth": 0, "color": "#ffc040",
//     "endColor": "#ff400000", "minVertexDistance": 0.2, "additive": true, "emitting": true }
#include <deque>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DynamicGeometry;

class TrailRenderer : public ComponentT<TrailRenderer>, public Drawn<TrailRenderer> {
public:
    static constexpr const char* c_TypeName = "TrailRenderer";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void OnEnable() override;
    void OnDisable() override { LeaveFrames(); }
    void LateUpdate() override;

    float time = 0.6f; // seconds a point lives (game time)
    float width = 0.5f;
    float endWidth = 0.0f;
    glm::vec4 color{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float minVertexDistance = 0.2f; // metres between recorded points
    bool additive = false;
    bool emitting = true;

    void Clear() { m_points.clear(); }
    size_t PointCount() const { return m_points.size(); }
    void AppendTo(DynamicGeometry& out) const;

private:
    struct Point {
        glm::vec3 position;
        double born;
    };
    std::deque<Point> m_points;
    double m_clock = 0.0;
};

} // namespace Engine
