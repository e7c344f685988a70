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

void StateManager::ChangeState(const std::string& requested) {
    // Own copy: callers may pass a reference to our own fields.
    const std::string stateId = requested;
    if (!m_ids.Exists(stateId)) {
        Engine::Log::Error("[StateManager] Unknown State Id : " + stateId);
        return;
    }
    m_previousState = m_currentState;
    m_currentState = stateId;
    Engine::Log::Info("[StateManager] State : " + stateId);
    OnStateChanged.Invoke(stateId);
}

void StateManager::RollbackState() {
    // A copy: ChangeState overwrites m_previousState before it is done with the id.
    const std::string target = m_previousState;
    ChangeState(target);
}

} // namespace Veko::Core
