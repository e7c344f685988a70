#pragma once
// Geometry rebuilt every frame on the CPU (particles, trails, lines, skid marks, decals,
// blob shadows): one vertex stream drawn in a few blended batches. World space.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

enum class DynamicMode : int {
    Flat = 0,     // vertex colour only
    SoftDisc = 1, // a round spot fading to its rim (uv 0..1 over the quad)
    Textured = 2, // texture times vertex colour
};

struct DynamicVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
    float mode;
};

struct DynamicBatch {
    std::string texture; // "" for none
    bool additive = false;
    bool ground = false; // lies on a surface: drawn first, pulled towards the camera in depth
    size_t first = 0;    // vertex index
    size_t count = 0;
};

class DynamicGeometry {
public:
    // Camera facts for billboards.
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraRight{1, 0, 0};
    glm::vec3 cameraUp{0, 1, 0};

    void Clear();
    // Following triangles go into a batch of this kind (merged with the last one when equal).
    void Begin(const std::string& texture, bool additive, bool ground);
    void Triangle(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c);
    // Quad a-b-c-d around its rim; uvs (0,0) (1,0) (1,1) (0,1).
    void Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec4& color,
              DynamicMode mode);
    // A camera-facing square of side size, turned by angle degrees.
    void Billboard(const glm::vec3& centre, float size, float angle, const glm::vec4& color, DynamicMode mode);
    // A strip through points; widths and colours per point; faces the camera unless normals
    // are given (then it lies flat in the plane across each normal).
    void Ribbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
                const std::vector<glm::vec4>& colors, DynamicMode mode,
                const std::vector<glm::vec3>* normals = nullptr);

    const std::vector<DynamicVertex>& vertices() const { return m_vertices; }
    const std::vector<DynamicBatch>& batches() const { return m_batches; }

    // Lists for the inputs of a ribbon that a caller works out every frame (trails, lines),
    // kept here so that a frame allocates nothing once they have grown. The caller clears them.
    struct RibbonInput {
        std::vector<glm::vec3> points;
        std::vector<float> widths;
        std::vector<glm::vec4> colors;
    };
    RibbonInput& ribbonInput() { return m_ribbonInput; }

private:
    std::vector<DynamicVertex> m_vertices;
    std::vector<DynamicBatch> m_batches;
    RibbonInput m_ribbonInput;
    std::vector<glm::vec3> m_left, m_right; // Ribbon's own working lists
    std::vector<float> m_along;
};

} // namespace Engine
