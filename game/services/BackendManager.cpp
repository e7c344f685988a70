#include "game/services/BackendManager.h"

#include "engine/core/Log.h"

namespace Game::Backend {

REGISTER_COMPONENT(BackendManager)

// Until a backend is configured every request fails at once with the same error text.
namespace {
void Report(const char* prefix) { Engine::Log::Warning(std::string(prefix) + BackendManager::c_NoServer); }
} // namespace

void BackendManager::CreatePlayer(const std::string&, const std::string&, const std::string&, ErrorCallback cb) {
    Report("[Backend] CreatePlayer: ");
    if (cb) cb(c_NoServer);
}
void BackendManager::UpdatePlayer(const std::string&, const std::string&, const std::string&, ErrorCallback cb) {
    Report("[Backend] UpdatePlayer: ");
    if (cb) cb(c_NoServer);
}
void BackendManager::UpdateCar(const std::string&, const std::string&, const std::string&, const std::string&, ErrorCallback cb) {
    Report("[Backend] UpdateCar: ");
    if (cb) cb(c_NoServer);
}
void BackendManager::SendScore(const std::string&, const std::string&, const std::string&, int score, ErrorCallback cb) {
    if (score <= 0) return;
    Report("[Backend] SendScore: ");
    if (cb) cb(c_NoServer);
}
void BackendManager::SendRaceTime(const std::string&, const std::string&, const std::string&, int, ErrorCallback cb) {
    Report("[Backend] SendRaceTime: ");
    if (cb) cb(c_NoServer);
}
void BackendManager::GetLeaderboard(const std::string&, const std::string&, bool, bool, const std::string&, LeaderboardCallback cb) {
    Report("[Backend] GetLeaderboard: ");
    if (cb) cb(c_NoServer, -1, 0, "", {});
}
void BackendManager::GetCareer(const std::string&, const std::string&, bool, const std::vector<std::string>&, CareerCallback cb) {
    Report("[Backend] GetCareer: ");
    if (cb) cb(c_NoServer, {});
}
void BackendManager::GetPilots(int, PilotsCallback cb) {
    Report("[Backend] GetPilots: ");
    if (cb) cb(c_NoServer, {});
}

} // namespace Game::Backend
