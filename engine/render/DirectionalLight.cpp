/*
 * Reads the sun's settings from a template and derives its direction from the object's transform,
 * with a fixed direction on offer for scenes that have no such light.
 */
#include "engine/render/DirectionalLight.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(DirectionalLight)

void DirectionalLight::Deserialize(const Fields& f) {
    if (f.Has("color")) {
        // The field is read as four components. The current colour seeds it, and the alpha is
        // dropped afterwards.
        glm::vec4 c(color, 1.0f);
        f.Get("color", c);
        color = glm::vec3(c);
    }
    f.Get("intensity", intensity);
    f.Get("shadows", shadows);
    if (intensity < 0.0f) f.Fail("intensity", "must not be negative");
}

glm::vec3 DirectionalLight::Direction() const { return transform()->forward(); }

glm::vec3 DirectionalLight::DefaultDirection() {
    // 50 degrees down, from behind-left: long soft shadows towards the front right.
    return glm::normalize(EulerToQuat({50.0f, 30.0f, 0.0f}) * glm::vec3(0, 0, 1));
}

} // namespace Engine
