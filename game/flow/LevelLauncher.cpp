/*
 * Waits for the menu or consent state, then starts a level chosen beforehand. Create refuses an id
 * the catalogue lacks, Start subscribes to state changes, and the first matching state queues
 * Launch, which selects the level and changes to the game state.
 */
#include "game/flow/LevelLauncher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/LevelManager.h"

REGISTER_COMPONENT(LevelLauncher)

LevelLauncher* LevelLauncher::Create(const std::string& levelId) {
    LevelManager* lm = LevelManager::Instance();
    if (!lm || !lm->GetLevelFromId(levelId)) return nullptr;
    Engine::GameObject* go = Engine::World::Current()->CreateObject("LevelLauncher");
    auto* l = go->AddComponent<LevelLauncher>();
    l->m_levelId = levelId;
    return l;
}

void LevelLauncher::Start() {
    StateManager* sm = StateManager::Instance();
    if (!sm) return;
    m_stateSub = sm->OnStateChanged.Subscribe([this](const std::string& s) {
        // A second matching state, such as the menu after the consent screen, may arrive before
        // Launch drops the subscription; m_launched makes it count for nothing.
        if (m_launched || (s != StateId::Menu && s != StateId::Gdpr)) return;
        m_launched = true;
        // Not from inside the broadcast: the menu finishes building first.
        StartRoutine(Launch());
    });
}

Engine::Routine LevelLauncher::Launch() {
    co_await Engine::NextFrame();
    // Dropped here, outside the callback that the subscription serves.
    m_stateSub.Reset();
    LevelManager* lm = LevelManager::Instance();
    if (!lm || !lm->SelectLevelId(m_levelId)) {
        Engine::Log::Error("[LevelLauncher] Unknown level : " + m_levelId);
        co_return;
    }
    Engine::Log::Info("[LevelLauncher] Starting " + m_levelId);
    if (StateManager* sm = StateManager::Instance()) sm->ChangeState(StateId::Game);
}
