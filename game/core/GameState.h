#pragma once
// The game's states. The flow moves between them (GameManager); the texts are the ids the
// StateIds list, the log, the console and the automation scripts use.
#include <optional>
#include <string_view>

#include "game/core/ConstantKeys.h"

enum class GameState {
    None, // before the first change
    Menu,
    Gdpr, // the consent screen, before the first menu
    Garage,
    StageSelect,
    Game,
    BossFight,
    Success,
    Failed,
    Trophy,
    Shop,
    Career,
    Leaderboard,
};

// The state's id ("menu", "bossfight", ...); "" for None.
constexpr const char* StateName(GameState s) {
    switch (s) {
    case GameState::None: return "";
    case GameState::Menu: return StateId::Menu;
    case GameState::Gdpr: return StateId::Gdpr;
    case GameState::Garage: return StateId::Garage;
    case GameState::StageSelect: return StateId::StageSelect;
    case GameState::Game: return StateId::Game;
    case GameState::BossFight: return StateId::BossFight;
    case GameState::Success: return StateId::Success;
    case GameState::Failed: return StateId::Failed;
    case GameState::Trophy: return StateId::Trophy;
    case GameState::Shop: return StateId::Shop;
    case GameState::Career: return StateId::Career;
    case GameState::Leaderboard: return StateId::Leaderboard;
    }
    return "";
}

// The state of an id; nullopt for a text that names none ("" is None).
inline std::optional<GameState> StateFromName(std::string_view id) {
    for (int i = 0; i <= static_cast<int>(GameState::Leaderboard); ++i)
        if (id == StateName(static_cast<GameState>(i))) return static_cast<GameState>(i);
    return std::nullopt;
}
