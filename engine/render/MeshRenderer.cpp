/*
 * Reads a renderer's mesh, materials and shadow flags from a template and works out per-slot
 * overrides. Only keys that are present replace values, so the rest keep what they had.
 * Deserialize and the property block setter raise the version, which tells holders of resolved
 * values to rebuild; code that edits the public fields directly must call MarkChanged.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Template.h"
#include "engine/render/Image.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"

namespace Engine {

REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::Deserialize(const Fields& f) {
    if (f.Has("mesh")) {
        Fields m = f.Child("mesh");
        m.GetEnum("shape", mesh.shape,
                  {{"box", std::string("box")},
                   {"bevel_box", std::string("bevel_box")},
                   {"cylinder", std::string("cylinder")},
                   {"sphere", std::string("sphere")},
                   {"hex_prism", std::string("hex_prism")},
                   {"ramp", std::string("ramp")},
                   {"torus", std::string("torus")},
                   {"plane", std::string("plane")},
                   {"cone", std::string("cone")}});
        // Two numbers mean x and z, as for a plane: [4, 6] becomes (4, 0, 6).
        if (m.Has("size") && m.Raw("size").IsArray() && m.Raw("size").size() == 2) {
            glm::vec2 s;
            m.Get("size", s);
            mesh.size = glm::vec3(s.x, 0.0f, s.y);
        } else {
            m.Get("size", mesh.size);
        }
        m.Get("radius", mesh.radius);
        m.Get("height", mesh.height);
        m.Get("tube", mesh.tube);
        m.Get("bevel", mesh.bevel);
        m.Get("segments", mesh.segments);
        m.Get("offset", mesh.offset);
        if (mesh.segments < 3 || mesh.segments > 256) m.Fail("segments", "must be between 3 and 256");
        m.CheckAllRead();
    }
    if (f.Has("materials")) {
        // The list replaces the old slots as a whole instead of merging into them.
        materials.clear();
        for (const Fields& mf : f.Array("materials")) {
            MaterialDesc d;
            mf.Get("color", d.color);
            mf.Get("emission", d.emission);
            mf.Get("texture", d.texture);
            mf.Get("tiling", d.tiling);
            // Written as a negated test so that NaN, which fails every comparison, is rejected
            // too.
            if (!(d.tiling.x > 0.0f && d.tiling.y > 0.0f && d.tiling.x <= 1000.0f && d.tiling.y <= 1000.0f))
                mf.Fail("tiling", "must be between 0 and 1000 on both axes");
            if (!d.texture.empty() && !Image::Exists(d.texture))
                mf.Fail("texture", "unknown texture '" + d.texture + "' (content/textures/<name>.png or builtin/...)");
            mf.CheckAllRead();
            materials.push_back(d);
        }
        // Slot 0 must exist, as the colour below is written into it.
        if (materials.empty()) materials.push_back({});
    }
    // Read after the materials so it wins over the colour given for slot 0.
    if (f.Has("color")) f.Get("color", materials[0].color);
    f.Get("castShadows", castShadows);
    f.Get("receiveShadows", receiveShadows);
    ++m_version;
}

void MeshRenderer::Awake() {
    if (Renderer* r = Renderer::Current(); r && !r->IsNull()) RenderFrame::Prepare(*this);
}

void MeshRenderer::SetPropertyBlock(const PropertyBlock& block, int slot) {
    // A negative slot covers the materials present now; slots added later get no block. The new
    // block replaces the old one whole.
    if (slot < 0) {
        for (size_t i = 0; i < materials.size(); ++i) m_blocks[static_cast<int>(i)] = block;
    } else {
        m_blocks[slot] = block;
    }
    ++m_version;
}

const PropertyBlock* MeshRenderer::GetPropertyBlock(int slot) const {
    // The pointer refers to the stored block, so it must not be kept across ClearPropertyBlocks.
    auto it = m_blocks.find(slot);
    return it == m_blocks.end() ? nullptr : &it->second;
}

glm::vec4 MeshRenderer::EffectiveColor(int slot) const {
    // A block without "_Color" falls through to the material, and a slot outside the list gives
    // white.
    if (const PropertyBlock* b = GetPropertyBlock(slot)) {
        auto it = b->colors.find("_Color");
        if (it != b->colors.end()) return it->second;
    }
    if (slot >= 0 && static_cast<size_t>(slot) < materials.size()) return materials[static_cast<size_t>(slot)].color;
    return glm::vec4(1.0f);
}

} // namespace Engine
