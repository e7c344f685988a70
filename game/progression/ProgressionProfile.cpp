// ProgressionManager: the player's profile, its mirror on the backend, and energy.
#include "game/progression/ProgressionManager.h"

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
    // Four 32-bit draws fill the 32 hex digits; six of the bits are then overwritten by the
    // version and variant marks.
    uint32_t w[4] = {rd(), rd(), rd(), rd()};
    w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u; // version 4
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u; // variant 1
    // The text is 36 characters, 32 digits and 4 dashes, so with its terminator it fits the
    // 40-byte buffer.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu, w[2] >> 16,
                  w[2] & 0xFFFFu, w[3]);
    return buf;
}
} // namespace

// ------------------------------------------------------------------ profile

void ProgressionManager::CheckPlayerProfile() {
    if (m_started) return; // once per launch
    // The flag also opens RefreshEnergy and OnApplicationPause, which do nothing until a profile
    // check has begun.
    m_started = true;
    if (GetPlayerId().empty())
        CreatePlayerProfile();
    else if (auto* b = BackendManager::Instance())
        b->EnsurePlayerRegistered(); // a profile from before player secrets claims its player
    // Read after the profile branch, so on a first launch it sees the inventory just built. A car
    // id missing from the catalogue is replaced by the default car.
    std::string car = GetEquipedCar();
    InventoryManager* inv = Inventory();
    if (inv && !inv->GetItem(car)) inv->EquipItem(m_defaultCar);
    MarkRoadCarsOnce();
    RefreshCarsBought();
    // Comes last because it needs the energy and time stamp that CreatePlayerProfile writes on a
    // first launch; there the stamp is moments old, so next to nothing is added.
    RestoreEnergyOnLaunch();
}

void ProgressionManager::CreatePlayerProfile() {
    Engine::Log::Info("Creating player profile");
    const std::string now = NowLocalText();
    const int number = Engine::Rng::Range(1000, 9999);
    if (SaveManager* s = SaveManager::Instance())
        s->SetPlayerName("Player#" + std::to_string(number));
    else
        Store::SetString(SaveManager::c_PlayerName, "Player#" + std::to_string(number));
    Store::SetString(K::PP_InstallationDate, now);
    Store::SetString(K::PP_PlayerUniqueId, MakeUniqueId());
    BuildDefaultInventory();
    SetEnergy(RemoteInt(K::RC_EnergyFirstCapacity));
    Store::SetString(K::PP_EnergyUpdateTime, NowLocalText());
    // The save is forced before the backend is contacted, so the id is handed to storage before a
    // player is registered under it.
    Store::ForceSave();
    CreateBackendPlayer();
}

void ProgressionManager::CreateBackendPlayer() {
    if (auto* b = BackendManager::Instance())
        b->CreatePlayer(GetPlayerId(), GetPlayerName(), GetCountry(), nullptr);
    else
        Engine::Log::Warning("[Progression] No backend manager: the player is not registered online");
}

std::string ProgressionManager::GetPlayerId() { return Store::GetString(K::PP_PlayerUniqueId, ""); }

std::string ProgressionManager::GetPlayerName() {
    if (SaveManager* s = SaveManager::Instance()) return s->GetPlayerName();
    return Store::GetString(SaveManager::c_PlayerName, "Player");
}

void ProgressionManager::SetPlayerName(const std::string& name) { SetPlayerName(name, nullptr); }

void ProgressionManager::SetPlayerName(const std::string& name, std::function<void(const std::string&)> done) {
    if (name == GetPlayerName()) return;
    if (SaveManager* s = SaveManager::Instance())
        s->SetPlayerName(name);
    else
        Store::SetString(SaveManager::c_PlayerName, name);
    // The name is already saved when the request leaves. If the update fails, the player is
    // registered again with that new name, and only then does the caller's done receive the error.
    if (auto* b = BackendManager::Instance())
        b->UpdatePlayer(GetPlayerId(), name, GetCountry(), [this, done](const std::string& e) {
            OnPlayerUpdateFailed(e);
            if (done) done(e);
        });
    OnPlayerNicknameChanged.Invoke();
}

