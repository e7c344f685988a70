/*
 * Draws a soft dark quad flat at groundHeight beneath the object, reading the transform on each
 * AppendTo and lowering the alpha as the object climbs.
 */
#include "engine/render/BlobShadow.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/DynamicGeometry.h"

namespace Engine {

REGISTER_COMPONENT(BlobShadow)

const Engine::FieldTable& BlobShadow::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("size", &BlobShadow::size),
        Engine::Field("groundHeight", &BlobShadow::groundHeight),
        Engine::Field("opacity", &BlobShadow::opacity),
        Engine::Field("fadeHeight", &BlobShadow::fadeHeight),
    };
    return table;
}

void BlobShadow::Deserialize(const Fields& f) {
    // AppendTo divides by fadeHeight, so zero and negative values are refused here.
    if (fadeHeight <= 0.0f) f.Fail("fadeHeight", "must be above 0");
}

void BlobShadow::AppendTo(DynamicGeometry& out) const {
    const Transform* t = transform();
    glm::vec3 p = t->position();
    float height = p.y - groundHeight;
    if (height < -0.5f) return; // fell below the floor
    // With fadeHeight 6, an object 1.5 above the ground gets fade 0.75, so opacity 0.5 becomes
    // alpha 0.375. Heights from -0.5 to 0 clamp to full strength.
    float fade = std::clamp(1.0f - height / fadeHeight, 0.0f, 1.0f);
    if (fade <= 0.0f) return;
    // Only the yaw turns the disc: a car on its side still casts an oval under it.
    glm::vec3 fwd = t->forward();
    fwd.y = 0;
    // An object pointing straight up or down flattens to almost nothing, which normalize would
    // turn into NaN.
    if (glm::length(fwd) < 1e-4f) fwd = glm::vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    glm::vec3 right(fwd.z, 0, -fwd.x);
    glm::vec3 c(p.x, groundHeight + 0.02f, p.z);
    glm::vec3 r = right * (size.x * 0.5f), f = fwd * (size.y * 0.5f);
    out.Begin("", false, true);
    out.Quad(c - r - f, c + r - f, c + r + f, c - r + f, glm::vec4(0, 0, 0, opacity * fade), DynamicMode::SoftDisc);
}

} // namespace Engine
