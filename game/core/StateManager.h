#pragma once
// The record of the one global state of the application: the current and the previous one.
// Only the flow changes it (BaseGameManager::ChangeState), and the flow then tells the parts
// that follow a state (screens, cameras, sound) itself: nothing here is broadcast. A state
// must be in the StateIds list, whose texts are the states' ids (StateName).
#include <string>

#include "game/core/GameState.h"
#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class StateManager : public Engine::ComponentT<StateManager, SingletonMB<StateManager>> {
public:
    static constexpr const char* c_TypeName = "StateManager";

    void Awake() override;

    // Records the change; false (and an error line) for a state the StateIds list refuses.
    bool ChangeState(GameState state);
    GameState Current() const { return m_current; }
    GameState Previous() const { return m_previous; }
    // The ids of the current and the previous state ("" before the first change).
    std::string CurrentState() const { return StateName(m_current); }
    std::string PreviousState() const { return StateName(m_previous); }
    const StateIds& Ids() const { return m_ids; }
    bool IdsLoaded() const { return m_idsLoaded; }

private:
    StateIds m_ids;
    bool m_idsLoaded = false;
    GameState m_current = GameState::None;
    GameState m_previous = GameState::None;
};

} // namespace Veko::Core

using Veko::Core::StateManager;
