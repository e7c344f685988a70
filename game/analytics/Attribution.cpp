/*
 * Keeps four independent process-wide flags that the calls set and the getters read; no call
 * checks another's flag, so tracking can be stopped before Initialize.
 */
#include "game/analytics/Attribution.h"

#include "engine/core/Log.h"

namespace Quasar::Analytics {
namespace {
bool g_init = false;
bool g_stopped = false;
bool g_optedIn = false;
bool g_limited = false;
} // namespace

void Attribution::Initialize() {
    g_init = true;
    Engine::Log::Info("[Attribution] Initialized");
}
bool Attribution::IsInitialized() { return g_init; }
void Attribution::StopAllTracking() {
    g_stopped = true;
    Engine::Log::Info("[Attribution] Tracking stopped");
}
void Attribution::ResumeAllTracking() {
    g_stopped = false;
    Engine::Log::Info("[Attribution] Tracking resumed");
}
// Resuming does not imply this: ResumeAllTracking clears only the stop flag, and an opt-in lasts
// through a stop until Reset.
void Attribution::OptInTracking() {
    g_optedIn = true;
    Engine::Log::Info("[Attribution] Tracking opted in");
}
bool Attribution::IsAllTrackingStopped() { return g_stopped; }
void Attribution::LimitDataSharing(bool limit) { g_limited = limit; }
bool Attribution::IsDataSharingLimited() { return g_limited; }
bool Attribution::IsOptedIn() { return g_optedIn; }
void Attribution::Reset() { g_init = g_stopped = g_optedIn = g_limited = false; }

} // namespace Quasar::Analytics
