/*
 * Lists the box's size as a named field, checks it on deserializing and passes it on as a
 * ShapeDesc.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Engine {

const Engine::FieldTable& BoxCollider::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("size", &BoxCollider::size),
    };
    return table;
}

void BoxCollider::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    // One negative axis is enough to fail; zero passes.
    if (size.x < 0 || size.y < 0 || size.z < 0) f.Fail("size", "must not be negative");
}

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.size = size;
    return d;
}

} // namespace Engine
