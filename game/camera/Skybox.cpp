/*
 * Accumulates a yaw angle and writes the full Euler triple to the transform, first in Start, then
 * every Update.
 */
#include "game/camera/Skybox.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

REGISTER_COMPONENT(Skybox)

void Skybox::Deserialize(const Engine::Fields& f) {
    f.Get("m_turnSpeeed", m_turnSpeeed);
    f.Get("m_startRotation", m_startRotation);
    f.Get("m_rotation", m_rotation);
}

void Skybox::Start() {
    // Replaces any y read from m_rotation; x and z stay as loaded.
    m_rotation.y = m_startRotation;
    transform()->SetEulerAngles(m_rotation);
}

void Skybox::Update() {
    m_rotation.y += m_turnSpeeed * Engine::Time::deltaTime;
    transform()->SetEulerAngles(m_rotation);
}
