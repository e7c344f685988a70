/*
 * Checks the meshes MeshBuilder makes by geometry instead of stored vertex lists. Vertices are
 * read as a flat triangle list, three per face, so volume, winding and normals can all be worked
 * out from positions alone. SignedVolume serves the tests that need a volume, and the rest look at
 * bounds, cache keys and edge pairing. Each test builds its own shapes.
 */
#include <gtest/gtest.h>

#include "engine/render/MeshBuilder.h"

using namespace Engine;

namespace {
// Every face must point away from the shape's inside: the signed volume of a closed,
// outward-wound mesh is positive, and each stored normal must match its face's winding.
double SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        glm::dvec3 a = m.vertices[i].position, b = m.vertices[i + 1].position, c = m.vertices[i + 2].position;
        // One sixth of the triple product is the signed volume of the tetrahedron from the origin
        // to this face. Over a closed mesh the parts outside the shape cancel, so the origin need
        // not lie inside it.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}
} // namespace

TEST(MeshBuilder, ClosedShapesAreOutwardWithMatchingNormalsAndVolume) {
    struct Case {
        const char* name;
        MeshData mesh;
        double volume; // expected, 0 to skip
        double tolerance;
    };
    const double pi = 3.14159265358979;
    // The round shapes are made of flat faces, so they need wider tolerances: a 64-sided prism
    // inscribed in the cylinder holds about 6.273 against 2 * pi = 6.283. The ramp is half of its
    // 2 x 1 x 4 box, hence 4.
    std::vector<Case> cases = {
        {"box", MeshBuilder::Box({2, 1, 4}), 8.0, 1e-4},
        {"bevel_box", MeshBuilder::BevelBox({2, 1, 4}, 0.1f), 0, 0},
        {"cylinder", MeshBuilder::Cylinder(1, 2, 64), 2 * pi, 0.05},
        {"sphere", MeshBuilder::Sphere(1, 48), 4.0 / 3.0 * pi, 0.1},
        {"hex_prism", MeshBuilder::HexPrism(1, 1), 3 * std::sqrt(3.0) / 2.0, 1e-3},
        {"ramp", MeshBuilder::Ramp({2, 1, 4}), 4.0, 1e-4},
        {"torus", MeshBuilder::Torus(2, 0.5f, 48), 2 * pi * pi * 2 * 0.25, 0.3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh.vertices.empty());
        // Must stop the test on failure, since the face loop below reads i + 1 and i + 2
        // unchecked.
        ASSERT_EQ(c.mesh.vertices.size() % 3, 0u);
        double vol = SignedVolume(c.mesh);
        EXPECT_GT(vol, 0.0);
        if (c.volume > 0) {
            EXPECT_NEAR(vol, c.volume, c.tolerance);
        }
        for (size_t i = 0; i < c.mesh.vertices.size(); i += 3) {
            auto& a = c.mesh.vertices[i];
            glm::vec3 n = glm::normalize(
                glm::cross(c.mesh.vertices[i + 1].position - a.position, c.mesh.vertices[i + 2].position - a.position));
            // A cosine of 0.99 allows about 8 degrees. A face without area gives a NaN normal,
            // which also fails the comparison.
            EXPECT_GT(glm::dot(n, a.normal), 0.99f) << "face " << i / 3;
        }
    }
}

TEST(MeshBuilder, BevelBoxKeepsOuterSizeAndShrinksVolume) {
    MeshData m = MeshBuilder::BevelBox({2, 1, 4}, 0.2f);
    EXPECT_NEAR(m.boundsMin.x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.boundsMax.y, 0.5f, 1e-5f);
    EXPECT_NEAR(m.boundsMax.z, 2.0f, 1e-5f);
    double v = SignedVolume(m);
    EXPECT_LT(v, 8.0);
    // The full box holds 2 * 1 * 4 = 8, so the bevel must cut something away but less than 1.
    EXPECT_GT(v, 7.0);
}

