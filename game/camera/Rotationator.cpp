/*
 * Registers a component whose Update turns its own transform by m_rotationSpeed, a value that the
 * field table exposes to template data.
 */
#include "game/camera/Rotationator.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(Rotationator)

const Engine::FieldTable& Rotationator::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("rotationSpeed", &Rotationator::m_rotationSpeed),
    };
    return table;
}

void Rotationator::Update() { transform()->Rotate(m_rotationSpeed); }
