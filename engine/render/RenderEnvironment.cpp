/*
 * Fills the component from its template fields and then copies the result into the static
 * RenderSettings. Deserialize changes only this object; the global look changes when Apply runs,
 * so the last environment applied wins.
 */
#include "engine/render/RenderEnvironment.h"

#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(RenderEnvironment)

namespace {
// An absent field leaves out as it was, so the member's default stands. The value passes through a
// vec4 and its alpha is dropped.
void GetColor(const Fields& f, const char* name, glm::vec3& out) {
    if (!f.Has(name)) return;
    glm::vec4 c(out, 1.0f);
    f.Get(name, c);
    out = glm::vec3(c);
}
} // namespace

void RenderEnvironment::Deserialize(const Fields& f) {
    GetColor(f, "skyTop", sky.top);
    GetColor(f, "skyHorizon", sky.horizon);
    GetColor(f, "skyBottom", sky.bottom);
    GetColor(f, "sunGlow", sky.sunGlow);
    f.Get("fogStart", fogStart);
    f.Get("fogEnd", fogEnd);
    f.Get("fog", fog);
    GetColor(f, "ambientSky", ambientSky);
    GetColor(f, "ambientGround", ambientGround);
    f.Get("shadowStrength", shadowStrength);
    GetColor(f, "fillLight", fillLight);
    GetColor(f, "rimLight", rimLight);
    GetColor(f, "sunTint", sunTint);
    f.Get("shadowDistance", shadowDistance);
    // The check sees defaults too: a template giving only fogStart 300 fails against the default
    // fogEnd of 260.
    if (fogEnd <= fogStart) f.Fail("fogEnd", "must be beyond fogStart");
    if (shadowStrength < 0.0f || shadowStrength > 1.0f) f.Fail("shadowStrength", "must be between 0 and 1");
}

void RenderEnvironment::Apply() const {
    RenderSettings::sky = sky;
    RenderSettings::fogStart = fogStart;
    RenderSettings::fogEnd = fogEnd;
    RenderSettings::fog = fog;
    RenderSettings::ambientSky = ambientSky;
    RenderSettings::ambientGround = ambientGround;
    RenderSettings::shadowStrength = shadowStrength;
    RenderSettings::fillLight = fillLight;
    RenderSettings::rimLight = rimLight;
    RenderSettings::sunTint = sunTint;
    // Zero or less keeps the distance already in force.
    if (shadowDistance > 0.0f) RenderSettings::SetShadowDistance(shadowDistance);
}

} // namespace Engine
