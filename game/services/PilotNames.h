#pragma once
// Display names of the computer drivers: a shuffled pool from the "names" text resource,
// grown with real players' names from the backend each time the main menu opens.
#include <string>
#include <vector>

#include "game/services/RankedPlayerData.h"

class PilotNames {
public:
    // Loads the resource (one name per line) into a fresh shuffled pool; when it is missing an
    // error is logged and the pool stays as it was.
    static void LoadNames(const std::string& fileName);
    // Asks the backend for 20 random players, unless a request is already in flight.
    static void LoadRealNames();
    static void OnPilotsReceived(const std::string& error, const std::vector<Game::Backend::RankedPlayerData>& pilots);
    // Puts the pool in a fixed order, shuffles it on the game's generator and starts from its
    // first name: the names of a match then follow from the seed alone (simulated matches).
    static void Reshuffle();
    // The next name of the pool (cycling), without surrounding blanks.
    static std::string GetNickName();

    static const std::vector<std::string>& Names() { return m_nickmanes; }
    static bool IsLoading() { return m_loading; }
    static constexpr int c_RealNamesCount = 20;

private:
    static inline std::vector<std::string> m_nickmanes;
    static inline int m_index = 0;
    static inline bool m_loading = false;
};
