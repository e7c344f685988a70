#pragma once
// Frame and physics time. Game time (time, deltaTime) is scaled by timeScale; real time
// (unscaled*) is not. In headless runs real time is a virtual clock advanced by the frame
// driver, never the wall clock.

namespace Engine {

class Time {
public:
    // Seconds of game time since the last frame (fixedDeltaTime inside FixedUpdate).
    static float deltaTime;
    // Seconds of real time since the last frame.
    static float unscaledDeltaTime;
    // Game time since start, seconds.
    static double time;
    // Real time since start, seconds (virtual in headless runs).
    static double unscaledTime;
    static double realtimeSinceStartup;
    // Game time at the last fixed step.
    static double fixedTime;
    // 0 stops game time and physics; 1 is normal speed.
    static float timeScale;
    // The physics step, seconds of game time. The game's per-step constants are tuned for 0.02.
    static constexpr float fixedDeltaTime = 0.02f;
    // Cap on the game time one frame may advance, so a long hitch does not run many steps.
    static constexpr float maximumDeltaTime = 0.1f;
    static long long frameCount;
    static bool inFixedStep;

    static void Reset();
};

} // namespace Engine
