/*
 * Loads a sphere's radius and hands it, unscaled, to the shape description.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Template.h"

namespace Engine {

void SphereCollider::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    f.Get("radius", radius);
    // The negated test also catches NaN; zero passes.
    if (!(radius >= 0.0f)) f.Fail("radius", "must not be negative");
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.radius = radius;
    return d;
}

} // namespace Engine
