#pragma once
// The sun: light travels along the object's forward direction (world space). One is used
// (the first active); without one the renderer uses a default sun from the upper left.
//   { "type": "DirectionalLight", "color": "#fff4e0", "intensity": 0.9, "shadows": true }
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DirectionalLight : public ComponentT<DirectionalLight>, public Drawn<DirectionalLight> {
public:
    static constexpr const char* c_TypeName = "DirectionalLight";
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }
    void Deserialize(const Fields& f) override;

    glm::vec3 color{1.0f, 0.95f, 0.86f};
    float intensity = 0.9f;
    bool shadows = true;

    // Unit vector the light travels along.
    glm::vec3 Direction() const;
    static glm::vec3 DefaultDirection();
};

} // namespace Engine
