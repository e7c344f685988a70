#pragma once
// Shows a car in one material (the garage's silhouette of a car not owned yet) and puts its
// own materials back.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/MeshRenderer.h"

class CarMaterialSwap : public Engine::ComponentT<CarMaterialSwap> {
public:
    static constexpr const char* c_TypeName = "CarMaterialSwap";

    // Every renderer below the object draws every slot with material (its own are kept).
    void SwapMaterial(const Engine::MaterialDesc& material);
    // Puts the kept materials back; nothing before a swap.
    void RestoreMaterials();
    bool IsSwapped() const { return !m_originalConfig.empty(); }

private:
    struct RendererMaterials {
        Engine::Handle<Engine::MeshRenderer> renderer;
        std::vector<Engine::MaterialDesc> materials;
        std::vector<std::pair<int, Engine::PropertyBlock>> blocks; // the paint lives in blocks
    };
    std::vector<RendererMaterials> m_originalConfig;
};
