/*
 * Generates flat-shaded triangle lists for simple shapes. The shape methods compute corner points
 * and pass them, with a rough outward direction, to Quad, Polygon or Tri; Tri alone settles
 * winding and normal, so callers only have to keep corners in order around a rim. Bounds are
 * computed once the vertices are in place. Build picks the method by shape name and then shifts
 * mesh and bounds by the offset, Key writes the parameters as text, and Get keeps one built mesh
 * per key. IsClosed stands apart and tests a finished mesh for gaps.
 */
#include "engine/render/MeshBuilder.h"

#include <cmath>
#include <map>
#include <memory>
#include <charconv>
#include <string>
#include <unordered_map>

namespace Engine {

namespace {
constexpr float c_Pi = 3.14159265358979f;

// Adds a triangle turned so that its normal points along outward (clockwise seen from
// outside in our left-handed frame); uv per corner.
void Tri(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& outward, glm::vec2 ua = {0, 0},
         glm::vec2 ub = {1, 0}, glm::vec2 uc = {0, 1}) {
    // The length of this cross product is twice the triangle's area. Returning on a tiny one keeps
    // the division below from producing an undefined normal, so a shape may end up with fewer
    // triangles than its loops suggest.
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) return; // degenerate sliver
    n /= len;
    // Only the sign matters, so outward need not be unit length or exactly perpendicular. Swapping
    // two corners reverses the turn, and their uvs go with them so the texture stays on the same
    // points.
    if (glm::dot(n, outward) < 0.0f) {
        std::swap(b, c);
        std::swap(ub, uc);
        n = -n;
    }
    m.vertices.push_back({a, n, ua});
    m.vertices.push_back({b, n, ub});
    m.vertices.push_back({c, n, uc});
}

// Quad a-b-c-d (in order around its rim), outward as above.
void Quad(MeshData& m, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
          const glm::vec3& outward, glm::vec2 ua = {0, 0}, glm::vec2 ub = {1, 0}, glm::vec2 uc = {1, 1},
          glm::vec2 ud = {0, 1}) {
    // Both halves share the diagonal a-c, so the corners must follow the rim; a crossed order
    // would make the triangles overlap and leave a hole.
    Tri(m, a, b, c, outward, ua, ub, uc);
    Tri(m, a, c, d, outward, ua, uc, ud);
}

// Outward reference for convex shapes centred on the origin: from the centre to the face.
glm::vec3 Out(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) { return (a + b + c) / 3.0f; }

void ComputeBounds(MeshData& m) {
    // An empty mesh keeps its bounds as they are. Otherwise the box starts at the first vertex,
    // not at zero, so it stays tight even when the mesh does not contain the origin.
    if (m.vertices.empty()) return;
    m.boundsMin = m.boundsMax = m.vertices[0].position;
    for (auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

// Convex hull faces given as polygons (corner lists) around the origin.
void Polygon(MeshData& m, const std::vector<glm::vec3>& pts) {
    // The average corner doubles as the outward direction, which holds only while the origin lies
    // inside the hull. Needs at least three corners in rim order, forming a convex face.
    glm::vec3 centre(0.0f);
    for (auto& p : pts) centre += p;
    centre /= static_cast<float>(pts.size());
    // Planar projection for uvs: the face's two largest axes.
    glm::vec3 n = glm::cross(pts[1] - pts[0], pts[2] - pts[0]);
    glm::vec3 an = glm::abs(n);
    // Drops the axis the face points along most, so the projection never collapses to a line. The
    // uvs are positions in mesh units, not 0..1: a strip 4 long spans 4 texture repeats.
    auto uvOf = [&](const glm::vec3& p) {
        if (an.x >= an.y && an.x >= an.z) return glm::vec2(p.z, p.y);
        if (an.y >= an.z) return glm::vec2(p.x, p.z);
        return glm::vec2(p.x, p.y);
    };
    // A fan around the first corner: n corners give n - 2 triangles, so four give 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        Tri(m, pts[0], pts[i], pts[i + 1], centre, uvOf(pts[0]), uvOf(pts[i]), uvOf(pts[i + 1]));
}
} // namespace

MeshData MeshBuilder::Box(const glm::vec3& size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    glm::vec3 c[8];
    // The bits of the index pick the side: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary
    // 101) is therefore +x, -y, +z.
    for (int i = 0; i < 8; ++i) c[i] = glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    // Each face gets 0..1 uvs so a sticker or texture covers it once.
    Quad(m, c[4], c[5], c[7], c[6], {0, 0, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1});  // +Z (back of a car)
    // On the four side faces u runs opposite ways on opposite sides, so an image reads left to
    // right from outside on each of them, with v rising with y.
    Quad(m, c[0], c[1], c[3], c[2], {0, 0, -1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}); // -Z
    Quad(m, c[1], c[5], c[7], c[3], {1, 0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1});  // +X
    Quad(m, c[0], c[4], c[6], c[2], {-1, 0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}); // -X
    Quad(m, c[2], c[3], c[7], c[6], {0, 1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1});  // +Y
    Quad(m, c[0], c[1], c[5], c[4], {0, -1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}); // -Y
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::BevelBox(const glm::vec3& size, float bevel) {
    glm::vec3 h = size * 0.5f;
    // Stays just under half the smallest side so the main faces keep some area. For size 2, 1, 4 a
    // bevel of 0.8 becomes 0.495. A bevel of zero or less ends up as the plain box below.
    float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.99f);
    if (b <= 1e-4f) return Box(size);
    MeshData m;
    // The chamfered box is the convex hull of three boxes, each shrunk by b on two axes.
    // Corner points: for each sign combination, three points (one per shrunk axis pair).
    auto P = [&](int sx, int sy, int sz, int keep) {
        // Axis keep stays at the full half extent and the other two move towards the centre by b.
        // With size 2, 2, 2 and b 0.2, P(1, 1, 1, 0) is (1, 0.8, 0.8). Faces, edges and corners
        // all take their points from here, so neighbouring pieces meet exactly.
        glm::vec3 p(static_cast<float>(sx) * h.x, static_cast<float>(sy) * h.y, static_cast<float>(sz) * h.z);
        for (int a = 0; a < 3; ++a)
            if (a != keep) p[a] -= (p[a] > 0 ? b : -b);
        return p;
    };
    // Six main faces.
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<glm::vec3> q;
            // The sign pairs walk around the rim, as Quad requires; counting through them in
            // binary would cross the corners.
            int su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                int sg[3];
                sg[axis] = s;
                sg[u] = su[k];
                sg[v] = sv[k];
                q.push_back(P(sg[0], sg[1], sg[2], axis));
            }
            glm::vec3 out(0.0f);
            out[axis] = static_cast<float>(s);
            // 0..1 uvs over the face, as on the plain box.
            glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            Quad(m, q[0], q[1], q[2], q[3], out, uv[0], uv[1], uv[2], uv[3]);
        }
    // Twelve edge bevels: along axis a, between the faces of the other two axes.
    for (int a = 0; a < 3; ++a) {
        int u = (a + 1) % 3, v = (a + 2) % 3;
        for (int su = -1; su <= 1; su += 2)
            for (int sv = -1; sv <= 1; sv += 2) {
                int s0[3], s1[3];
                s0[a] = -1;
                s1[a] = 1;
                s0[u] = s1[u] = su;
                s0[v] = s1[v] = sv;
                // p0 and p1 lie on the u face, p2 and p3 on the v face. The second pair runs back
                // from +a to -a so that the four points follow the rim.
                glm::vec3 p0 = P(s0[0], s0[1], s0[2], u), p1 = P(s1[0], s1[1], s1[2], u);
                glm::vec3 p2 = P(s1[0], s1[1], s1[2], v), p3 = P(s0[0], s0[1], s0[2], v);
                Polygon(m, {p0, p1, p2, p3});
            }
    }
    // Eight corner triangles.
    for (int i = 0; i < 8; ++i) {
        int sx = i & 1 ? 1 : -1, sy = i & 2 ? 1 : -1, sz = i & 4 ? 1 : -1;
        // One point from each of the three faces meeting at this corner, closing the gap between
        // three edge bevels. The total is 12 + 24 + 8 = 44 triangles.
        Polygon(m, {P(sx, sy, sz, 0), P(sx, sy, sz, 1), P(sx, sy, sz, 2)});
    }
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Cylinder(float radius, float height, int segments) {
    MeshData m;
    // Fewer than 3 sides would enclose no volume, and the upper limit bounds the vertex count.
    // Each segment adds two side triangles and one on each cap, so 16 segments give 64.
    segments = std::clamp(segments, 3, 256);
    float hh = height * 0.5f;
    const float fseg = static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * c_Pi * static_cast<float>(i) / fseg, a1 = 2 * c_Pi * static_cast<float>(i + 1) / fseg;
        glm::vec3 p0(radius * std::sin(a0), 0, radius * std::cos(a0));
        glm::vec3 p1(radius * std::sin(a1), 0, radius * std::cos(a1));
        float u0 = static_cast<float>(i) / fseg, u1 = static_cast<float>(i + 1) / fseg;
        // The middle of the chord is perpendicular to the flat side, which makes it an exact
        // outward direction.
        glm::vec3 mid = (p0 + p1) * 0.5f;
        Quad(m, p0 + glm::vec3(0, -hh, 0), p1 + glm::vec3(0, -hh, 0), p1 + glm::vec3(0, hh, 0),
             p0 + glm::vec3(0, hh, 0), mid, {u0, 0}, {u1, 0}, {u1, 1}, {u0, 1});
        glm::vec2 c(0.5f);
        // The cap uvs lay the disc inside the unit square: the centre is 0.5, 0.5 and a rim point
        // at x = radius gets u = 1.
        Tri(m, {0, hh, 0}, p0 + glm::vec3(0, hh, 0), p1 + glm::vec3(0, hh, 0), {0, 1, 0}, c,
            c + glm::vec2(p0.x, p0.z) / (2 * radius), c + glm::vec2(p1.x, p1.z) / (2 * radius));
        Tri(m, {0, -hh, 0}, p0 + glm::vec3(0, -hh, 0), p1 + glm::vec3(0, -hh, 0), {0, -1, 0}, c,
            c + glm::vec2(p0.x, p0.z) / (2 * radius), c + glm::vec2(p1.x, p1.z) / (2 * radius));
    }
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Cone(float radius, float height, int segments) {
    MeshData m;
    segments = std::clamp(segments, 3, 256);
    float hh = height * 0.5f;
    const float fseg = static_cast<float>(segments);
    glm::vec3 tip(0, hh, 0);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * c_Pi * static_cast<float>(i) / fseg, a1 = 2 * c_Pi * static_cast<float>(i + 1) / fseg;
        glm::vec3 p0(radius * std::sin(a0), -hh, radius * std::cos(a0));
        glm::vec3 p1(radius * std::sin(a1), -hh, radius * std::cos(a1));
        float u0 = static_cast<float>(i) / fseg, u1 = static_cast<float>(i + 1) / fseg;
        glm::vec3 mid = (p0 + p1) * 0.5f;
        // The upward part follows from the slope: a side falling by height over radius has a
        // normal in the ratio height to radius, scaled here to start from radius. Radius 1 and
        // height 2 give 0.5. The max avoids dividing by zero for a flat cone.
        Tri(m, p0, p1, tip, glm::vec3(mid.x, radius * radius / std::max(height, 1e-4f), mid.z), {u0, 0}, {u1, 0},
            {(u0 + u1) * 0.5f, 1});
        // Uses Tri's default uvs, so each wedge of the base shows the same piece of texture,
        // unlike the disc layout on cylinder caps.
        Tri(m, {0, -hh, 0}, p0, p1, {0, -1, 0});
    }
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Sphere(float radius, int segments) {
    MeshData m;
    segments = std::clamp(segments, 3, 256);
    // At least two rings, so the top and bottom rows are separate. 16 segments give 8 rings.
    int rings = std::max(2, segments / 2);
    auto P = [&](int ring, int seg) {
        float theta = c_Pi * static_cast<float>(ring) / static_cast<float>(rings); // 0 at the top
        float phi = 2 * c_Pi * static_cast<float>(seg) / static_cast<float>(segments);
        return glm::vec3(radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta),
                         radius * std::sin(theta) * std::cos(phi));
    };
    const float fseg = static_cast<float>(segments), fring = static_cast<float>(rings);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            glm::vec3 a = P(r, s), b = P(r, s + 1), c = P(r + 1, s + 1), d = P(r + 1, s);
            glm::vec2 ua(float(s) / fseg, 1 - float(r) / fring), ub(float(s + 1) / fseg, ua.y),
                uc(ub.x, 1 - float(r + 1) / fring), ud(ua.x, uc.y);
            // At a pole two corners of the cell fall together, so the first and last rows take one
            // triangle each and a quad would add a sliver. With 16 segments this makes 16 * (2 + 6
            // * 2) = 224 triangles.
            if (r == 0)
                Tri(m, a, c, d, Out(a, c, d), ua, uc, ud);
            else if (r == rings - 1)
                Tri(m, a, b, d, Out(a, b, d), ua, ub, ud);
            else
                Quad(m, a, b, c, d, Out(a, b, c) + Out(a, c, d), ua, ub, uc, ud);
        }
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::HexPrism(float radius, float height) {
    MeshData m = Cylinder(radius, height, 6);
    // The cylinder starts its first corner on +Z; turn by 30 degrees so a flat side faces +Z.
    float c = std::cos(c_Pi / 6), s = std::sin(c_Pi / 6);
    // Normals turn with the positions, or the lighting would stay 30 degrees off. The corner at +Z
    // moves to x = 0.5 and z = 0.866 times the radius, level with its neighbour on the other side.
    for (auto& v : m.vertices) {
        auto rot = [&](glm::vec3 p) { return glm::vec3(p.x * c + p.z * s, p.y, -p.x * s + p.z * c); };
        v.position = rot(v.position);
        v.normal = rot(v.normal);
    }
    // The bounds from Cylinder belong to the unturned shape: the wide extent was along z and is
    // now along x.
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Ramp(const glm::vec3& size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    glm::vec3 fl(-h.x, -h.y, -h.z), fr(h.x, -h.y, -h.z);    // low front edge
    glm::vec3 bl(-h.x, -h.y, h.z), br(h.x, -h.y, h.z);      // back bottom
    glm::vec3 tl(-h.x, h.y, h.z), tr(h.x, h.y, h.z);        // back top
    // Perpendicular to the slope direction (0, size.y, size.z), since the products cancel. Size 4,
    // 1, 6 gives (0, 6, -1): up and towards the low edge.
    Quad(m, fl, fr, tr, tl, {0, size.z, -size.y});          // slope
    Quad(m, bl, br, tr, tl, {0, 0, 1});                     // back wall
    Quad(m, fl, fr, br, bl, {0, -1, 0});                    // bottom
    Tri(m, fl, bl, tl, {-1, 0, 0}, {0, 0}, {1, 0}, {1, 1}); // sides
    Tri(m, fr, br, tr, {1, 0, 0}, {1, 0}, {0, 0}, {0, 1});
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Torus(float radius, float tube, int segments) {
    MeshData m;
    segments = std::clamp(segments, 3, 256);
    // Three sides is the least that still makes a tube. 16 segments give 8 sides and 256
    // triangles.
    int sides = std::max(3, segments / 2);
    auto centreOf = [&](int i) {
        float a = 2 * c_Pi * static_cast<float>(i) / static_cast<float>(segments);
        return glm::vec3(radius * std::sin(a), 0, radius * std::cos(a));
    };
    auto P = [&](int i, int j) {
        float a = 2 * c_Pi * static_cast<float>(i) / static_cast<float>(segments),
              b = 2 * c_Pi * static_cast<float>(j) / static_cast<float>(sides);
        glm::vec3 dir(std::sin(a), 0, std::cos(a));
        return centreOf(i) + dir * (tube * std::cos(b)) + glm::vec3(0, tube * std::sin(b), 0);
    };
    const float fseg = static_cast<float>(segments), fsides = static_cast<float>(sides);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            glm::vec3 a = P(i, j), b = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
            // The torus is not convex: outward is away from the tube's own centre line.
            glm::vec3 tubeCentre = (centreOf(i) + centreOf(i + 1)) * 0.5f;
            // On the inner half this points towards the hole, where a direction from the origin
            // would turn the faces inside out.
            glm::vec3 out = (a + b + c + d) * 0.25f - tubeCentre;
            glm::vec2 ua(float(i) / fseg, float(j) / fsides), ub(float(i + 1) / fseg, ua.y),
                uc(ub.x, float(j + 1) / fsides), ud(ua.x, uc.y);
            Quad(m, a, b, c, d, out, ua, ub, uc, ud);
        }
    ComputeBounds(m);
    return m;
}

bool MeshBuilder::IsClosed(const MeshData& mesh) {
    if (mesh.vertices.empty() || mesh.vertices.size() % 3 != 0) return false;
    // Welded corner ids: the faces carry their own copies of each corner.
    struct Hash {
        size_t operator()(const glm::ivec3& p) const {
            return (static_cast<size_t>(p.x) * 73856093u) ^ (static_cast<size_t>(p.y) * 19349663u) ^
                   (static_cast<size_t>(p.z) * 83492791u);
        }
    };
    std::unordered_map<glm::ivec3, uint32_t, Hash> ids;
    auto id = [&](const glm::vec3& p) {
        // Snapping to a grid joins corners that differ only by rounding, such as the last point of
        // a circle at 2 pi and the first at 0.
        glm::ivec3 q(glm::round(p * 10000.0f));
        // A new corner gets the current count as its id; one already seen keeps its first id.
        return ids.try_emplace(q, static_cast<uint32_t>(ids.size())).first->second;
    };
    // Each directed edge once; its reverse must be there as well.
    std::unordered_map<uint64_t, int> edges;
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        uint32_t c[3] = {id(mesh.vertices[i].position), id(mesh.vertices[i + 1].position),
                         id(mesh.vertices[i + 2].position)};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue; // no area, no edges
        for (int e = 0; e < 3; ++e) {
            // Start corner in the high half, end corner in the low half, so 2 to 5 and 5 to 2 are
            // different keys.
            uint64_t key = (static_cast<uint64_t>(c[e]) << 32) | c[(e + 1) % 3];
            // The same direction twice means two neighbours turn opposite ways or more than two
            // faces share the edge.
            if (++edges[key] > 1) return false;
        }
    }
    // Reached when every triangle collapsed to a line or point after welding.
    if (edges.empty()) return false;
    // Swapping the halves gives the reverse edge. An open rim, as on Plane, has none and fails
    // here.
    for (const auto& [key, n] : edges)
        if (!edges.count((key << 32) | (key >> 32))) return false;
    return true;
}

