#pragma once
// Turns the sky object about the vertical axis.
//   { "type": "Skybox", "turnSpeeed": 100, "startRotation": 180, "rotation": [0,0,0] }
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class Skybox : public Engine::ComponentT<Skybox> {
public:
    static constexpr const char* c_TypeName = "Skybox";
    static const Engine::FieldTable& FieldList();
    void Start() override;
    void Update() override;

    float m_turnSpeeed = 100.0f;    // degrees per second of game time
    float m_startRotation = 180.0f; // degrees
    glm::vec3 m_rotation{0.0f};     // Euler degrees; y is the turning angle
};
