/*
 * Adds a configured rotation to its object's transform once per Update, with no scaling by
 * deltaTime.
 */
#include "game/camera/Rotationator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(Rotationator)

void Rotationator::Deserialize(const Engine::Fields& f) { f.Get("m_rotationSpeed", m_rotationSpeed); }

void Rotationator::Update() { transform()->Rotate(m_rotationSpeed); }
