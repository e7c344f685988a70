/*
 * Records state changes, accepting only ids found in the list that Awake loads.
 */
#include "game/core/StateManager.h"

#include "engine/core/Log.h"

namespace Veko::Core {

REGISTER_COMPONENT(StateManager)

void StateManager::Awake() {
    if (!RegisterSingleton()) return;
    m_idsLoaded = m_ids.LoadFromResources("StateIds");
    if (!m_idsLoaded) {
        // Without the stored list every change is refused.
        m_ids.Ids.clear();
        Engine::Log::Error("StateIds file not found in Resources");
    }
}

bool StateManager::ChangeState(GameState state) {
    const std::string id = StateName(state);
    if (!m_ids.Exists(id)) {
        Engine::Log::Error("[StateManager] Unknown State Id : " + id);
        return false;
    }
    // Copied before m_current is overwritten; a refused change returns earlier and leaves both
    // untouched, while repeating the current state makes both equal.
    m_previous = m_current;
    m_current = state;
    Engine::Log::Info("[StateManager] State : " + id);
    return true;
}

} // namespace Veko::Core
