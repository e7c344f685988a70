#pragma once
// Display names of the computer drivers: a shuffled pool from the "names" text resource,
// later replaced by real players' names from the backend.
#include <string>
#include <vector>

#include "game/services/BackendManager.h"

class PilotNames {
public:
    static void LoadNames(const std::string& fileName);
    static void LoadRealNames();
    static void OnPilotsReceived(const std::string& error, const std::vector<Game::Backend::RankedPlayerData>& pilots);
    static std::string GetNickName();
    static const std::vector<std::string>& Names() { return m_nickmanes; }

private:
    static inline std::vector<std::string> m_nickmanes;
    static inline int m_index = 0;
    static inline bool m_loading = false;
};
