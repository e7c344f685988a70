#pragma once
// Procedural low-poly meshes. Every triangle has its own three vertices with the face normal,
// so shapes read as flat-shaded facets. Winding: seen from outside, a front face is clockwise
// (the engine's left-handed convention); normals point outwards. Sizes in metres, shapes
// centred on their origin.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshRenderer.h"

namespace Engine {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices; // triangle list, 3 per face
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    size_t TriangleCount() const { return vertices.size() / 3; }
};

class MeshBuilder {
public:
    static MeshData Box(const glm::vec3& size);
    // A box whose edges are cut at 45 degrees by bevel metres (a chamfer: reads as a
    // rounded toy block under flat shading).
    static MeshData BevelBox(const glm::vec3& size, float bevel);
    static MeshData Cylinder(float radius, float height, int segments);
    static MeshData Sphere(float radius, int segments);
    // A pointed cone standing on its base: radius at the bottom, the tip height above it.
    static MeshData Cone(float radius, float height, int segments);
    // Six-sided prism, flat side facing +Z; radius to the corners.
    static MeshData HexPrism(float radius, float height);
    // A wedge in a size box: the slope rises from height 0 at -Z to full height at +Z, so a
    // car driving along +Z climbs it.
    static MeshData Ramp(const glm::vec3& size);
    // Ring in the XZ plane: radius to the tube centre, tube radius.
    static MeshData Torus(float radius, float tube, int segments);
    // Flat quad facing up, size x by z.
    static MeshData Plane(const glm::vec2& size);

    // Whether the triangles enclose space: every edge is met once each way (by two faces of
    // opposite turn, positions compared to 0.1 mm). The nearest face of such a mesh along any
    // line is one that faces the line's origin, so a depth pass may skip the faces turned away.
    static bool IsClosed(const MeshData& mesh);

    // Builds the shape a descriptor names (offset applied).
    static MeshData Build(const MeshDesc& desc);
    // Identity of a descriptor: equal keys build equal meshes (the renderer's cache key).
    static std::string Key(const MeshDesc& desc);
    // Cached build by key; the reference stays valid for the program's life.
    static const MeshData& Get(const MeshDesc& desc);
    // The same with the descriptor's Key already made.
    static const MeshData& Get(const MeshDesc& desc, const std::string& key);
};

} // namespace Engine
