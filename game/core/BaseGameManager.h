#pragma once
// Framework base of the game's flow controller. GameManager derives from it and is
// registered in this slot. It is the one way the global state changes: ChangeState records
// the change in the StateManager and then calls OnStateEntered, where the flow tells the
// screens, the cameras and the sound, and builds or takes down what the state needs.
#include <string>

#include "game/core/GameState.h"
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class BaseGameManager : public Engine::ComponentT<BaseGameManager, SingletonMB<BaseGameManager>> {
public:
    static constexpr const char* c_TypeName = "BaseGameManager";

    int m_targetFramerate = 60;

    static const Engine::FieldTable& FieldList();
    void Awake() override { RegisterSingleton(); }
    void Start() override { OnStart(); }

    // Once the scene has started: frame rate, then "menu".
    virtual void OnStart();
    // Increments the saved "Level" when won.
    virtual void CompleteLevel(bool hasWon);

    // Changes the global state; a state the StateIds list refuses changes nothing. A change
    // to the current state is made (and entered) again.
    void ChangeState(GameState state);
    // Back to the previous state (refused like an unknown state when there is none).
    void RollbackState();
    GameState CurrentState() const;
    GameState PreviousState() const;

protected:
    virtual void OnStateEntered(GameState state);
};

} // namespace Veko::Core

using Veko::Core::BaseGameManager;
