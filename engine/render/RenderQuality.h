#pragma once
// The drawing quality: how many pixels the scene is drawn at, the shadow map's size and the
// costly effects (the wide shadow filter, particle density). Three levels; on "auto" (the
// default) the game starts at the top level and steps down, one level at a time, while the
// measured frame time stays above the budget (33 ms: 30 frames per second), so a machine
// without a GPU keeps a playable frame rate, and steps back up, one level at a time, once
// frames have been cheap (under 20 ms) for c_StepUpWindows windows in a row: the busy moment
// that cost a level is over. A level that proves too slow again soon after a step up (within
// c_RelapseWindows) doubles the cheap stretch the next step up needs (up to c_MaxStepUpWindows),
// so the quality does not swing between two levels; a level kept long enough resets it.
#include <string>

namespace Engine {

class RenderQuality {
public:
    enum class Level { Low = 0, Medium = 1, High = 2 };
    struct Values {
        float resolutionScale;
        int shadowResolution;
        bool softShadows;
        float particleDensity; // share of the particles emitted
    };
    static Values ValuesOf(Level level);
    static const char* Name(Level level);
    // "low", "medium", "high"; false for anything else.
    static bool Parse(const std::string& name, Level& out);

    // Puts a level's values into RenderSettings; with automatic off, the level stays.
    static void Set(Level level, bool automatic);
    static Level Current();
    static bool Automatic();
    // One frame's wall-clock cost in seconds. Averaged over windows of c_Window frames;
    // a window above the budget steps the level down, a long enough run of cheap windows
    // steps it up (automatic only).
    static void Observe(float frameSeconds);
    // The average frame time of the last full window (0 before the first).
    static float AverageFrameSeconds();

    static constexpr float c_BudgetSeconds = 1.0f / 30.0f;
    static constexpr int c_Window = 30;
    static constexpr float c_StepUpSeconds = 0.020f;
    static constexpr int c_StepUpWindows = 4;
    static constexpr int c_MaxStepUpWindows = 64;
    static constexpr int c_RelapseWindows = 8;
    // Cheap windows in a row the next step up needs now.
    static int StepUpWindows();

    // Back to automatic at the top level, nothing measured (tests).
    static void Reset();
};

} // namespace Engine
