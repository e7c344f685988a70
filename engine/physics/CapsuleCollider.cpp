/*
 * Lists the capsule's fields by name, range-checks them on deserializing and copies them into a
 * ShapeDesc.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Engine {

const Engine::FieldTable& CapsuleCollider::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("radius", &CapsuleCollider::radius),
        Engine::Field("height", &CapsuleCollider::height),
        Engine::Field("direction", &CapsuleCollider::direction),
    };
    return table;
}

void CapsuleCollider::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    // NaN compares false with everything here, so the negated >= rejects it too; radius < 0 would
    // let it through. The height check works alike.
    if (!(radius >= 0.0f)) f.Fail("radius", "must not be negative");
    if (!(height >= 0.0f)) f.Fail("height", "must not be negative");
    if (direction < 0 || direction > 2) f.Fail("direction", "must be 0 (x), 1 (y) or 2 (z)");
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

} // namespace Engine
