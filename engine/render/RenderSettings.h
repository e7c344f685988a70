#pragma once
// Scene-wide look: sky gradient, fog, ambient light, shadows. One set for the whole game;
// the RenderEnvironment component of a scene or arena writes it, the game sets the shadow
// distance per state (short in the menu showroom for crisp shadows, long in matches).
#include <glm/glm.hpp>

namespace Engine {

struct SkyLook {
    glm::vec3 top{0.23f, 0.52f, 0.93f};     // straight up
    glm::vec3 horizon{0.72f, 0.86f, 0.98f}; // at the horizon (fog blends into this band)
    glm::vec3 bottom{0.42f, 0.58f, 0.80f};  // below the horizon (the void under arenas)
    glm::vec3 sunGlow{1.0f, 0.93f, 0.75f};
};

class RenderSettings {
public:
    // World-space metres from the camera that the shadow map covers (40 in the menus, 500
    // in matches). Write the field or call the setter; reads are clamped to 1..5000.
    static inline float shadowDistance = 40.0f;
    static void SetShadowDistance(float metres);
    static float ShadowDistance();
    // Blob shadows: soft discs under BlobShadow objects instead of the shadow map (the
    // cheap option for weak devices).
    static void SetBlobShadows(bool on);
    static bool BlobShadows();
    static void SetShadowsEnabled(bool on);
    static bool ShadowsEnabled();
    // Shadow map edge in texels (power of two, 256..4096).
    static void SetShadowResolution(int texels);
    static int ShadowResolution();

    static SkyLook sky;
    // Fog: none before fogStart metres, full sky colour at fogEnd.
    static float fogStart;
    static float fogEnd;
    static bool fog;
    // Hemisphere ambient: colour from above and from below.
    static glm::vec3 ambientSky;
    static glm::vec3 ambientGround;
    // Darkness of shadowed areas, 0 (none) to 1 (black where only ambient).
    static float shadowStrength;
    // A soft light from the side opposite the sun (keeps shaded paint coloured) and the
    // colour added on faces seen edge-on (silhouettes).
    static glm::vec3 fillLight;
    static glm::vec3 rimLight;
    // Multiplies the sun's colour.
    static glm::vec3 sunTint;
    // The wide shadow filter, 4x4 filtered compares (off: one filtered tap, for slow GPUs).
    static void SetSoftShadows(bool on);
    static bool SoftShadows();
    // Fraction of the window's pixels the scene is drawn at (0.25..1), scaled up after.
    static void SetResolutionScale(float scale);
    static float ResolutionScale();

    // Share of the particles effects emit (0..1), set by the quality level.
    static inline float particleDensity = 1.0f;

    // Back to the defaults (tests).
    static void Reset();
};

} // namespace Engine
