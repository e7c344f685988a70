/*
 * Gathers renderers from the named children or the whole subtree, then writes the colour into
 * property block 0 of each one.
 */
#include "engine/render/Tint.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

REGISTER_COMPONENT(Tint)

const Engine::FieldTable& Tint::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("color", &Tint::color),
        Engine::Field("targets", &Tint::targets),
    };
    return table;
}

void Tint::Apply() {
    std::vector<MeshRenderer*> renderers;
    if (targets.empty()) {
        renderers = gameObject()->GetComponentsInChildren<MeshRenderer>(true);
    } else {
        for (const std::string& name : targets) {
            // A name that matches nothing is skipped without an error.
            Transform* t = transform()->FindDeep(name);
            if (!t) continue;
            for (MeshRenderer* mr : t->gameObject()->GetComponents<MeshRenderer>()) renderers.push_back(mr);
        }
    }
    for (MeshRenderer* mr : renderers) {
        // Works on a copy of the existing block so that its other properties survive. Assigning
        // color directly shows nothing until Apply runs again.
        PropertyBlock pb = mr->GetPropertyBlock(0) ? *mr->GetPropertyBlock(0) : PropertyBlock{};
        pb.colors["_Color"] = color;
        mr->SetPropertyBlock(pb, 0);
    }
}

} // namespace Engine