std::string ProgressionManager::GetCountry() const { return Engine::Application::SystemCountry(); }

void ProgressionManager::OnPlayerUpdateFailed(const std::string& error) {
    if (!error.empty()) CreateBackendPlayer();
}

void ProgressionManager::PostScoreOnBackend(const std::string& arena, int score, const std::string& postId) {
    if (auto* b = BackendManager::Instance())
        b->SendScore(
            GetPlayerId(), GetCountry(), arena, score, [this](const std::string& e) { OnPlayerUpdateFailed(e); },
            postId);
}

void ProgressionManager::PostTimeOnBackend(const std::string& arena, int time, const std::string& postId) {
    if (auto* b = BackendManager::Instance())
        b->SendRaceTime(
            GetPlayerId(), GetCountry(), arena, time, [this](const std::string& e) { OnPlayerUpdateFailed(e); },
            postId);
}

// The equipped car, colour index and sticker go out together, read at call time, so call this
// after a change has been applied. No sticker is sent as an empty id.
void ProgressionManager::ValidateCarOnBackEnd() {
    CarSticker* sticker = GetCarSticker();
    if (auto* b = BackendManager::Instance())
        b->UpdateCar(GetPlayerId(), GetEquipedCar(), std::to_string(GetColorIndex()), sticker ? sticker->Id : "",
                     [this](const std::string& e) { OnPlayerUpdateFailed(e); });
}

// Copies the three rules into members. GetSecondsLeftForNextEnergy compares with the copied
// capacity, so this has to run again whenever the remote values change.
void ProgressionManager::RemoteConfigSet() {
    m_maxEnergyCapacity = MaxEnergyCapacity();
    m_energyArenaCost = EnergyArenaCost();
    m_energyEarnTime = EnergyEarnTime();
}

// ------------------------------------------------------------------ energy

int ProgressionManager::RemoteInt(const char* key) const {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    // A manager without its defaults is passed over, so early callers get the local table's value.
    if (rc && rc->HasDefaults()) return rc->GetIntValue(key);
    // Before the game manager registered the defaults (or in a scene without the remote
    // configuration), the local defaults table answers.
    static const auto table = RemoteConfigManager::DefaultTable();
    auto it = table.find(key);
    // Only an entry holding an int counts. A missing key or one of another type is logged and read
    // as 0, so callers must cope with 0, as EnergyEarnTime does.
    if (it != table.end())
        if (auto* i = std::get_if<int>(&it->second)) return *i;
    Engine::Log::Error(std::string("[Progression] No default for remote key : ") + key);
    return 0;
}

int ProgressionManager::MaxEnergyCapacity() const { return RemoteInt(K::RC_EnergyMaxCapacity); }
int ProgressionManager::EnergyArenaCost() const { return RemoteInt(K::RC_EnergyArenaCost); }

// The result is always above zero, and AddEnergy relies on that when it divides by it and takes
// the remainder.
int ProgressionManager::EnergyEarnTime() const {
    int v = RemoteInt(K::RC_EnergyEarnTime);
    if (v > 0) return v;
    // A point per 0 seconds has no meaning and would divide by zero: keep the shipped rule.
    static bool warned = false;
    // RefreshEnergy can ask for this value every frame, so the warning is given once per run to
    // keep the log readable.
    if (!warned) {
        warned = true;
        Engine::Log::Warning("[Progression] energy_earn_time " + std::to_string(v) +
                             " is not positive; using the default");
    }
    // Both at and get throw, so the default table must keep this key, with an int value.
    int def = std::get<int>(RemoteConfigManager::DefaultTable().at(K::RC_EnergyEarnTime));
    return def > 0 ? def : 720;
}

// Without an inventory the energy reads as 0, which looks like an empty meter to the callers.
int ProgressionManager::GetEnergy() {
    InventoryManager* inv = Inventory();
    return inv ? inv->GetCurrency(c_Energy) : 0;
}

