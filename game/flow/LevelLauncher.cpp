/*
 * Takes the player from the first menu or consent screen straight into one chosen level. Create
 * checks the id and registers the launcher with the flow, OnStateEntered reacts once, and Launch
 * selects the level a frame later.
 */
#include "game/flow/LevelLauncher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"

REGISTER_COMPONENT(LevelLauncher)

LevelLauncher* LevelLauncher::Create(const std::string& levelId, GameManager& flow) {
    // The lookup searches the loaded catalogue, so create the launcher only after the level
    // manager has filled it.
    LevelManager* lm = flow.Scene().levels.Get();
    if (!lm || !lm->GetLevelFromId(levelId)) return nullptr;
    Engine::GameObject* go = Engine::World::Current()->CreateObject("LevelLauncher");
    auto* l = go->AddComponent<LevelLauncher>();
    l->m_levelId = levelId;
    l->m_flow.Reset(&flow);
    flow.SetLauncher(l);
    return l;
}

void LevelLauncher::OnStateEntered(GameState state) {
    // The flag goes up before the routine starts, so returning to the menu after the match does
    // not launch the level again.
    if (m_launched || (state != GameState::Menu && state != GameState::Gdpr)) return;
    m_launched = true;
    // Not from inside the change: the menu finishes building first.
    StartRoutine(Launch());
}

Engine::Routine LevelLauncher::Launch() {
    co_await Engine::NextFrame();
    GameManager* flow = m_flow.Get();
    LevelManager* lm = flow ? flow->Scene().levels.Get() : nullptr;
    if (!lm || !lm->SelectLevelId(m_levelId)) {
        Engine::Log::Error("[LevelLauncher] Unknown level : " + m_levelId);
        co_return;
    }
    Engine::Log::Info("[LevelLauncher] Starting " + m_levelId);
    flow->ChangeState(GameState::Game);
}
