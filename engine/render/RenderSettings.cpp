/*
 * Storage and accessors for the global render settings. Settings with a rule to keep are hidden
 * behind setters that bring values into range, while the rest are plain statics that others write
 * directly. Nothing is locked or announced: a reader sees whatever was written last.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
bool g_blobShadows = false;
bool g_shadowsEnabled = true;
int g_shadowResolution = 2048;
bool g_softShadows = true;
float g_resolutionScale = 1.0f;
} // namespace

SkyLook RenderSettings::sky;
float RenderSettings::fogStart = 60.0f;
float RenderSettings::fogEnd = 260.0f;
bool RenderSettings::fog = true;
glm::vec3 RenderSettings::ambientSky{0.46f, 0.52f, 0.64f};
glm::vec3 RenderSettings::ambientGround{0.30f, 0.27f, 0.26f};
float RenderSettings::shadowStrength = 0.72f;
glm::vec3 RenderSettings::fillLight{0.26f, 0.27f, 0.32f};
glm::vec3 RenderSettings::rimLight{0.16f, 0.17f, 0.2f};
glm::vec3 RenderSettings::sunTint{1.0f};

void RenderSettings::SetShadowDistance(float metres) { shadowDistance = std::clamp(metres, 1.0f, 5000.0f); }
// Clamped again on reading, because the field is public and can be set without the setter.
float RenderSettings::ShadowDistance() { return std::clamp(shadowDistance, 1.0f, 5000.0f); }
void RenderSettings::SetBlobShadows(bool on) { g_blobShadows = on; }
bool RenderSettings::BlobShadows() { return g_blobShadows; }
void RenderSettings::SetShadowsEnabled(bool on) { g_shadowsEnabled = on; }
bool RenderSettings::ShadowsEnabled() { return g_shadowsEnabled; }
// Rounds up to a power of two: 600 gives 1024, anything up to 256 gives 256, and 5000 stops at
// 4096.
void RenderSettings::SetShadowResolution(int texels) {
    int r = 256;
    while (r < texels && r < 4096) r *= 2;
    g_shadowResolution = r;
}
int RenderSettings::ShadowResolution() { return g_shadowResolution; }
void RenderSettings::SetSoftShadows(bool on) { g_softShadows = on; }
bool RenderSettings::SoftShadows() { return g_softShadows; }
void RenderSettings::SetResolutionScale(float scale) {
    // NaN would pass through clamp unchanged, so non-finite values become full resolution.
    g_resolutionScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}
float RenderSettings::ResolutionScale() { return g_resolutionScale; }

// Repeats the initial values given above and in the header, so a changed default or a new setting
// must be entered here too.
void RenderSettings::Reset() {
    shadowDistance = 40.0f;
    g_blobShadows = false;
    g_shadowsEnabled = true;
    g_shadowResolution = 2048;
    sky = SkyLook{};
    fogStart = 60.0f;
    fogEnd = 260.0f;
    fog = true;
    ambientSky = {0.46f, 0.52f, 0.64f};
    ambientGround = {0.30f, 0.27f, 0.26f};
    shadowStrength = 0.72f;
    fillLight = {0.26f, 0.27f, 0.32f};
    rimLight = {0.16f, 0.17f, 0.2f};
    sunTint = glm::vec3(1.0f);
    g_softShadows = true;
    g_resolutionScale = 1.0f;
    particleDensity = 1.0f;
}

} // namespace Engine
