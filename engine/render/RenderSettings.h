#pragma once
// Global rendering settings the game changes at run time.
namespace Engine {

struct RenderSettings {
    // Distance from the camera, in world units, up to which shadows are drawn.
    static inline float shadowDistance = 40.0f;
};

} // namespace Engine
