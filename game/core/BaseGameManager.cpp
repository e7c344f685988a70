/*
 * Passes state changes to StateManager and calls the OnStateEntered hook only when the change is
 * accepted. OnStart enters the menu this way, and RollbackState sends the previous state back
 * through ChangeState, so going back runs the hook too.
 */
#include "game/core/BaseGameManager.h"

#include "engine/core/FieldTable.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"

namespace Veko::Core {

REGISTER_COMPONENT(BaseGameManager)

const Engine::FieldTable& BaseGameManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("targetFramerate", &BaseGameManager::m_targetFramerate),
    };
    return table;
}

void BaseGameManager::OnStart() {
    Engine::Application::SetTargetFrameRate(m_targetFramerate);
    ChangeState(GameState::Menu);
}

void BaseGameManager::CompleteLevel(bool hasWon) {
    // A loss leaves the saved level alone; a win with no SaveManager is dropped silently.
    if (hasWon)
        if (SaveManager* save = SaveManager::Instance()) save->GoToNextLevel();
}

void BaseGameManager::ChangeState(GameState state) {
    StateManager* sm = StateManager::Instance();
    if (sm && sm->ChangeState(state)) OnStateEntered(state);
}

void BaseGameManager::RollbackState() {
    StateManager* sm = StateManager::Instance();
    if (sm) ChangeState(sm->Previous());
}

GameState BaseGameManager::PreviousState() const {
    StateManager* sm = StateManager::Instance();
    // With no StateManager this gives None, the same value as before the first change.
    return sm ? sm->Previous() : GameState::None;
}

GameState BaseGameManager::CurrentState() const {
    StateManager* sm = StateManager::Instance();
    return sm ? sm->Current() : GameState::None;
}

void BaseGameManager::OnStateEntered(GameState) {}

} // namespace Veko::Core
