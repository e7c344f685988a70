#pragma once
// Spins a decoration by a fixed number of degrees every frame (per frame, not per second).
//   { "type": "Rotationator", "rotationSpeed": [0, 5, 0] }
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class Rotationator : public Engine::ComponentT<Rotationator> {
public:
    static constexpr const char* c_TypeName = "Rotationator";
    static const Engine::FieldTable& FieldList();
    void Update() override;

    glm::vec3 m_rotationSpeed{0.0f, 5.0f, 0.0f};
};
