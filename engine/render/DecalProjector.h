#pragma once
// A mark laid on the surface below the object (scorch marks, paint splats): projected
// along the object's -Y axis onto a flat ground; size in metres across X and Z.
//   { "type": "DecalProjector", "size": [3, 3], "color": "#000000c0", "texture": "",
//     "fadeTime": 0 }
// Without a texture the mark is a soft round spot. fadeTime > 0 fades it out over that many
// seconds (game time) after it appears.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DynamicGeometry;

class DecalProjector : public ComponentT<DecalProjector>, public Drawn<DecalProjector> {
public:
    static constexpr const char* c_TypeName = "DecalProjector";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void OnEnable() override {
        JoinFrames();
        m_age = 0.0f;
    }
    void OnDisable() override { LeaveFrames(); }
    void Update() override;

    glm::vec2 size{2.0f, 2.0f};
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.7f};
    std::string texture;
    float fadeTime = 0.0f;

    float Opacity() const;
    void AppendTo(DynamicGeometry& out) const;

private:
    float m_age = 0.0f;
};

} // namespace Engine