MeshData MeshBuilder::Plane(const glm::vec2& size) {
    MeshData m;
    glm::vec2 h = size * 0.5f;
    // A single face with no underside; size.y runs along z.
    Quad(m, {-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}, {0, 1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    ComputeBounds(m);
    return m;
}

MeshData MeshBuilder::Build(const MeshDesc& d) {
    MeshData m;
    // A name not listed here falls through to a box of the same size. Each branch passes on only
    // what its shape needs, and Key must list those same parameters.
    if (d.shape == "box")
        m = Box(d.size);
    else if (d.shape == "bevel_box")
        m = BevelBox(d.size, d.bevel);
    else if (d.shape == "cylinder")
        m = Cylinder(d.radius, d.height, d.segments);
    else if (d.shape == "sphere")
        m = Sphere(d.radius, d.segments);
    else if (d.shape == "hex_prism")
        m = HexPrism(d.radius, d.height);
    else if (d.shape == "ramp")
        m = Ramp(d.size);
    else if (d.shape == "torus")
        m = Torus(d.radius, d.tube, d.segments);
    else if (d.shape == "cone")
        m = Cone(d.radius, d.height, d.segments);
    else if (d.shape == "plane")
        m = Plane({d.size.x, d.size.z});
    else
        m = Box(d.size);
    // Moving every vertex by one amount leaves normals alone and shifts the bounds equally, so
    // they need no new pass.
    if (d.offset != glm::vec3(0.0f)) {
        for (auto& v : m.vertices) v.position += d.offset;
        m.boundsMin += d.offset;
        m.boundsMax += d.offset;
    }
    return m;
}

namespace {
// Appends sep and a number as a stream writes it by default (6 significant digits), without
// the stream: keys are made whenever a renderer's mesh changes, hundreds on a match's first frame.
void AppendNumber(std::string& s, char sep, float v) {
    // Ample for six digits with sign, point and exponent, as in -1.17549e-38. to_chars writes no
    // terminator, so the append ends at the returned pointer.
    char buf[32];
    s += sep;
    s.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr);
}
void AppendNumber(std::string& s, char sep, int v) {
    char buf[16];
    s += sep;
    s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
} // namespace

std::string MeshBuilder::Key(const MeshDesc& d) {
    // A box of size 2, 1, 4 gives "box|2,1,4"; a default cylinder gives "cylinder|0.5|1|16". A
    // parameter newly used by a shape has to be added here, or different meshes would share one
    // entry.
    std::string s = d.shape;
    // Only the parameters the shape uses, so equal shapes share one cache entry.
    auto v3 = [&](const glm::vec3& v) {
        AppendNumber(s, '|', v.x);
        AppendNumber(s, ',', v.y);
        AppendNumber(s, ',', v.z);
    };
    if (d.shape == "box" || d.shape == "ramp" || d.shape == "plane")
        v3(d.size);
    else if (d.shape == "bevel_box") {
        v3(d.size);
        AppendNumber(s, '|', d.bevel);
    } else if (d.shape == "cylinder" || d.shape == "cone") {
        AppendNumber(s, '|', d.radius);
        AppendNumber(s, '|', d.height);
        AppendNumber(s, '|', d.segments);
    } else if (d.shape == "sphere") {
        AppendNumber(s, '|', d.radius);
        AppendNumber(s, '|', d.segments);
    } else if (d.shape == "hex_prism") {
        AppendNumber(s, '|', d.radius);
        AppendNumber(s, '|', d.height);
    } else if (d.shape == "torus") {
        AppendNumber(s, '|', d.radius);
        AppendNumber(s, '|', d.tube);
        AppendNumber(s, '|', d.segments);
    }
    // Appended only when Build would apply it, so an unmoved shape keeps its short key.
    if (d.offset != glm::vec3(0.0f)) v3(d.offset);
    return s;
}

const MeshData& MeshBuilder::Get(const MeshDesc& desc) { return Get(desc, Key(desc)); }

const MeshData& MeshBuilder::Get(const MeshDesc& desc, const std::string& key) {
    // The map holds pointers, so the meshes stay put as it grows, and entries are not removed. On
    // a hit desc is not read at all, so key must come from Key for this same descriptor.
    static std::map<std::string, std::unique_ptr<MeshData>, std::less<>> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return *it->second;
    auto& slot = cache[key];
    slot = std::make_unique<MeshData>(Build(desc));
    return *slot;
}

} // namespace Engine
