/*
 * Keeps one static pool of driver names and deals them out in turn. LoadNames replaces the pool,
 * OnPilotsReceived adds the backend's names to it, and Reshuffle reorders it; each of them resets
 * m_index, which GetNickName then advances. The pool and the loading flag belong to the class, not
 * to an object, so they outlast scene changes.
 */
#include "game/services/PilotNames.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StringUtils.h"
#include "game/core/ListUtils.h"
#include "game/core/SaveManager.h"
#include "game/services/BackendManager.h"
#include "game/services/RivalBoards.h"

using Engine::Trim;

void PilotNames::LoadNames(const std::string& fileName) {
    auto text = Engine::Resources::LoadText(fileName, {".txt"});
    if (!text) {
        Engine::Log::Error("[PilotNames] " + fileName + " file not found in Resources");
        return;
    }
    std::vector<std::string> pool;
    size_t start = 0;
    while (start <= text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        // The line is stored untrimmed; GetNickName strips the blanks when it hands the name out.
        std::string line = text->substr(start, end - start);
        // A blank line (the usual one after the last line feed) would name a driver "".
        if (!Trim(line).empty()) pool.push_back(line);
        start = end + 1;
    }
    m_nickmanes = std::move(pool);
    ListUtils::Shuffle(m_nickmanes);
    m_index = 0;
}

void PilotNames::LoadRealNames() {
    if (m_loading) return;
    BackendManager* backend = BackendManager::Instance();
    if (!backend) return;
    // Set before the call, so that an answer delivered inside GetPilots can clear the flag without
    // it being set again afterwards.
    m_loading = true;
    backend->GetPilots(c_RealNamesCount,
                       [](const std::string& error, const std::vector<Game::Backend::RankedPlayerData>& pilots) {
        OnPilotsReceived(error, pilots);
    });
}

void PilotNames::OnPilotsReceived(const std::string& error,
                                  const std::vector<Game::Backend::RankedPlayerData>& pilots) {
    // Cleared before the error check, so that a failed request does not block the next one.
    m_loading = false;
    if (!error.empty()) {
        Engine::Log::Warning("Error fetching pilots: " + error);
        return;
    }
    SaveManager* save = SaveManager::Instance();
    const std::string self = save ? save->GetPlayerName() : "";
    // Default names, recognised by the prefix "Player#", and the player's own name are left out.
    for (const auto& p : pilots) {
        // The local boards' computer rivals already drive under their names without the mark.
        if (p.Nickname.rfind("Player#", 0) == 0 || p.Nickname == self ||
            Game::Backend::RivalBoards::IsRival(p.Nickname))
            continue;
        m_nickmanes.push_back(p.Nickname);
    }
    ListUtils::Shuffle(m_nickmanes);
    m_index = 0;
}

void PilotNames::Reshuffle() {
    // The sort wipes out the order left by earlier shuffles, which would otherwise influence the
    // result.
    std::sort(m_nickmanes.begin(), m_nickmanes.end());
    ListUtils::Shuffle(m_nickmanes);
    m_index = 0;
}

std::string PilotNames::GetNickName() {
    // With no names at all a car still needs one.
    if (m_nickmanes.empty()) return "Pilot";
    std::string n = Trim(m_nickmanes[static_cast<size_t>(m_index) % m_nickmanes.size()]);
    // A pool of three is dealt as 0, 1, 2, 0; the empty check above keeps the modulo from dividing
    // by zero.
    m_index = (m_index + 1) % static_cast<int>(m_nickmanes.size());
    return n;
}
