/*
 * Turns triangles, quads, camera-facing squares and ribbons into one vertex stream cut into
 * batches that share texture, blending and ground flag. The shapes end in Triangle, which appends
 * to the last batch, so Begin has to come before the shapes it describes. The camera members need
 * their values before a Billboard, or a Ribbon without normals, is added.
 */
#include "engine/render/DynamicGeometry.h"

#include <cmath>

namespace Engine {

void DynamicGeometry::Clear() {
    m_vertices.clear();
    m_batches.clear();
}

void DynamicGeometry::Begin(const std::string& texture, bool additive, bool ground) {
    if (!m_batches.empty()) {
        DynamicBatch& last = m_batches.back();
        if (last.texture == texture && last.additive == additive && last.ground == ground) return;
        // A batch still without vertices is relabelled in place, and its first index stays right
        // because nothing was appended since.
        if (last.count == 0) {
            last.texture = texture;
            last.additive = additive;
            last.ground = ground;
            return;
        }
    }
    DynamicBatch b;
    b.texture = texture;
    b.additive = additive;
    b.ground = ground;
    // Batches cover back-to-back ranges: after two quads (12 vertices) the next one starts at 12.
    b.first = m_vertices.size();
    m_batches.push_back(b);
}

void DynamicGeometry::Triangle(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c) {
    if (m_batches.empty()) Begin("", false, false);
    m_vertices.push_back(a);
    m_vertices.push_back(b);
    m_vertices.push_back(c);
    m_batches.back().count += 3;
}

void DynamicGeometry::Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                           const glm::vec4& color, DynamicMode mode) {
    float m = static_cast<float>(mode);
    DynamicVertex va{a, {0, 0}, color, m}, vb{b, {1, 0}, color, m}, vc{c, {1, 1}, color, m}, vd{d, {0, 1}, color, m};
    Triangle(va, vb, vc);
    Triangle(va, vc, vd);
}

void DynamicGeometry::Billboard(const glm::vec3& centre, float size, float angle, const glm::vec4& color,
                                DynamicMode mode) {
    float h = size * 0.5f;
    float r = glm::radians(angle);
    // Both axes turn together within the camera plane. At 90 degrees right becomes cameraUp and up
    // becomes -cameraRight.
    glm::vec3 right = (cameraRight * std::cos(r) + cameraUp * std::sin(r)) * h;
    glm::vec3 up = (cameraUp * std::cos(r) - cameraRight * std::sin(r)) * h;
    Quad(centre - right - up, centre + right - up, centre + right + up, centre - right + up, color, mode);
}

void DynamicGeometry::Ribbon(const std::vector<glm::vec3>& pts, const std::vector<float>& widths,
                             const std::vector<glm::vec4>& colors, DynamicMode mode,
                             const std::vector<glm::vec3>* normals) {
    if (pts.size() < 2) return;
    float m = static_cast<float>(mode);
    std::vector<glm::vec3>& left = m_left;
    std::vector<glm::vec3>& right = m_right;
    left.resize(pts.size());
    right.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        // End points take the direction of their one segment; inner points then take the line from
        // the previous to the next point, which evens out bends.
        glm::vec3 dir = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
        if (i > 0 && i + 1 < pts.size()) dir = pts[i + 1] - pts[i - 1];
        if (glm::length(dir) < 1e-6f) dir = glm::vec3(0, 0, 1);
        glm::vec3 across = normals ? (*normals)[i] : pts[i] - cameraPosition;
        glm::vec3 side = glm::cross(dir, across);
        // A direction parallel to across gives no cross product. World up is tried next, then
        // plain X, so normalize gets a usable vector.
        if (glm::length(side) < 1e-6f) side = glm::cross(dir, glm::vec3(0, 1, 0));
        if (glm::length(side) < 1e-6f) side = glm::vec3(1, 0, 0);
        side = glm::normalize(side) * (widths[std::min(i, widths.size() - 1)] * 0.5f);
        left[i] = pts[i] - side;
        right[i] = pts[i] + side;
    }
    float total = 0.0f;
    std::vector<float>& along = m_along;
    along.assign(pts.size(), 0.0f);
    // Texture u follows distance, not point index: segments of 1 and 3 give u 0, 0.25 and 1.
    for (size_t i = 1; i < pts.size(); ++i) along[i] = total += glm::length(pts[i] - pts[i - 1]);
    // Points that all coincide would otherwise divide 0 by 0 below.
    if (total <= 0.0f) total = 1.0f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const glm::vec4& c0 = colors[std::min(i, colors.size() - 1)];
        const glm::vec4& c1 = colors[std::min(i + 1, colors.size() - 1)];
        float u0 = along[i] / total, u1 = along[i + 1] / total;
        DynamicVertex a{left[i], {u0, 0}, c0, m}, b{right[i], {u0, 1}, c0, m};
        DynamicVertex c{right[i + 1], {u1, 1}, c1, m}, d{left[i + 1], {u1, 0}, c1, m};
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
}

} // namespace Engine
