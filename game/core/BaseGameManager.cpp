/*
 * Sets the frame rate, subscribes to state changes and enters the menu state on start, and
 * advances the saved level on a win.
 */
#include "game/core/BaseGameManager.h"

#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"

namespace Veko::Core {

REGISTER_COMPONENT(BaseGameManager)

void BaseGameManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_targetFramerate", m_targetFramerate);
}

void BaseGameManager::OnStart() {
    Engine::Application::SetTargetFrameRate(m_targetFramerate);
    if (StateManager* sm = StateManager::Instance()) {
        // Subscribing comes before ChangeState so the handler is already in place when the menu is
        // entered. The lambda makes a virtual call, so a derived class's override receives it.
        m_stateSubscription = sm->OnStateChanged.Subscribe([this](const std::string& s) { OnStateChanged(s); });
        sm->ChangeState(StateId::Menu);
    }
}

void BaseGameManager::CompleteLevel(bool hasWon) {
    if (hasWon)
        if (SaveManager* save = SaveManager::Instance()) save->GoToNextLevel();
}

void BaseGameManager::OnStateChanged(const std::string&) {}

} // namespace Veko::Core
