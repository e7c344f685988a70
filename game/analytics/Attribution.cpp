#include "game/analytics/Attribution.h"

#include "engine/core/Log.h"

namespace Quasar::Analytics {
namespace {
bool g_init = false;
bool g_tracking = false;
} // namespace

void Attribution::Initialize() {
    g_init = true;
    Engine::Log::Info("[Attribution] Initialized");
}
bool Attribution::IsInitialized() { return g_init; }
void Attribution::SetTracking(bool enabled) { g_tracking = enabled; }

} // namespace Quasar::Analytics
