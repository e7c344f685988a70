/*
 * Overwrites the material slots of every mesh renderer under the object with one material, and can
 * undo it. The swap records each renderer's materials and property blocks; the restore writes them
 * back and empties the record, and an empty record is what marks the car as not swapped.
 */
#include "game/cars/CarMaterialSwap.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(CarMaterialSwap)

void CarMaterialSwap::SwapMaterial(const Engine::MaterialDesc& material) {
    // A second swap keeps the first's originals, so a restore always gets the car's own.
    bool keep = m_originalConfig.empty();
    for (Engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        if (keep) {
            RendererMaterials rm{Engine::Handle<Engine::MeshRenderer>(r), r->materials, {}};
            // The scan starts at -1, so a block held under that index is kept along with those of
            // the material slots.
            for (int slot = -1; slot < static_cast<int>(r->materials.size()); ++slot)
                if (const Engine::PropertyBlock* b = r->GetPropertyBlock(slot)) rm.blocks.emplace_back(slot, *b);
            m_originalConfig.push_back(std::move(rm));
        }
        for (auto& m : r->materials) m = material;
        r->ClearPropertyBlocks();
    }
}

void CarMaterialSwap::RestoreMaterials() {
    for (auto& rm : m_originalConfig)
        if (Engine::MeshRenderer* r = rm.renderer.Get()) {
            r->materials = rm.materials;
            // Blocks set during the swap may sit in slots the record does not list, so all are
            // cleared before the kept ones return.
            r->ClearPropertyBlocks();
            for (const auto& [slot, block] : rm.blocks) r->SetPropertyBlock(block, slot);
        }
    m_originalConfig.clear();
}
