/*
 * Ages a mark while it is enabled and appends it as one quad just above the object's position,
 * with its alpha scaled by what is left of fadeTime.
 */
#include "engine/render/DecalProjector.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/Image.h"

namespace Engine {

REGISTER_COMPONENT(DecalProjector)

const Engine::FieldTable& DecalProjector::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("size", &DecalProjector::size),
        Engine::Field("color", &DecalProjector::color),
        Engine::Field("texture", &DecalProjector::texture),
        Engine::Field("fadeTime", &DecalProjector::fadeTime),
    };
    return table;
}

void DecalProjector::Deserialize(const Fields& f) {
    // An empty texture is valid and selects the soft spot in AppendTo.
    if (!texture.empty() && !Image::Exists(texture)) f.Fail("texture", "unknown texture '" + texture + "'");
}

// OnEnable sets the age back to 0, so a mark switched on again starts at full strength.
void DecalProjector::Update() { m_age += Time::deltaTime; }

float DecalProjector::Opacity() const {
    // This test also guards the division below. With fadeTime 4, an age of 1 gives 0.75.
    if (fadeTime <= 0.0f) return 1.0f;
    return std::clamp(1.0f - m_age / fadeTime, 0.0f, 1.0f);
}

void DecalProjector::AppendTo(DynamicGeometry& out) const {
    float op = Opacity();
    if (op <= 0.0f) return;
    const Transform* t = transform();
    glm::vec3 c = t->position();
    // The axes keep the object's full rotation, so unlike a blob shadow the mark tilts with its
    // object.
    glm::vec3 r = t->right() * (size.x * 0.5f), f = t->forward() * (size.y * 0.5f);
    // Onto the ground plane under the projector (arenas are flat where marks land); lifted
    // a little so it never fights the floor in depth.
    glm::vec3 up = t->up();
    glm::vec3 base = c + up * 0.03f;
    glm::vec4 col = color;
    col.a *= op;
    out.Begin(texture, false, true);
    out.Quad(base - r - f, base + r - f, base + r + f, base - r + f, col,
             texture.empty() ? DynamicMode::SoftDisc : DynamicMode::Textured);
}

} // namespace Engine
