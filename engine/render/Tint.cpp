/*
 * Writes one colour into property block 0 of the chosen MeshRenderers, at Start and again on
 * SetColor. Assigning color or targets directly shows nothing until Apply runs.
 */
#include "engine/render/Tint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

REGISTER_COMPONENT(Tint)

void Tint::Deserialize(const Fields& f) {
    f.Get("color", color);
    f.Get("targets", targets);
}

void Tint::Apply() {
    std::vector<MeshRenderer*> renderers;
    if (targets.empty()) {
        renderers = gameObject()->GetComponentsInChildren<MeshRenderer>(true);
    } else {
        for (const std::string& name : targets) {
            Transform* t = transform()->FindDeep(name);
            // A name that is not found is skipped and the rest are still painted.
            if (!t) continue;
            for (MeshRenderer* mr : t->gameObject()->GetComponents<MeshRenderer>()) renderers.push_back(mr);
        }
    }
    for (MeshRenderer* mr : renderers) {
        // Starts from a copy of the existing block so its other properties survive.
        PropertyBlock pb = mr->GetPropertyBlock(0) ? *mr->GetPropertyBlock(0) : PropertyBlock{};
        pb.colors["_Color"] = color;
        mr->SetPropertyBlock(pb, 0);
    }
}

} // namespace Engine
