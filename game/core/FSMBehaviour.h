#pragma once
// A small per-object state machine: the current state gets Update every frame.
#include <memory>

#include "engine/core/Component.h"

namespace Veko::Tools::FSM {

class IState {
public:
    virtual ~IState() = default;
    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void Exit() = 0;
};

class FSMBehaviour : public Engine::Component {
public:
    // Exit on the current state, store the new one, Enter on it.
    virtual void ChangeState(std::shared_ptr<IState> newState) {
        if (m_currentState) m_currentState->Exit();
        m_currentState = std::move(newState);
        if (m_currentState) m_currentState->Enter();
    }
    void Update() override {
        if (m_currentState) m_currentState->Update();
    }
    IState* CurrentState() const { return m_currentState.get(); }

protected:
    std::shared_ptr<IState> m_currentState;
};

} // namespace Veko::Tools::FSM
