/*
 * Fills a mesh collider from template data, either as a generated ramp or from listed points and
 * triangles, and copies the result into a ShapeDesc from which the physics shape is built.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Engine {

void MeshCollider::BuildRamp(const glm::vec3& s, std::vector<glm::vec3>& v, std::vector<int>& t) {
    float x = s.x * 0.5f, z = s.z * 0.5f, h = s.y;
    // The wedge is centred in x and z but stands on y = 0: size (2, 1, 4) spans x -1 to 1, z -2 to
    // 2 and y 0 to 1.
    v = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {-x, h, z}, {x, h, z}};
    t = {0, 2, 1, 0, 3, 2, // bottom
         3, 4, 5, 3, 5, 2, // back wall (z = +)
         0, 1, 5, 0, 5, 4, // slope
         0, 4, 3,          // left side
         1, 2, 5};         // right side
}

const Engine::FieldTable& MeshCollider::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("convex", &MeshCollider::convex),
    };
    return table;
}

void MeshCollider::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    if (f.Has("shape")) {
        std::string shape;
        f.GetEnum("shape", shape, {{"ramp", std::string("ramp")}});
        glm::vec3 size(1.0f);
        f.Get("size", size);
        if (size.x <= 0 || size.y <= 0 || size.z <= 0) f.Fail("size", "must be positive");
        // The generated lists replace what was there, and the checks below are skipped.
        BuildRamp(size, vertices, triangles);
        return;
    }
    f.Get("vertices", vertices);
    f.Get("triangles", triangles);
    if (vertices.size() < 4 && convex) f.Fail("vertices", "a convex mesh needs at least 4 points");
    if (!convex) {
        if (triangles.empty() || triangles.size() % 3 != 0) f.Fail("triangles", "expected three indices per triangle");
        // BuildShape looks vertices up by these indices without a range check, so a bad one has to
        // be reported here.
        for (int i : triangles)
            if (i < 0 || static_cast<size_t>(i) >= vertices.size())
                f.Fail("triangles", "index " + std::to_string(i) + " is outside the vertex list");
    }
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.kind = convex ? ShapeDesc::Kind::Convex : ShapeDesc::Kind::TriangleMesh;
    d.vertices = vertices;
    d.triangles = triangles;
    return d;
}

} // namespace Engine
