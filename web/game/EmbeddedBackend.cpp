// The browser build's stand-in for the game's in-process backend: a page cannot run a server,
// so the backend is the one at the page's own origin (the page's script names it, see
// docs/web.md). When none is configured the game plays offline, as on the desktop when its
// backend is unreachable. Compiled instead of game/services/EmbeddedBackend.cpp by
// cmake/Web.cmake only.
#include "game/services/EmbeddedBackend.h"

#include "engine/core/Log.h"

namespace SkidlarkServer {
class BackendServer {};
} // namespace SkidlarkServer

namespace Game::Backend {

EmbeddedBackend::EmbeddedBackend() = default;
EmbeddedBackend::~EmbeddedBackend() = default;

bool EmbeddedBackend::LoadOrCreateCredentials(const std::string&, std::string&, std::string&, std::string& error) {
    error = "the browser build keeps no local backend credentials";
    return false;
}

bool EmbeddedBackend::Start(const std::string&, std::string& error, bool) {
    error = "a page runs no local backend (the page names the backend at its origin); playing offline";
    return false;
}

void EmbeddedBackend::Stop() {}
bool EmbeddedBackend::Running() const { return false; }
std::string EmbeddedBackend::Endpoint() const { return ""; }

} // namespace Game::Backend
