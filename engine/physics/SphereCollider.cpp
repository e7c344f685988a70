/*
 * Declares a sphere's radius as a loadable field, checks it and passes it on unscaled as a shape
 * description.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Engine {

const Engine::FieldTable& SphereCollider::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("radius", &SphereCollider::radius),
    };
    return table;
}

void SphereCollider::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    // Written as a negated comparison so that NaN fails too; zero is accepted.
    if (!(radius >= 0.0f)) f.Fail("radius", "must not be negative");
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.radius = radius;
    return d;
}

} // namespace Engine
