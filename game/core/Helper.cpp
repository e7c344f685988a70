/*
 * Forwards the pointer query to the engine's event system, keeping no state.
 */
#include "game/core/Helper.h"

#include "engine/ui/EventSystem.h"

namespace Veko::Core {

bool Helper::IsPointerOverUIObject() { return Engine::EventSystem::IsPointerOverUI(); }

} // namespace Veko::Core
