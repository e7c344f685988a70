#pragma once
// Draws a mesh with material slots. Meshes are built in code from parameters (no model
// files); in a template:
//   { "type": "MeshRenderer",
//     "mesh": { "shape": "box", "size": [2, 1, 4] },          // or "bevel_box" (+ "bevel"),
//                       // "cylinder" ("radius", "height", "segments"), "sphere" ("radius",
//                       // "segments"), "hex_prism" ("radius", "height"), "ramp" ("size"),
//                       // "torus" ("radius", "tube", "segments"), "plane" ("size": [x, z]),
//                       // "cone" ("radius", "height", "segments")
//     "color": "#ff4020",                                     // slot 0 base colour
//     "materials": [ { "color": "#ff4020", "emission": "#000000", "texture": "name",
//                      "tiling": [4, 1] } ],                   // texture repeats per face
//     "castShadows": true, "receiveShadows": true }
// Per-renderer property blocks ("_Color", "_UseDecal", the decal texture, a texture offset)
// paint one car without touching the others that share its materials.
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

struct MeshData;
struct BatchKind;

struct MeshDesc {
    std::string shape = "box";
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float height = 1.0f;
    float tube = 0.1f;
    float bevel = 0.1f;
    int segments = 16;
    glm::vec3 offset{0.0f}; // mesh-space offset of the shape's centre
    bool operator==(const MeshDesc&) const = default;
};

struct MaterialDesc {
    glm::vec4 color{1.0f};
    glm::vec4 emission{0.0f, 0.0f, 0.0f, 1.0f};
    std::string texture;
    glm::vec2 tiling{1.0f}; // repeats of the texture across each face
};

// Values that override a renderer's materials for this renderer only.
struct PropertyBlock {
    std::map<std::string, glm::vec4> colors;     // "_Color"
    std::map<std::string, float> floats;         // "_UseDecal"
    std::map<std::string, std::string> textures; // "_DecalTex"
    std::map<std::string, glm::vec2> offsets;    // "_MainTex" texture offset
    bool empty() const { return colors.empty() && floats.empty() && textures.empty() && offsets.empty(); }
};

class MeshRenderer : public ComponentT<MeshRenderer>, public Drawn<MeshRenderer> {
public:
    static constexpr const char* c_TypeName = "MeshRenderer";
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }

    void Deserialize(const Fields& f) override;
    // With a renderer that draws, the drawing values are resolved here, while the level
    // loads, instead of in the first frame of the match (hundreds of renderers at once).
    void Awake() override;

    MeshDesc mesh;
    std::vector<MaterialDesc> materials{MaterialDesc{}};
    bool castShadows = true;
    bool receiveShadows = true;

    // Property blocks per material slot (-1: all slots).
    void SetPropertyBlock(const PropertyBlock& block, int slot = -1);
    const PropertyBlock* GetPropertyBlock(int slot) const;
    void ClearPropertyBlocks() {
        m_blocks.clear();
        ++m_version;
    }
    // The colour a slot draws with (block "_Color" over the material's).
    glm::vec4 EffectiveColor(int slot) const;
    // Bumped whenever mesh, materials or blocks change, so the renderer can rebuild caches.
    unsigned version() const { return m_version; }
    void MarkChanged() { ++m_version; }

    // Resolved drawing values, kept by the renderer and rebuilt when version() changes.
    // A change of colour or blocks alone (a wall fading, a pad scrolling its arrows) keeps
    // the mesh and, unless texture, decal or transparency changed, the batch kind.
    struct RenderCache {
        unsigned version = ~0u;
        MeshDesc meshDesc; // what mesh was looked up for
        const MeshData* mesh = nullptr;
        const BatchKind* kind = nullptr; // mesh, textures and transparency: one instanced draw
        glm::vec4 color{1.0f}, emission{0.0f}, params{0.0f}, uv{1, 1, 0, 0};
        glm::vec3 boundsCentre{0.0f};
        float boundsRadius = 0.0f;
    };
    mutable RenderCache renderCache;

private:
    std::map<int, PropertyBlock> m_blocks;
    unsigned m_version = 0;
};

} // namespace Engine
