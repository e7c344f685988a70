/*
 * Records the object's path as timed points and turns them into a ribbon. LateUpdate advances a
 * private clock, drops expired points and adds new ones at the back, so the deque stays ordered
 * from oldest to newest. AppendTo derives width and colour from each point's age on that clock.
 */
#include "engine/render/TrailRenderer.h"

#include <vector>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/DynamicGeometry.h"

namespace Engine {

REGISTER_COMPONENT(TrailRenderer)

const Engine::FieldTable& TrailRenderer::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("time", &TrailRenderer::time),
        Engine::Field("width", &TrailRenderer::width),
        Engine::Field("endWidth", &TrailRenderer::endWidth),
        Engine::Field("color", &TrailRenderer::color),
        Engine::Field("endColor", &TrailRenderer::endColor),
        Engine::Field("minVertexDistance", &TrailRenderer::minVertexDistance),
        Engine::Field("additive", &TrailRenderer::additive),
        Engine::Field("emitting", &TrailRenderer::emitting),
    };
    return table;
}

void TrailRenderer::Deserialize(const Fields& f) {
    if (time <= 0.0f) f.Fail("time", "must be above 0");
}

void TrailRenderer::OnEnable() {
    JoinFrames();
    // Without this, the ribbon would bridge the gap between where the object was disabled and
    // where it reappears.
    m_points.clear();
}

void TrailRenderer::LateUpdate() {
    m_clock += Time::deltaTime;
    while (!m_points.empty() && m_clock - m_points.front().born > time) m_points.pop_front();
    // Expiry has already run above, so a trail that stops emitting still fades away.
    if (!emitting) return;
    glm::vec3 p = transform()->position();
    if (m_points.empty() || glm::length(p - m_points.back().position) >= minVertexDistance)
        m_points.push_back({p, m_clock});
}

void TrailRenderer::AppendTo(DynamicGeometry& out) const {
    if (m_points.empty()) return;
    DynamicGeometry::RibbonInput& in = out.ribbonInput();
    std::vector<glm::vec3>& pts = in.points;
    std::vector<float>& widths = in.widths;
    std::vector<glm::vec4>& colors = in.colors;
    // The arrays belong to the geometry object and may hold an earlier ribbon, so they are emptied
    // before use.
    pts.clear();
    widths.clear();
    colors.clear();
    auto add = [&](const glm::vec3& p, double born) {
        // With time 0.6, width 0.5 and endWidth 0, a point born 0.3 s ago has age 0.5 and width
        // 0.25.
        float age = static_cast<float>(std::clamp((m_clock - born) / time, 0.0, 1.0));
        pts.push_back(p);
        widths.push_back(endWidth + (width - endWidth) * (1.0f - age));
        colors.push_back(endColor + (color - endColor) * (1.0f - age));
    };
    for (auto& pt : m_points) add(pt.position, pt.born);
    // The head follows the object between recorded points.
    if (emitting) add(transform()->position(), m_clock);
    out.Begin("", additive, false);
    out.Ribbon(pts, widths, colors, DynamicMode::Flat);
}

} // namespace Engine
