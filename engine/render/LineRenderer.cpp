/*
 * Turns a list of points into a ribbon whose width and colour run evenly from the first point to
 * the last. FieldList names the fields a template can set, and Deserialize rejects a negative
 * width. AppendTo fills buffers borrowed from the geometry it is given, so the points keep their
 * own space and the component stays unchanged.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/DynamicGeometry.h"

namespace Engine {

REGISTER_COMPONENT(LineRenderer)

const Engine::FieldTable& LineRenderer::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("points", &LineRenderer::points),     Engine::Field("width", &LineRenderer::width),
        Engine::Field("endWidth", &LineRenderer::endWidth), Engine::Field("color", &LineRenderer::color),
        Engine::Field("endColor", &LineRenderer::endColor), Engine::Field("worldSpace", &LineRenderer::worldSpace),
    };
    return table;
}

void LineRenderer::Deserialize(const Fields& f) {
    if (width < 0.0f) f.Fail("width", "must not be negative");
}

void LineRenderer::SetPosition(size_t index, const glm::vec3& p) {
    // New slots before index are filled with p too: with 2 points, index 4 sets points 2, 3 and 4.
    if (index >= points.size()) points.resize(index + 1, p);
    points[index] = p;
}

void LineRenderer::AppendTo(DynamicGeometry& out) const {
    if (points.size() < 2) return;
    DynamicGeometry::RibbonInput& in = out.ribbonInput();
    std::vector<glm::vec3>& pts = in.points;
    pts.assign(points.begin(), points.end());
    if (!worldSpace)
        for (auto& p : pts) p = transform()->TransformPoint(p);
    float w1 = endWidth < 0.0f ? width : endWidth;
    glm::vec4 c1 = endColor.x < 0.0f ? color : endColor;
    std::vector<float>& widths = in.widths;
    std::vector<glm::vec4>& colors = in.colors;
    widths.resize(pts.size());
    colors.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        // t goes by point index, not distance: width 0.2 to 0 over three points gives 0.2, 0.1, 0.
        float t = pts.size() > 1 ? static_cast<float>(i) / static_cast<float>(pts.size() - 1) : 0.0f;
        widths[i] = width + (w1 - width) * t;
        colors[i] = color + (c1 - color) * t;
    }
    out.Begin("", false, false);
    out.Ribbon(pts, widths, colors, DynamicMode::Flat);
}

} // namespace Engine
