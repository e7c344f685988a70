#pragma once
// A camera-facing line through points (the wrecking ball's rope). Points are in world space,
// or local to the object when worldSpace is false.
//   { "type": "LineRenderer", "points": [[0,0,0],[0,2,0]], "width": 0.1, "color": "#303030",
//     "endColor": "#303030", "worldSpace": false }
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DynamicGeometry;

class LineRenderer : public ComponentT<LineRenderer>, public Drawn<LineRenderer> {
public:
    static constexpr const char* c_TypeName = "LineRenderer";
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

    std::vector<glm::vec3> points;
    float width = 0.1f;     // metres
    float endWidth = -1.0f; // < 0: same as width
    glm::vec4 color{1.0f};
    glm::vec4 endColor{-1.0f}; // x < 0: same as color
    bool worldSpace = true;

    void SetPositions(const std::vector<glm::vec3>& p) { points = p; }
    void SetPosition(size_t index, const glm::vec3& p);
    void AppendTo(DynamicGeometry& out) const;
};

} // namespace Engine
