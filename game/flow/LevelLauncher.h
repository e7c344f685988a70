#pragma once
// Starts one level straight after the start-up (`skidlark --level <id>`): once the game has
// loaded and reaches its first menu (or the consent screen), the level is selected and the
// state changes to "game", skipping the menus. The game manager tells it of every state it
// enters.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/core/GameState.h"

class GameManager;

class LevelLauncher : public Engine::ComponentT<LevelLauncher> {
public:
    static constexpr const char* c_TypeName = "LevelLauncher";

    std::string m_levelId;

    // Makes a launcher for levelId in the current scene and hands it to the flow; nullptr
    // when the level is unknown.
    static LevelLauncher* Create(const std::string& levelId, GameManager& flow);
    void OnStateEntered(GameState state);
    bool Launched() const { return m_launched; }

private:
    Engine::Routine Launch();
    bool m_launched = false;
    Engine::Handle<GameManager> m_flow;
};
