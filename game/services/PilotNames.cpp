#include "game/services/PilotNames.h"

#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/core/ListUtils.h"

void PilotNames::LoadNames(const std::string& fileName) {
    auto text = Engine::Resources::LoadText(fileName, {".txt"});
    m_nickmanes.clear();
    m_index = 0;
    if (!text) {
        Engine::Log::Error("[PilotNames] " + fileName + " file not found in Resources");
        return;
    }
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) m_nickmanes.push_back(line);
    }
    ListUtils::Shuffle(m_nickmanes);
}

void PilotNames::LoadRealNames() {
    if (m_loading) return;
    BackendManager* backend = BackendManager::Instance();
    if (!backend) return;
    m_loading = true;
    backend->GetPilots(20, [](const std::string& error, const std::vector<Game::Backend::RankedPlayerData>& pilots) {
        OnPilotsReceived(error, pilots);
    });
}

void PilotNames::OnPilotsReceived(const std::string& error, const std::vector<Game::Backend::RankedPlayerData>& pilots) {
    m_loading = false;
    if (!error.empty() || pilots.empty()) return;
    m_nickmanes.clear();
    for (auto& p : pilots) m_nickmanes.push_back(p.Nickname);
    m_index = 0;
}

std::string PilotNames::GetNickName() {
    if (m_nickmanes.empty()) return "Pilot";
    std::string n = m_nickmanes[static_cast<size_t>(m_index) % m_nickmanes.size()];
    m_index = (m_index + 1) % static_cast<int>(m_nickmanes.size());
    return n;
}
