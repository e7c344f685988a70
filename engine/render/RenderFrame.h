#pragma once
// One frame's drawing, built on the CPU from the World: camera and light matrices, mesh
// instances grouped into batches (one instanced draw each) and the per-frame dynamic
// geometry. The GL renderer uploads and draws it; the null renderer only builds it.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/DynamicGeometry.h"

namespace Engine {

class World;
class Camera;
class MeshRenderer;
struct MeshData;

struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 emission;
    glm::vec4 params;         // x receive shadows, y use decal, zw main texture offset
    glm::vec4 uv{1, 1, 0, 0}; // xy main texture repeats per face
};

// What makes renderers share one instanced draw: the mesh, its textures and whether it
// blends. One is made per combination met and kept for the program's life (a few hundred at
// most), so a frame groups its renderers by a small number instead of by a string.
struct BatchKind {
    uint32_t id = 0; // 0, 1, 2, ... in the order the kinds were first met
    const MeshData* mesh = nullptr;
    std::string meshKey; // MeshBuilder::Key of the mesh
    std::string texture; // main texture ("" white)
    std::string decal;   // decal texture ("" none)
    bool transparent = false;

    // The kind of that combination, made on its first use.
    static const BatchKind& Of(const MeshData& mesh, const std::string& meshKey, const std::string& texture,
                               const std::string& decal, bool transparent);
    // Kinds made so far (ids are below this).
    static size_t Count();
};

struct RenderBatch {
    const BatchKind* kind = nullptr;
    const MeshData* mesh = nullptr; // kind->mesh
    bool transparent = false;       // kind->transparent
    // Instances [first, first + count) in InstanceData order: shadow-only casters, visible
    // casters, visible non-casters. The camera draws [first + shadowOnly, end), the shadow
    // pass [first, first + shadowOnly + visibleCasters).
    size_t first = 0;
    size_t shadowOnly = 0;
    size_t visibleCasters = 0;
    size_t visibleOthers = 0;
    float sortDistance = 0.0f; // transparent batches draw far to near
    // Opaque batches draw near to far (fewer pixels shaded twice): the distance to the far
    // side of their nearest visible instance, so a floor under everything comes last.
    float frontDistance = 1e30f;
    size_t CameraFirst() const { return first + shadowOnly; }
    size_t CameraCount() const { return visibleCasters + visibleOthers; }
    size_t ShadowCount() const { return shadowOnly + visibleCasters; }
};

struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int batches = 0;
    int instances = 0;       // mesh instances the camera draws
    int culled = 0;          // renderers outside the view (and not casting into it)
    long long triangles = 0; // drawn by the camera pass
    int dynamicVertices = 0;
};

class RenderFrame {
public:
    // Builds from every active MeshRenderer and effect component of world seen by camera
    // (aspect = width / height). drawnPixels: the longer side of the area drawn, in pixels
    // (0: unknown), which bounds the shadow map's size (ShadowTexels).
    void Build(World& world, const Camera& camera, float aspect, int drawnPixels = 0);
    // The shadow map's edge for a quality level's size and a drawn area: no more than
    // c_ShadowTexelsPerPixel texels per pixel of the drawn area's longer side (in steps of
    // 256; a finer map only costs drawing time), at least 512 and at most the level's.
    static int ShadowTexels(int levelTexels, int drawnPixels);
    static constexpr float c_ShadowTexelsPerPixel = 1.25f;
    // Resolves a renderer's drawing values (its mesh, batch kind, colours) now rather than in
    // the first frame that draws it; a frame redoes it for renderers changed since.
    static void Prepare(const MeshRenderer& renderer);

    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 lightDirection{0, -1, 0}; // travel direction
    glm::vec3 lightColor{1.0f};
    bool shadows = false;
    glm::mat4 lightViewProjection{1.0f};
    float shadowTexelWorld = 0.0f; // metres per shadow texel
    int shadowResolution = 0;      // the shadow map's edge in texels this frame

    std::vector<InstanceData> instances;
    std::vector<RenderBatch> batches; // opaque first, then transparent (sorted)
    DynamicGeometry dynamic;
    RenderStats stats;

private:
    struct Bounds {
        glm::vec3 min{1e30f}, max{-1e30f};
    };
    // The stages of Build, in order.
    void SetUpCameraAndLight(World& world, const Camera& camera, float aspect);
    Bounds GatherRenderers(World& world);
    void FitShadowVolume(const Camera& camera, float aspect, const Bounds& visible, int res);
    void GroupIntoBatches();
    void AppendDynamicGeometry(World& world);
    void CountDrawCalls();

    struct Item {
        const BatchKind* kind;
        InstanceData data;
        glm::vec3 centre;
        float radius;
        size_t batch; // index into batches while grouping; SIZE_MAX when not drawn
        bool transparent, casts, visible, inShadow;
    };
    // Kept from frame to frame so that a frame allocates nothing once they have grown.
    std::vector<Item> m_items;
    std::vector<size_t> m_batchOfKind; // by BatchKind::id: the batch this frame, SIZE_MAX none
    std::vector<size_t> m_cursors;     // per batch: shadow-only, caster and other write positions
};

} // namespace Engine
