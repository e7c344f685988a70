#pragma once
// A soft dark disc on the ground under an object: the cheap shadow, drawn only while
// RenderSettings::BlobShadows() is on (the shadow map is off then).
//   { "type": "BlobShadow", "size": [2.2, 4.4], "groundHeight": 0, "opacity": 0.5 }
// The disc sits at groundHeight (world Y) under the object, fading as the object rises.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DynamicGeometry;

class BlobShadow : public ComponentT<BlobShadow>, public Drawn<BlobShadow> {
public:
    static constexpr const char* c_TypeName = "BlobShadow";
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

    glm::vec2 size{2.0f, 2.0f}; // metres across the object's X and Z
    float groundHeight = 0.0f;
    float opacity = 0.5f;
    float fadeHeight = 6.0f; // metres above the ground where it has faded out

    void AppendTo(DynamicGeometry& out) const;
};

} // namespace Engine
