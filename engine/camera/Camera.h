#pragma once
// The rendering camera: looks along its object's forward (+Z) with Y up, in the engine's
// left-handed frame. The main camera is the active one tagged "MainCamera" (else the first
// active camera).
//   { "type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000 }
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

class Camera : public ComponentT<Camera> {
public:
    static constexpr const char* c_TypeName = "Camera";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void Awake() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f; // metres
    float farClipPlane = 1000.0f;
    int depth = 0; // among several main candidates the highest wins

    // World to view (left-handed: +Z into the screen).
    glm::mat4 ViewMatrix() const;
    // View to GL clip space for a width/height aspect.
    glm::mat4 ProjectionMatrix(float aspect) const;
    glm::mat4 ViewProjection(float aspect) const { return ProjectionMatrix(aspect) * ViewMatrix(); }

    // World point to viewport coordinates: x, y in 0..1 from the bottom left, z the distance
    // in front of the camera (negative: behind).
    glm::vec3 WorldToViewportPoint(const glm::vec3& world, float aspect) const;
    // Ray from the camera through a viewport point (0..1 from the bottom left).
    void ViewportPointToRay(const glm::vec2& viewport, float aspect, glm::vec3& origin, glm::vec3& direction) const;

    static Camera* Main();
};

} // namespace Engine
