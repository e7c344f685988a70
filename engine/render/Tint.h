#pragma once
// Paints MeshRenderers below this object with a "_Color" property block, so one car or prop
// template serves in many colours.
//   { "type": "Tint", "color": "#ff3030", "targets": ["Body", "Roof"] }
// targets names child objects (searched at any depth); empty paints every renderer below.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

class Tint : public ComponentT<Tint> {
public:
    static constexpr const char* c_TypeName = "Tint";
    static const Engine::FieldTable& FieldList();
    void Start() override { Apply(); }
    void Apply();
    void SetColor(const glm::vec4& c) {
        color = c;
        Apply();
    }

    glm::vec4 color{1.0f};
    std::vector<std::string> targets;
};

} // namespace Engine