// The argument type picks the overload: an int is a number of points, a double is elapsed seconds.
// Passing seconds as an int would credit them as points. The event fires even for an amount of 0.
void ProgressionManager::AddEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void ProgressionManager::SetEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void ProgressionManager::SetMaxEnergy() { SetEnergy(MaxEnergyCapacity()); }

// Turns seconds into whole points and keeps the rest in the timer. With an earn time of 720, 1500
// seconds give 2 points and leave 60 on the timer.
void ProgressionManager::AddEnergy(double timeSpent) {
    const int capacity = MaxEnergyCapacity();
    // At or above capacity nothing changes, so energy that already exceeds the limit is not cut
    // down by the clamp further on.
    if (GetEnergy() >= capacity) return;
    // A clock set back gives a negative time: it earns nothing and takes nothing away.
    float t = std::max(0.0f, static_cast<float>(timeSpent));
    float e = static_cast<float>(EnergyEarnTime());
    int gained = static_cast<int>(std::floor(t / e));
    // The timer is replaced, not increased. Callers that want earlier progress counted must pass
    // it in, as RefreshEnergy and OnApplicationPause do by passing the timer itself.
    m_nextLifeTimer = std::fmod(t, e);
    AddEnergy(gained);
    // Points are added first and then cut: at 4 of 5, a gain of 3 reaches 7 and is set back to 5.
    // The leftover seconds are dropped, since a full meter is not working towards a point.
    if (GetEnergy() > capacity) {
        SetEnergy(capacity);
        m_nextLifeTimer = 0.0;
    }
    // With no point gained the old stamp stays, so a wait too short to earn one still counts at
    // the next launch.
    if (gained >= 1) Store::SetString(K::PP_EnergyUpdateTime, NowLocalText());
}

bool ProgressionManager::HasEnoughEnergyToPlay() { return GetEnergy() >= EnergyArenaCost(); }
bool ProgressionManager::HasMaxEnergy() { return GetEnergy() >= MaxEnergyCapacity(); }

// Callers must start the game only on true; on false no energy is taken, no event fires and the
// game is not counted.
bool ProgressionManager::ConsumeEnergyToPlay() {
    if (!HasEnoughEnergyToPlay()) return false;
    InventoryManager* inv = Inventory();
    if (!inv) return false;
    // Writes the wallet directly instead of through SetEnergy, which would announce the spending
    // as energy earned. The floor of 0 keeps the balance from going negative.
    inv->SetCurrency(c_Energy, std::max(0, GetEnergy() - EnergyArenaCost()));
    OnEnergySpent.Invoke();
    ++m_gamesCount;
    return true;
}

void ProgressionManager::RestoreEnergyOnLaunch() {
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    const std::string stored = Store::GetString(K::PP_EnergyUpdateTime, "");
    Engine::Log::Info("LAST ENERGY SAVE : " + stored);
    // The result is empty when the stored text cannot be parsed, and negative when the stamp lies
    // ahead of the clock; both take the repair branch.
    std::optional<double> since = SecondsSince(stored);
    if (!since || *since < 0) {
        // A missing or damaged stamp, or one in the future (the clock was set back): count from
        // now on, so regeneration resumes instead of waiting for the old time to come back.
        Engine::Log::Warning("[Progression] Energy time stamp '" + stored + "' is unusable; counting from now");
        Store::SetString(K::PP_EnergyUpdateTime, NowLocalText());
        // Zero seconds then pass through the normal path below, which adds no point and sets the
        // timer to 0.
        since = 0.0;
    }
    Engine::Log::Info("RESTORE ENERGY : " + std::to_string(static_cast<long long>(*since)));
    // The value is a double, so this is the overload that takes seconds.
    AddEnergy(*since);
}

