/*
 * Keeps its own Euler angles and writes them whole to the transform, so Start and Update overrule
 * rotations set elsewhere.
 */
#include "game/camera/Skybox.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

REGISTER_COMPONENT(Skybox)

const Engine::FieldTable& Skybox::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("turnSpeeed", &Skybox::m_turnSpeeed),
        Engine::Field("startRotation", &Skybox::m_startRotation),
        Engine::Field("rotation", &Skybox::m_rotation),
    };
    return table;
}

void Skybox::Start() {
    // Replaces the y read from data; x and z stay as a fixed tilt.
    m_rotation.y = m_startRotation;
    transform()->SetEulerAngles(m_rotation);
}

void Skybox::Update() {
    m_rotation.y += m_turnSpeeed * Engine::Time::deltaTime;
    transform()->SetEulerAngles(m_rotation);
}
