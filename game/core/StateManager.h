#pragma once
// The one global state of the application ("menu", "garage", "game", ...). Changes are
// validated against the StateIds list and broadcast synchronously, in subscription order.
#include <string>

#include "engine/core/Event.h"
#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class StateManager : public Engine::ComponentT<StateManager, SingletonMB<StateManager>> {
public:
    static constexpr const char* c_TypeName = "StateManager";

    void Awake() override;

    void ChangeState(const std::string& stateId);
    void RollbackState();
    const std::string& CurrentState() const { return m_currentState; }
    const std::string& PreviousState() const { return m_previousState; }
    const StateIds& Ids() const { return m_ids; }
    bool IdsLoaded() const { return m_idsLoaded; }

    Engine::Event<const std::string&> OnStateChanged;

private:
    StateIds m_ids;
    bool m_idsLoaded = false;
    std::string m_currentState;
    std::string m_previousState;
};

} // namespace Veko::Core

using Veko::Core::StateManager;