void ProgressionManager::RefreshEnergy(float dt) {
    if (!m_started) return; // no profile yet: nothing to regenerate
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    m_nextLifeTimer += std::max(0.0f, dt);
    // The comparison is strict: with an earn time of 720, a timer at exactly 720 waits for the
    // next frame. Passing the whole timer lets one long frame earn several points.
    if (m_nextLifeTimer > static_cast<double>(EnergyEarnTime())) AddEnergy(m_nextLifeTimer);
}

void ProgressionManager::OnApplicationPause(bool isPause) {
    if (!m_started) return;
    const int64_t now = DateHelper::NowUnix();
    if (isPause) {
        // Wall-clock time is noted here because RefreshEnergy counts only the frame times it is
        // given.
        m_pauseTime = now;
        m_hasPauseTime = true;
        return;
    }
    // A resume with no pause recorded counts as zero seconds away, instead of measuring from an
    // unset time.
    if (!m_hasPauseTime) m_pauseTime = now;
    // A clock set back while paused credits nothing.
    double paused = std::max<double>(0.0, static_cast<float>(now - m_pauseTime));
    // Time away joins the progress already made: a timer at 700 plus 800 seconds paused is 1500,
    // which at 720 per point gives 2 points and leaves 60.
    m_nextLifeTimer += paused;
    AddEnergy(m_nextLifeTimer);
}

int ProgressionManager::GetSecondsLeftForNextEnergy() {
    if (GetEnergy() >= m_maxEnergyCapacity) return 0;
    // Paused seconds can push the timer past the earn time until the next step: never below 0.
    return std::max(
        0, static_cast<int>(RoundHalfEven(static_cast<float>(EnergyEarnTime()) - static_cast<float>(m_nextLifeTimer))));
}

int ProgressionManager::GetSecondsLeftForFullEnergy() {
    const int capacity = MaxEnergyCapacity();
    const int energy = GetEnergy();
    if (energy >= capacity) return 0;
    // The point in progress is covered by the first term, hence the minus one. At 2 of 5 with 300
    // seconds left and 720 per point, the result is 300 + 720 * 2 = 1740.
    return GetSecondsLeftForNextEnergy() + EnergyEarnTime() * (capacity - energy - 1);
}

// SecondsSince parses this same text back, so the format written here and the one
// DateHelper::Parse reads must stay in step.
std::string ProgressionManager::NowLocalText() const {
    return DateHelper::Format(DateHelper::ToLocal(DateHelper::NowUnix()));
}

std::optional<double> ProgressionManager::SecondsSince(const std::string& localText) const {
    // Unreadable text, including the empty default for a missing key, must be told apart from zero
    // seconds, so it gives no value rather than 0.
    std::optional<DateTime> dt = DateHelper::Parse(localText);
    if (!dt) return std::nullopt;
    // The stored text is local wall-clock time without a zone. It is turned back into an
    // absolute instant with the zone rules in force at that date, so a daylight-saving change
    // between the two moments does not add or remove an hour.
    return static_cast<double>(DateHelper::NowUnix() - DateHelper::FromLocal(*dt));
}

// The gates run from configuration to address, rank and draw. The address is stored only once all
// have passed, so a player still below the rank stays eligible for the same survey later.
bool ProgressionManager::CanShowSurvey() const {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    SaveManager* save = SaveManager::Instance();
    if (!rc || !save) return false;
    const std::string url = Engine::Trim(rc->GetStringValue(ConstantKeys::RC_SurveyUrl));
    if (url.empty() || url == save->GetString(ConstantKeys::PP_SurveyUrl, "")) return false;
    if (save->GetLevel() < rc->GetIntValue(ConstantKeys::RC_SurveyMinRank)) return false;
    const float draw = Engine::Rng::Value();
    if (draw > rc->GetFloatValue(ConstantKeys::RC_SurveyFrequency) / 100.0f) return false;
    save->SetBool(ConstantKeys::PP_SurveyAnswered, false);
    save->SetString(ConstantKeys::PP_SurveyUrl, url);
    // Saved before true is returned, so the offer is on record before the caller can show the
    // survey.
    save->ForceSave();
    return true;
}
