// The browser has no second launch to hear: links come from the page address instead
// (Web::PageLink). Empty outside the browser build (the desktop's is InstanceLink.cpp).
#ifdef __EMSCRIPTEN__
#include "engine/core/Log.h"
#include "engine/platform/InstanceLink.h"

namespace Engine {

bool InstanceLink::HandOff(const std::string&, const std::vector<std::string>&, bool) { return false; }

bool InstanceLink::Listen(const std::string&) {
    Log::Info("[InstanceLink] No instance hand-off in the browser: links come from the page address (?link=)");
    return false;
}

void InstanceLink::Poll() {}
void InstanceLink::Close() {}
bool InstanceLink::IsListening() { return false; }

} // namespace Engine
#endif