TEST(MeshBuilder, RampRisesTowardsForwardAndPlaneFacesUp) {
    MeshData r = MeshBuilder::Ramp({2, 1, 4});
    // The slope's normal leans backwards (-Z) and up: a car going +Z climbs.
    bool found = false;
    for (auto& v : r.vertices)
        if (v.normal.y > 0.5f) {
            // Rising 1 over a length of 4 gives a normal of about (0, 0.97, -0.24), so it passes
            // both limits.
            EXPECT_LT(v.normal.z, -0.1f);
            found = true;
        }
    EXPECT_TRUE(found);
    MeshData p = MeshBuilder::Plane({3, 5});
    ASSERT_EQ(p.vertices.size(), 6u);
    for (auto& v : p.vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.boundsMax.z, 2.5f, 1e-6f);
}

TEST(MeshBuilder, KeysShareEqualShapesAndSeparateDifferentOnes) {
    MeshDesc a;
    a.shape = "box";
    a.size = {1, 2, 3};
    MeshDesc b = a;
    b.radius = 7; // unused by a box
    EXPECT_EQ(MeshBuilder::Key(a), MeshBuilder::Key(b));
    b.size.x = 1.5f;
    EXPECT_NE(MeshBuilder::Key(a), MeshBuilder::Key(b));
    // Compares addresses: equal descriptions must yield the same stored mesh, not an equal copy.
    EXPECT_EQ(&MeshBuilder::Get(a), &MeshBuilder::Get(a));
    MeshDesc off = a;
    off.offset = {0, 1, 0};
    // The box is 2 high and centred, so its bottom at -1 is lifted to 0 by the offset.
    EXPECT_NEAR(MeshBuilder::Get(off).boundsMin.y, 0.0f, 1e-6f);
}

TEST(MeshBuilder, ClosedMeansEveryEdgeIsMetOnceEachWay) {
    MeshData noTop = MeshBuilder::Box({1, 1, 1});
    noTop.vertices.resize(noTop.vertices.size() - 6); // one side's two faces gone: a hole
    MeshData flipped = MeshBuilder::Box({1, 1, 1});
    // Swapping two corners reverses the face's three edges, so they run the same way as their
    // neighbours' instead of opposite.
    std::swap(flipped.vertices[1], flipped.vertices[2]); // one face turned the other way
    MeshData twice = MeshBuilder::Box({1, 1, 1});
    twice.vertices.insert(twice.vertices.end(), twice.vertices.begin(), twice.vertices.begin() + 3);
    MeshData twoBoxes = MeshBuilder::Box({1, 1, 1}); // overlapping closed parts stay closed
    for (MeshVertex v : MeshBuilder::Box({2, 0.5f, 0.5f}).vertices) twoBoxes.vertices.push_back(v);
    struct Case {
        const char* name;
        MeshData mesh;
        bool closed;
    };
    std::vector<Case> cases = {
        {"box", MeshBuilder::Box({2, 1, 4}), true},
        {"bevel_box", MeshBuilder::BevelBox({2, 1, 4}, 0.1f), true},
        {"cylinder", MeshBuilder::Cylinder(1, 2, 16), true},
        {"sphere", MeshBuilder::Sphere(1, 12), true},
        {"cone", MeshBuilder::Cone(1, 2, 12), true},
        {"ramp", MeshBuilder::Ramp({2, 1, 4}), true},
        {"two_boxes", twoBoxes, true},
        {"plane", MeshBuilder::Plane({2, 2}), false},
        {"box_without_a_side", noTop, false},
        {"box_with_a_flipped_face", flipped, false},
        {"box_with_a_face_twice", twice, false},
        {"empty", MeshData{}, false},
    };
    // The empty mesh counts as open, so having no unmatched edge is not enough.
    for (const Case& c : cases) EXPECT_EQ(MeshBuilder::IsClosed(c.mesh), c.closed) << c.name;
}
