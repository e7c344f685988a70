#pragma once
// Puts a scene's look (sky, fog, ambient) into RenderSettings when it is enabled. In a
// template: { "type": "RenderEnvironment", "skyTop": "#3a86ee", "skyHorizon": "#b8dcfa",
//   "skyBottom": "#6b94cc", "fogStart": 60, "fogEnd": 260, "fog": true,
//   "ambientSky": "#7585a3", "ambientGround": "#4d4542", "shadowStrength": 0.72,
//   "shadowDistance": 500, "fillLight": "#42454f", "rimLight": "#292b33", "sunTint": "#ffffff" }
// shadowDistance is optional: the game sets it per state; a demo scene may fix it.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/RenderSettings.h"

namespace Engine {

class RenderEnvironment : public ComponentT<RenderEnvironment> {
public:
    static constexpr const char* c_TypeName = "RenderEnvironment";
    void Deserialize(const Fields& f) override;
    void OnEnable() override { Apply(); }
    void Apply() const;

    SkyLook sky;
    float fogStart = 60.0f;
    float fogEnd = 260.0f;
    bool fog = true;
    glm::vec3 ambientSky{0.46f, 0.52f, 0.64f};
    glm::vec3 ambientGround{0.30f, 0.27f, 0.26f};
    float shadowStrength = 0.72f;
    glm::vec3 fillLight{0.26f, 0.27f, 0.32f};
    glm::vec3 rimLight{0.16f, 0.17f, 0.2f};
    glm::vec3 sunTint{1.0f};      // multiplies the sun's colour (a sunset, a furnace hall)
    float shadowDistance = -1.0f; // < 0: leave it to the game
};

} // namespace Engine
