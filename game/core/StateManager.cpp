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

void StateManager::ChangeState(const std::string& stateId) {
    if (!m_ids.Exists(stateId)) {
        Engine::Log::Error("[StateManager] Unknown State Id : " + stateId);
        return;
    }
    m_previousState = m_currentState;
    m_currentState = stateId;
    Engine::Log::Info("[StateManager] State : " + stateId);
    OnStateChanged.Invoke(stateId);
}

void StateManager::RollbackState() { ChangeState(m_previousState); }

} // namespace Veko::Core
