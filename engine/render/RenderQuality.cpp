/*
 * Holds the current quality level and, in automatic mode, moves it one step at a time by measured
 * frame time. Observe averages frames over a window: one window over budget steps down, while a
 * step up needs several cheap windows in a row. Both go through Set, which writes the level's
 * values into RenderSettings and starts a fresh window. Choose and RestoreChoice tie the mode to
 * the stored preference; steps made by Observe are not stored. All state is file-wide, shared by
 * every caller.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/render/RenderSettings.h"

namespace Engine {

namespace {
RenderQuality::Level g_level = RenderQuality::Level::High;
bool g_auto = true;
int g_frames = 0;
float g_sum = 0.0f;
float g_average = 0.0f;
int g_skip = 0;         // frames not counted after a change (the new targets are being made)
int g_cheapWindows = 0; // cheap windows in a row at this level
int g_stepUpWindows = RenderQuality::c_StepUpWindows; // what the next step up needs
int g_windowsSinceUp = -1;                            // since the last step up (-1: none pending)
} // namespace

// High leaves the switch to share the final return, so a value outside the enum also gets the High
// settings.
RenderQuality::Values RenderQuality::ValuesOf(Level level) {
    switch (level) {
    case Level::Low: return {0.5f, 512, false, 0.35f};
    case Level::Medium: return {0.75f, 1024, false, 0.7f};
    case Level::High: break;
    }
    return {1.0f, 2048, true, 1.0f};
}

const char* RenderQuality::Name(Level level) {
    switch (level) {
    case Level::Low: return "low";
    case Level::Medium: return "medium";
    case Level::High: break;
    }
    return "high";
}

// Matches the exact lower-case names and leaves out untouched on failure. "auto" is not a level,
// so callers test for it first.
bool RenderQuality::Parse(const std::string& name, Level& out) {
    for (Level l : {Level::Low, Level::Medium, Level::High})
        if (name == Name(l)) {
            out = l;
            return true;
        }
    return false;
}

// Leaves the step-up counters alone, because Observe calls this in the middle of its own
// bookkeeping and still needs that history.
void RenderQuality::Set(Level level, bool automatic) {
    g_level = level;
    g_auto = automatic;
    Values v = ValuesOf(level);
    RenderSettings::SetResolutionScale(v.resolutionScale);
    RenderSettings::SetShadowResolution(v.shadowResolution);
    RenderSettings::SetSoftShadows(v.softShadows);
    RenderSettings::particleDensity = v.particleDensity;
    g_frames = 0;
    g_sum = 0.0f;
    g_skip = 5;
}

RenderQuality::Level RenderQuality::Current() { return g_level; }
bool RenderQuality::Automatic() { return g_auto; }
float RenderQuality::AverageFrameSeconds() { return g_average; }
int RenderQuality::StepUpWindows() { return g_stepUpWindows; }

void RenderQuality::Observe(float frameSeconds) {
    // A single NaN would spoil the sum for the whole window.
    if (!std::isfinite(frameSeconds) || frameSeconds <= 0.0f) return;
    if (g_skip > 0) {
        --g_skip;
        return;
    }
    // A single stall (a level being built, a file written) says nothing of the drawing.
    g_sum += std::fmin(frameSeconds, 0.25f);
    if (++g_frames < c_Window) return;
    g_average = g_sum / static_cast<float>(g_frames);
    g_frames = 0;
    g_sum = 0.0f;
    // The average is refreshed before this point, so it can be read in manual mode too.
    if (!g_auto) return;
    const std::string ms = std::to_string(std::lround(g_average * 1000.0f));
    if (g_windowsSinceUp >= 0 && ++g_windowsSinceUp > c_RelapseWindows) {
        // The level a step up reached held: the next step up needs the short stretch again.
        g_windowsSinceUp = -1;
        g_stepUpWindows = c_StepUpWindows;
    }
    if (g_average > c_BudgetSeconds) {
        g_cheapWindows = 0;
        if (g_level == Level::Low) return;
        // Falling back soon after a step up doubles the wait before the next try, up to the cap: a
        // wait of 4 windows would become 8, then 16. This damps swinging between two levels.
        if (g_windowsSinceUp >= 0) g_stepUpWindows = std::min(2 * g_stepUpWindows, c_MaxStepUpWindows);
        g_windowsSinceUp = -1;
        Level next = static_cast<Level>(static_cast<int>(g_level) - 1);
        Log::Info("[RenderQuality] " + ms + " ms a frame: quality " + Name(g_level) + " -> " + Name(next));
        Set(next, true);
        return;
    }
    // Frame times between the two limits hold the level and break the run of cheap windows.
    if (g_average > c_StepUpSeconds || g_level == Level::High) {
        g_cheapWindows = 0;
        return;
    }
    if (++g_cheapWindows < g_stepUpWindows) return;
    g_cheapWindows = 0;
    // Starts the trial of the new level: a step down during the next c_RelapseWindows windows
    // counts as a relapse.
    g_windowsSinceUp = 0;
    Level next = static_cast<Level>(static_cast<int>(g_level) + 1);
    Log::Info("[RenderQuality] " + ms + " ms a frame: quality " + Name(g_level) + " -> " + Name(next));
    Set(next, true);
}

bool RenderQuality::Choose(const std::string& choice) {
    Level l = Level::High;
    if (choice == "auto")
        Set(Level::High, true);
    else if (Parse(choice, l))
        Set(l, false);
    else
        return false;
    // Reached only for a recognized choice, so an unknown word changes neither the level nor the
    // preference.
    Prefs::Current().SetString(c_ChoiceKey, choice);
    return true;
}

std::string RenderQuality::Choice() { return g_auto ? "auto" : Name(g_level); }

void RenderQuality::RestoreChoice() {
    const std::string stored = Prefs::Current().GetString(c_ChoiceKey, "auto");
    Level l = Level::High;
    if (stored == "auto")
        Set(Level::High, true);
    else if (Parse(stored, l))
        Set(l, false);
    else {
        Log::Warning("[RenderQuality] Unknown stored quality '" + stored + "': automatic");
        Set(Level::High, true);
    }
}

void RenderQuality::Reset() {
    Set(Level::High, true);
    g_average = 0.0f;
    // Must come after Set, which asks for skipped frames; here the very next frame counts.
    g_skip = 0;
    g_cheapWindows = 0;
    g_stepUpWindows = c_StepUpWindows;
    g_windowsSinceUp = -1;
}

} // namespace Engine
