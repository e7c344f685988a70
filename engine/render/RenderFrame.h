#pragma once
// One frame's drawing, built on the CPU from the World: camera and light matrices, mesh
// instances grouped into batches (one instanced draw each) and the per-frame dynamic
// geometry. The GL renderer uploads and draws it; the null renderer only builds it.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/DynamicGeometry.h"

namespace Engine {

class World;
class Camera;
struct MeshData;

struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 emission;
    glm::vec4 params;         // x receive shadows, y use decal, zw main texture offset
    glm::vec4 uv{1, 1, 0, 0}; // xy main texture repeats per face
};

struct RenderBatch {
    const MeshData* mesh = nullptr;
    std::string meshKey;
    std::string texture; // main texture ("" white)
    std::string decal;   // decal texture ("" none)
    bool transparent = false;
    // Instances [first, first + count) in InstanceData order: shadow-only casters, visible
    // casters, visible non-casters. The camera draws [first + shadowOnly, end), the shadow
    // pass [first, first + shadowOnly + visibleCasters).
    size_t first = 0;
    size_t shadowOnly = 0;
    size_t visibleCasters = 0;
    size_t visibleOthers = 0;
    float sortDistance = 0.0f; // transparent batches draw far to near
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
    // (aspect = width / height).
    void Build(World& world, const Camera& camera, float aspect);

    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 lightDirection{0, -1, 0}; // travel direction
    glm::vec3 lightColor{1.0f};
    bool shadows = false;
    glm::mat4 lightViewProjection{1.0f};
    float shadowTexelWorld = 0.0f; // metres per shadow texel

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
    void FitShadowVolume(const Camera& camera, float aspect, const Bounds& visible);
    void GroupIntoBatches();
    void AppendDynamicGeometry(World& world);
    void CountDrawCalls();

    struct Item {
        const MeshData* mesh;
        const std::string* meshKey;
        const std::string* texture;
        const std::string* decal;
        InstanceData data;
        glm::vec3 centre;
        float radius;
        bool transparent, casts, visible, inShadow;
    };
    std::vector<Item> m_items;
    std::unordered_map<std::string, size_t> m_batchIndex;
};

} // namespace Engine
