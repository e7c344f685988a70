// The player's profile and its mirror on the backend.
#include "game/progression/PlayerProfile.h"

#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/core/SaveManager.h"
#include "game/progression/ProgressionShared.h"
#include "game/progression/ProgressionStore.h"
#include "game/services/BackendManager.h"
#include "game/services/RemoteConfigManager.h"

namespace Store = ProgressionStore;
using K = ConstantKeys;
using namespace ProgressionShared;

namespace {
// A per-install identifier: 128 random bits from the system's entropy source, not from the
// game's seeded generator, so two installs started with the same --seed still differ.
std::string MakeUniqueId() {
    std::random_device rd;
    char buf[40];
    uint32_t w[4] = {rd(), rd(), rd(), rd()};
    // Only the top four bits of the low half change: 0xabcd1234 becomes 0xabcd4234 and prints as
    // "abcd-4234", so the third group starts with 4.
    w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u; // version 4
    // The two top bits become 10, so the fourth group starts with 8, 9, a or b, whatever was
    // drawn.
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u; // variant 1
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu, w[2] >> 16,
                  w[2] & 0xFFFFu, w[3]);
    return buf;
}
} // namespace

// ------------------------------------------------------------------ profile

void PlayerProfile::CreatePlayerProfile() {
    Engine::Log::Info("Creating player profile");
    const std::string now = ProgressionShared::NowLocalText();
    // The number comes from the seeded generator and may repeat between installs. It only makes a
    // readable nickname; the unique id is what tells players apart.
    const int number = Engine::Rng::Range(1000, 9999);
    if (SaveManager* s = SaveManager::Instance())
        s->SetPlayerName("Player#" + std::to_string(number));
    else
        Store::SetString(SaveManager::c_PlayerName, "Player#" + std::to_string(number));
    Store::SetString(K::PP_InstallationDate, now);
    // The id has to be stored before CreateBackendPlayer runs, since that method reads it back
    // through GetPlayerId. A stored id is also what tells CheckPlayerProfile on later launches
    // that a profile exists.
    Store::SetString(K::PP_PlayerUniqueId, MakeUniqueId());
    m_garage.BuildDefaultInventory();
    m_energy.SetEnergy(ProgressionShared::RemoteInt(K::RC_EnergyFirstCapacity));
    // Regeneration counts from this stamp, so it is written together with the first fill; without
    // it the launch restore would find no usable time.
    Store::SetString(K::PP_EnergyUpdateTime, ProgressionShared::NowLocalText());
    Store::ForceSave();
    CreateBackendPlayer();
}

// Sends whatever id, name and country are current, so it serves both for a new profile and for
// registering the player again after a failed update. No callback is passed, so a failure here
// does not start another attempt.
void PlayerProfile::CreateBackendPlayer() {
    if (auto* b = BackendManager::Instance())
        b->CreatePlayer(GetPlayerId(), GetPlayerName(), GetCountry(), nullptr);
    else
        Engine::Log::Warning("[Progression] No backend manager: the player is not registered online");
}

std::string PlayerProfile::GetPlayerId() { return Store::GetString(K::PP_PlayerUniqueId, ""); }

std::string PlayerProfile::GetPlayerName() {
    if (SaveManager* s = SaveManager::Instance()) return s->GetPlayerName();
    return Store::GetString(SaveManager::c_PlayerName, "Player");
}

void PlayerProfile::SetPlayerName(const std::string& name) { SetPlayerName(name, nullptr); }

// An unchanged name ends the call before anything is saved, sent or announced, and done is not
// called. Without a backend manager the name is still saved and announced, but done stays silent
// too, as there is no answer to pass on.
void PlayerProfile::SetPlayerName(const std::string& name, std::function<void(const std::string&)> done) {
    if (name == GetPlayerName()) return;
    if (SaveManager* s = SaveManager::Instance())
        s->SetPlayerName(name);
    else
        Store::SetString(SaveManager::c_PlayerName, name);
    if (auto* b = BackendManager::Instance())
        b->UpdatePlayer(GetPlayerId(), name, GetCountry(), [this, done = std::move(done)](const std::string& e) {
            OnPlayerUpdateFailed(e);
            if (done) done(e);
        });
    // Listeners hear of the new name right after the local save, without waiting for the backend,
    // and GetPlayerName already returns it.
    OnPlayerNicknameChanged.Invoke();
}

std::string PlayerProfile::GetCountry() const { return Engine::Application::SystemCountry(); }

// Backend callbacks come here on success as well, with an empty text that does nothing. Any error
// text registers the player again; the update, score or time that failed is not sent again from
// here.
void PlayerProfile::OnPlayerUpdateFailed(const std::string& error) {
    if (!error.empty()) CreateBackendPlayer();
}

void PlayerProfile::PostScoreOnBackend(const std::string& arena, int score, const std::string& postId) {
    if (auto* b = BackendManager::Instance())
        b->SendScore(
            GetPlayerId(), GetCountry(), arena, score, [this](const std::string& e) { OnPlayerUpdateFailed(e); },
            postId);
}

void PlayerProfile::PostTimeOnBackend(const std::string& arena, int time, const std::string& postId) {
    if (auto* b = BackendManager::Instance())
        b->SendRaceTime(
            GetPlayerId(), GetCountry(), arena, time, [this](const std::string& e) { OnPlayerUpdateFailed(e); },
            postId);
}

void PlayerProfile::ValidateCarOnBackEnd() {
    CarSticker* sticker = m_garage.GetCarSticker();
    if (auto* b = BackendManager::Instance())
        b->UpdateCar(GetPlayerId(), m_garage.GetEquipedCar(), std::to_string(m_garage.GetColorIndex()),
                     sticker ? sticker->Id : "", [this](const std::string& e) { OnPlayerUpdateFailed(e); });
}

// Although const, a true result writes to the save, so call it only when the survey will really be
// shown. The draw comes last: calls refused earlier do not advance the random generator, and a
// lost draw stores nothing, so a later call can draw again.
bool PlayerProfile::CanShowSurvey() const {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    SaveManager* save = SaveManager::Instance();
    if (!rc || !save) return false;
    // Trimming keeps stray spaces in the remote value from passing for a new address, because the
    // stored copy is trimmed too.
    const std::string url = Engine::Trim(rc->GetStringValue(ConstantKeys::RC_SurveyUrl));
    if (url.empty() || url == save->GetString(ConstantKeys::PP_SurveyUrl, "")) return false;
    if (save->GetLevel() < rc->GetIntValue(ConstantKeys::RC_SurveyMinRank)) return false;
    const float draw = Engine::Rng::Value();
    // The frequency is a percentage: at 25 the limit is 0.25, so a draw of 0.20 offers the survey
    // and 0.30 does not.
    if (draw > rc->GetFloatValue(ConstantKeys::RC_SurveyFrequency) / 100.0f) return false;
    save->SetBool(ConstantKeys::PP_SurveyAnswered, false);
    save->SetString(ConstantKeys::PP_SurveyUrl, url);
    save->ForceSave();
    return true;
}
