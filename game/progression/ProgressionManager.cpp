#include "game/progression/ProgressionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/progression/EconomyContent.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionStore.h"
#include "game/services/BackendManager.h"
#include "game/services/RemoteConfigManager.h"

REGISTER_COMPONENT(ProgressionManager)

namespace Store = ProgressionStore;
using K = ConstantKeys;

namespace {
constexpr const char* c_Coin = "coin";
constexpr const char* c_Energy = "energy";
constexpr const char* c_Exp = "exp";
constexpr const char* c_CarType = "car";
constexpr const char* c_StickerType = "sticker";

InventoryManager* Inventory() {
    InventoryManager* inv = InventoryManager::Instance();
    if (!inv) Engine::Log::Error("[Progression] No inventory manager in the scene");
    return inv;
}

// A per-install identifier: 128 random bits from the system's entropy source, not from the
// game's seeded generator, so two installs started with the same --seed still differ.
std::string MakeUniqueId() {
    std::random_device rd;
    char buf[40];
    uint32_t w[4] = {rd(), rd(), rd(), rd()};
    w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u; // version 4
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u; // variant 1
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu, w[2] >> 16,
                  w[2] & 0xFFFFu, w[3]);
    return buf;
}

// Round to nearest, halves to even (the default floating-point rounding mode).
long RoundHalfEven(float v) { return std::lrint(v); }
} // namespace

// ------------------------------------------------------------------ lifecycle

void ProgressionManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_settings", m_settingsFile);
    f.Get("m_ranks", m_ranksFile);
    f.Get("m_unlocks", m_unlocksFile);
    f.Get("m_carColors", m_paletteFile);
    f.Get("m_defaultCar", m_defaultCar);
    LoadContent();
}

void ProgressionManager::Awake() {
    if (!RegisterSingleton()) return;
    if (!m_loaded) LoadContent();
    RegisterConsoleCommands();
}

void ProgressionManager::Start() {
    // Leaderboards show the player's own row with the car equipped now.
    if (BackendManager* backend = BackendManager::Instance())
        backend->m_equippedCar = [] {
            ProgressionManager* pm = ProgressionManager::Instance();
            return pm ? pm->GetEquipedCar() : std::string();
        };
}

void ProgressionManager::LoadContent() {
    m_settings = EconomyContent::LoadSettings(m_settingsFile);
    m_ranks = EconomyContent::LoadRanks(m_ranksFile);
    m_unlocks = EconomyContent::LoadUnlocks(m_unlocksFile);
    m_carColors = EconomyContent::LoadPalette(m_paletteFile);
    m_loaded = true;
}

void ProgressionManager::Update() { RefreshEnergy(Engine::Time::deltaTime); }

// ------------------------------------------------------------------ profile

void ProgressionManager::CheckPlayerProfile() {
    if (m_started) return; // once per launch
    m_started = true;
    if (GetPlayerId().empty()) CreatePlayerProfile();
    std::string car = GetEquipedCar();
    InventoryManager* inv = Inventory();
    if (inv && !inv->GetItem(car)) inv->EquipItem(m_defaultCar);
    RefreshCarsBought();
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

void ProgressionManager::SetPlayerName(const std::string& name) {
    if (name == GetPlayerName()) return;
    if (SaveManager* s = SaveManager::Instance())
        s->SetPlayerName(name);
    else
        Store::SetString(SaveManager::c_PlayerName, name);
    if (auto* b = BackendManager::Instance())
        b->UpdatePlayer(GetPlayerId(), name, GetCountry(), [this](const std::string& e) { OnPlayerUpdateFailed(e); });
    OnPlayerNicknameChanged.Invoke();
}

std::string ProgressionManager::GetCountry() const { return Engine::Application::SystemCountry(); }

void ProgressionManager::OnPlayerUpdateFailed(const std::string& error) {
    if (!error.empty()) CreateBackendPlayer();
}

void ProgressionManager::PostScoreOnBackend(const std::string& arena, int score) {
    if (auto* b = BackendManager::Instance())
        b->SendScore(GetPlayerId(), GetCountry(), arena, score, [this](const std::string& e) { OnPlayerUpdateFailed(e); });
}

void ProgressionManager::PostTimeOnBackend(const std::string& arena, int time) {
    if (auto* b = BackendManager::Instance())
        b->SendRaceTime(GetPlayerId(), GetCountry(), arena, time, [this](const std::string& e) { OnPlayerUpdateFailed(e); });
}

void ProgressionManager::ValidateCarOnBackEnd() {
    CarSticker* sticker = GetCarSticker();
    if (auto* b = BackendManager::Instance())
        b->UpdateCar(GetPlayerId(), GetEquipedCar(), std::to_string(GetColorIndex()), sticker ? sticker->Id : "",
                     [this](const std::string& e) { OnPlayerUpdateFailed(e); });
}

void ProgressionManager::RemoteConfigSet() {
    m_maxEnergyCapacity = MaxEnergyCapacity();
    m_energyArenaCost = EnergyArenaCost();
    m_energyEarnTime = EnergyEarnTime();
}

// ------------------------------------------------------------------ energy

int ProgressionManager::RemoteInt(const char* key) const {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    if (rc && rc->HasDefaults()) return rc->GetIntValue(key);
    // Before the game manager registered the defaults (or in a scene without the remote
    // configuration), the local defaults table answers.
    static const auto table = RemoteConfigManager::DefaultTable();
    auto it = table.find(key);
    if (it != table.end())
        if (auto* i = std::get_if<int>(&it->second)) return *i;
    Engine::Log::Error(std::string("[Progression] No default for remote key : ") + key);
    return 0;
}

int ProgressionManager::MaxEnergyCapacity() const { return RemoteInt(K::RC_EnergyMaxCapacity); }
int ProgressionManager::EnergyArenaCost() const { return RemoteInt(K::RC_EnergyArenaCost); }

int ProgressionManager::EnergyEarnTime() const {
    int v = RemoteInt(K::RC_EnergyEarnTime);
    if (v > 0) return v;
    // A point per 0 seconds has no meaning and would divide by zero: keep the shipped rule.
    static bool warned = false;
    if (!warned) {
        warned = true;
        Engine::Log::Warning("[Progression] energy_earn_time " + std::to_string(v) + " is not positive; using the default");
    }
    int def = std::get<int>(RemoteConfigManager::DefaultTable().at(K::RC_EnergyEarnTime));
    return def > 0 ? def : 720;
}

int ProgressionManager::GetEnergy() {
    InventoryManager* inv = Inventory();
    return inv ? inv->GetCurrency(c_Energy) : 0;
}

void ProgressionManager::AddEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void ProgressionManager::SetEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void ProgressionManager::SetMaxEnergy() { SetEnergy(MaxEnergyCapacity()); }

void ProgressionManager::AddEnergy(double timeSpent) {
    const int capacity = MaxEnergyCapacity();
    if (GetEnergy() >= capacity) return;
    // A clock set back gives a negative time: it earns nothing and takes nothing away.
    float t = std::max(0.0f, static_cast<float>(timeSpent));
    float e = static_cast<float>(EnergyEarnTime());
    int gained = static_cast<int>(std::floor(t / e));
    m_nextLifeTimer = std::fmod(t, e);
    AddEnergy(gained);
    if (GetEnergy() > capacity) {
        SetEnergy(capacity);
        m_nextLifeTimer = 0.0;
    }
    if (gained >= 1) Store::SetString(K::PP_EnergyUpdateTime, NowLocalText());
}

bool ProgressionManager::HasEnoughEnergyToPlay() { return GetEnergy() >= EnergyArenaCost(); }
bool ProgressionManager::HasMaxEnergy() { return GetEnergy() >= MaxEnergyCapacity(); }

bool ProgressionManager::ConsumeEnergyToPlay() {
    if (!HasEnoughEnergyToPlay()) return false;
    InventoryManager* inv = Inventory();
    if (!inv) return false;
    inv->SetCurrency(c_Energy, std::max(0, GetEnergy() - EnergyArenaCost()));
    OnEnergySpent.Invoke();
    ++m_gamesCount;
    return true;
}

void ProgressionManager::RestoreEnergyOnLaunch() {
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    const std::string stored = Store::GetString(K::PP_EnergyUpdateTime, "");
    Engine::Log::Info("LAST ENERGY SAVE : " + stored);
    std::optional<double> since = SecondsSince(stored);
    if (!since || *since < 0) {
        // A missing or damaged stamp, or one in the future (the clock was set back): count from
        // now on, so regeneration resumes instead of waiting for the old time to come back.
        Engine::Log::Warning("[Progression] Energy time stamp '" + stored + "' is unusable; counting from now");
        Store::SetString(K::PP_EnergyUpdateTime, NowLocalText());
        since = 0.0;
    }
    Engine::Log::Info("RESTORE ENERGY : " + std::to_string(static_cast<long long>(*since)));
    AddEnergy(*since);
}

void ProgressionManager::RefreshEnergy(float dt) {
    if (!m_started) return; // no profile yet: nothing to regenerate
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    m_nextLifeTimer += std::max(0.0f, dt);
    if (m_nextLifeTimer > static_cast<double>(EnergyEarnTime())) AddEnergy(m_nextLifeTimer);
}

void ProgressionManager::OnApplicationPause(bool isPause) {
    if (!m_started) return;
    const int64_t now = DateHelper::NowUnix();
    if (isPause) {
        m_pauseTime = now;
        m_hasPauseTime = true;
        return;
    }
    if (!m_hasPauseTime) m_pauseTime = now;
    // A clock set back while paused credits nothing.
    double paused = std::max<double>(0.0, static_cast<float>(now - m_pauseTime));
    m_nextLifeTimer += paused;
    AddEnergy(m_nextLifeTimer);
}

int ProgressionManager::GetSecondsLeftForNextEnergy() {
    if (GetEnergy() >= m_maxEnergyCapacity) return 0;
    // Paused seconds can push the timer past the earn time until the next step: never below 0.
    return std::max(0, static_cast<int>(RoundHalfEven(static_cast<float>(EnergyEarnTime()) -
                                                      static_cast<float>(m_nextLifeTimer))));
}

int ProgressionManager::GetSecondsLeftForFullEnergy() {
    const int capacity = MaxEnergyCapacity();
    const int energy = GetEnergy();
    if (energy >= capacity) return 0;
    return GetSecondsLeftForNextEnergy() + EnergyEarnTime() * (capacity - energy - 1);
}

std::string ProgressionManager::NowLocalText() const {
    return DateHelper::Format(DateHelper::ToLocal(DateHelper::NowUnix()));
}

std::optional<double> ProgressionManager::SecondsSince(const std::string& localText) const {
    std::optional<DateTime> dt = DateHelper::Parse(localText);
    if (!dt) return std::nullopt;
    // The stored text is local wall-clock time without a zone. It is turned back into an
    // absolute instant with the zone rules in force at that date, so a daylight-saving change
    // between the two moments does not add or remove an hour.
    return static_cast<double>(DateHelper::NowUnix() - DateHelper::FromLocal(*dt));
}

// ------------------------------------------------------------------ experience and ranks

int ProgressionManager::GetRank() {
    if (SaveManager* s = SaveManager::Instance()) return s->GetLevel();
    return Store::GetInt(SaveManager::c_LevelSave, 1);
}

int ProgressionManager::GetCurrentExperience() {
    InventoryManager* inv = Inventory();
    return inv ? inv->GetCurrency(c_Exp) : 0;
}

void ProgressionManager::AddExperience(int value) {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, GetCurrentExperience() + value);
}

void ProgressionManager::ResetExperience() {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, 0);
    Store::ForceSave();
}

int ProgressionManager::GetExperienceToRank(int rank) const { return m_ranks.GetExperienceToRank(rank); }

float ProgressionManager::GetExperienceProgress() {
    int goal = GetExperienceToRank(GetRank() + 1);
    if (goal <= 0) return 0.0f;
    return static_cast<float>(GetCurrentExperience()) / static_cast<float>(goal);
}

int ProgressionManager::GetExperiencePerPosition(int p) const {
    int value = 0;
    const auto& rows = m_settings.CoinsPerPosition;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Position < p) break;
        value = it->Experience;
    }
    return value;
}

int ProgressionManager::ComputeResultExperience(int position, bool doubleXP, const std::string& levelId, int extraXPFirstPlay) {
    int xp = GetExperiencePerPosition(position);
    if (doubleXP) xp *= 2;
    if (!levelId.empty() && !HasPlayed(levelId)) {
        xp += extraXPFirstPlay;
        SetPlayed(levelId);
    }
    return xp;
}

std::vector<ProgressionManager::ExperienceStep> ProgressionManager::CollectExperience(int collected) {
    std::vector<ExperienceStep> steps;
    int rank = GetRank();
    while (collected > 0) {
        const int current = GetCurrentExperience();
        const int goal = GetExperienceToRank(rank + 1);
        if (goal <= 0) {
            // No goal for this rank (the table does not cover it): keep the experience rather
            // than climbing ranks without end.
            Engine::Log::Error("[Progression] No experience goal to leave rank " + std::to_string(rank));
            AddExperience(collected);
            break;
        }
        const int toGoal = goal - current;
        ExperienceStep step;
        step.rank = rank;
        step.fromExp = current;
        step.goal = goal;
        step.fromFill = std::clamp(static_cast<float>(current) / static_cast<float>(goal), 0.0f, 1.0f);
        step.toFill = std::min(1.0f, static_cast<float>(current + collected) / static_cast<float>(goal));
        if (current + collected >= goal) {
            // Rank first, then the reset that flushes: both reach the disk together.
            if (SaveManager* s = SaveManager::Instance())
                s->SetLevel(rank + 1);
            else
                Store::SetInt(SaveManager::c_LevelSave, rank + 1);
            ResetExperience();
            ++rank;
            step.rankUp = true;
            Engine::Log::Info("[Progression] Rank up : " + std::to_string(rank));
        } else {
            AddExperience(collected);
        }
        steps.push_back(step);
        collected -= toGoal;
        if (step.rankUp) OnRankUp.Invoke(rank);
    }
    // The carry-over of the last step is kept too.
    if (!steps.empty()) Store::ForceSave();
    return steps;
}

float ProgressionManager::GetRankDamageMultiplier() const { return GetRankDamageMultiplier(m_matchStartTime); }

float ProgressionManager::GetRankDamageMultiplier(double matchStart) const {
    const auto& r = m_settings.DamageMultiplierPerPlayersLeft;
    double t = (Engine::Time::realtimeSinceStartup - matchStart) / static_cast<double>(m_settings.MaxDamagesTime);
    float tt = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return r.min + tt * (r.max - r.min);
}

int ProgressionManager::GetDoubleXPArenaIndex(int unlockedArenas) const {
    if (unlockedArenas <= 0 || unlockedArenas < m_settings.DoubleXPMinArenas) return -1;
    if (m_settings.DoubleXPModulo <= 0 || m_gamesCount % m_settings.DoubleXPModulo != 0) return -1;
    // Seeded with the games count and the arena count, so the pick stays the same while the
    // player browses and changes only once a level is started or an arena unlocked.
    std::mt19937 gen(static_cast<uint32_t>(m_gamesCount + unlockedArenas));
    return static_cast<int>(gen() % static_cast<uint32_t>(unlockedArenas));
}

// ------------------------------------------------------------------ unlocks

int ProgressionManager::GetUnlockRank() { return Store::GetInt(K::PP_UnlockRank, 1); }
void ProgressionManager::SetUnlockRank(int value) { Store::SetInt(K::PP_UnlockRank, value); }

UnlockContent ProgressionManager::GetContentUnlockedAtRank(int rank) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Rank == rank) return u;
    const auto& roll = m_unlocks.EndGameRoll;
    if (roll.empty()) return UnlockContent{rank, UnlockType::None, ""};
    const int n = static_cast<int>(roll.size());
    UnlockContent c = roll[static_cast<size_t>(((rank % n) + n) % n)];
    c.Rank = rank;
    return c;
}

int ProgressionManager::GetContentUnlockRank(const std::string& contentId) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Value == contentId) return u.Rank;
    return -1;
}

bool ProgressionManager::IsContentUnlocked(const std::string& contentId) {
    int rank = GetContentUnlockRank(contentId);
    return rank >= 0 && GetUnlockRank() >= rank;
}

int ProgressionManager::GetNextUnlockRank(bool useLevelRank) {
    const int r = useLevelRank ? GetRank() : GetUnlockRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Rank > r) return u.Rank - r;
    return -1;
}

std::vector<std::string> ProgressionManager::GetUnlockedBonusses() {
    std::vector<std::string> out;
    const int unlockRank = GetUnlockRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Bonus && u.Rank <= unlockRank) out.push_back(u.Value);
    return out;
}

std::optional<UnlockContent> ProgressionManager::GetCurrentUnlockedContentToClaim() {
    const int unlockRank = GetUnlockRank();
    if (GetRank() > unlockRank) return GetContentUnlockedAtRank(unlockRank + 1);
    return std::nullopt;
}

std::vector<UnlockContent> ProgressionManager::GetClaimableRewards(int limit) {
    std::vector<UnlockContent> out;
    const int rank = GetRank();
    for (int r = GetUnlockRank() + 1; r <= rank && static_cast<int>(out.size()) < limit; ++r)
        out.push_back(GetContentUnlockedAtRank(r));
    return out;
}

std::optional<UnlockContent> ProgressionManager::ClaimNextReward() {
    std::optional<UnlockContent> c = GetCurrentUnlockedContentToClaim();
    if (!c) return std::nullopt;
    SetUnlockRank(GetUnlockRank() + 1);
    ApplyReward(*c);
    Store::ForceSave();
    return c;
}

UnlockContent ProgressionManager::ClaimRewardOfCurrentRank() {
    const int rank = GetRank();
    UnlockContent c = GetContentUnlockedAtRank(rank);
    if (GetUnlockRank() < rank) {
        SetUnlockRank(rank);
        ApplyReward(c);
        Store::ForceSave();
    }
    return c;
}

void ProgressionManager::ApplyReward(const UnlockContent& c) {
    Engine::Log::Info(std::string("[Progression] Reward claimed : ") + UnlockTypeName(c.Type) + " " + c.Value);
    switch (c.Type) {
    case UnlockType::None:
    case UnlockType::Bonus: break;
    case UnlockType::Car:
        RefreshCarsBought();
        SetLastCarUnlocked(c.Value);
        if (OwnsCar(c.Value)) EquipCar(c.Value);
        break;
    case UnlockType::Race: SetLastArenaUnlocked(c.Value); break;
    case UnlockType::Coins:
    case UnlockType::Energy: {
        // Amounts were checked when the road loaded; a damaged one adds nothing.
        char* end = nullptr;
        long v = std::strtol(c.Value.c_str(), &end, 10);
        if (c.Value.empty() || *end || v < 0 || v > 1000000000) {
            Engine::Log::Error("[Progression] Invalid reward amount : " + c.Value);
            break;
        }
        if (c.Type == UnlockType::Coins) {
            if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Coin, static_cast<int>(v));
        } else {
            AddEnergy(static_cast<int>(v));
        }
        break;
    }
    }
}

std::string ProgressionManager::GetPreviewForUnlock(const UnlockContent& c,
                                                    const std::function<BonusFamily(const std::string&)>& familyOf) const {
    return m_unlocks.GetSpriteForUnlock(c, familyOf);
}
std::string ProgressionManager::GetBackgroundForUnlock(const UnlockContent& c) const {
    return m_unlocks.GetBackgroundForUnlock(c);
}

void ProgressionManager::SetLastArenaUnlocked(const std::string& id) { Store::SetString(K::PP_LastArenaUnlock, id); }
void ProgressionManager::ClearLastArenaUnlocked() { Store::SetString(K::PP_LastArenaUnlock, ""); }
std::string ProgressionManager::GetLastArenaUnlocked() { return Store::GetString(K::PP_LastArenaUnlock, ""); }
void ProgressionManager::SetLastCarUnlocked(const std::string& id) { Store::SetString(K::PP_LastCarUnlock, id); }
void ProgressionManager::ClearLastCarUnlocked() { Store::SetString(K::PP_LastCarUnlock, ""); }
std::string ProgressionManager::GetLastCarUnlocked() { return Store::GetString(K::PP_LastCarUnlock, ""); }

void ProgressionManager::RefreshCarsBought() {
    InventoryManager* inv = Inventory();
    if (!inv) return;
    const int rank = GetRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Car && u.Rank <= rank && !OwnsCar(u.Value)) inv->BuyItem(u.Value, true);
}

std::vector<std::string> ProgressionManager::ValidateUnlocks(const UnlockData::Known& known) const {
    return m_unlocks.ValidateUnlocks(known);
}

// ------------------------------------------------------------------ cars

CarStats* ProgressionManager::GetCarStats(const std::string& carId) const {
    InventoryManager* inv = InventoryManager::Instance();
    return inv ? dynamic_cast<CarStats*>(inv->GetItem(carId)) : nullptr;
}

namespace {
const char* StatPrefix(ProgressionManager::Stat s) {
    switch (s) {
    case ProgressionManager::Stat::Speed: return K::PP_CarSpeedLevel;
    case ProgressionManager::Stat::Steer: return K::PP_CarSteerLevel;
    case ProgressionManager::Stat::Strength: return K::PP_CarStrengthLevel;
    }
    return K::PP_CarSpeedLevel;
}
} // namespace

int ProgressionManager::GetStat(const std::string& idIn, Stat stat) {
    const std::string id = idIn.empty() ? GetEquipedCar() : idIn;
    if (!GetCarStats(id)) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + id);
        return 0;
    }
    const std::string key = StatPrefix(stat) + id;
    int v = Store::GetInt(key, -1);
    if (v < 0) {
        WriteDefaultStats(id);
        v = Store::GetInt(key, -1);
    }
    return std::max(v, 0);
}

int ProgressionManager::GetSpeed(const std::string& id) { return GetStat(id, Stat::Speed); }
int ProgressionManager::GetSteer(const std::string& id) { return GetStat(id, Stat::Steer); }
int ProgressionManager::GetStrength(const std::string& id) { return GetStat(id, Stat::Strength); }

void ProgressionManager::WriteDefaultStats(const std::string& id) {
    CarStats* car = GetCarStats(id);
    if (!car) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + id);
        return;
    }
    Store::SetInt(K::PP_CarSpeedLevel + id, car->BaseSpeed);
    Store::SetInt(K::PP_CarSteerLevel + id, car->BaseSteer);
    Store::SetInt(K::PP_CarStrengthLevel + id, car->BaseStrength);
}

void ProgressionManager::UpgradeSpeed(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarSpeedLevel + carId, GetSpeed(carId) + 1);
    Store::ForceSave();
}
void ProgressionManager::UpgradeSteer(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarSteerLevel + carId, GetSteer(carId) + 1);
    Store::ForceSave();
}
void ProgressionManager::UpgradeStrength(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarStrengthLevel + carId, GetStrength(carId) + 1);
    Store::ForceSave();
}

int ProgressionManager::GetUpgradeCost(int targetLevel) const {
    const float rounded = static_cast<float>(std::max(1, m_settings.UpgradeRoundedValue));
    float raw = (m_settings.UpgradeCostCoef * static_cast<float>(targetLevel - 1) + m_settings.UpgradeCostOrigin) / rounded;
    return static_cast<int>(std::floor(raw)) * static_cast<int>(rounded);
}

bool ProgressionManager::BuyUpgrade(const std::string& carId, Stat stat) {
    if (!GetCarStats(carId)) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + carId);
        return false;
    }
    if (!OwnsCar(carId)) return false;
    const int level = GetStat(carId, stat);
    if (level >= c_MaxUpgradeLevel) return false;
    const int cost = GetUpgradeCost(level + 1);
    InventoryManager* inv = Inventory();
    if (!inv || inv->GetCurrency(c_Coin) < cost) return false;
    inv->AddCurrency(c_Coin, -cost);
    switch (stat) {
    case Stat::Speed: UpgradeSpeed(carId); break;
    case Stat::Steer: UpgradeSteer(carId); break;
    case Stat::Strength: UpgradeStrength(carId); break;
    }
    Engine::Log::Info("[Progression] Upgrade bought : " + carId + " " + StatPrefix(stat) + " level " +
                      std::to_string(level + 1) + " for " + std::to_string(cost) + " coins");
    return true;
}

std::string ProgressionManager::GetEquipedCar() {
    InventoryManager* inv = Inventory();
    if (!inv) return m_defaultCar;
    auto cars = inv->GetItems(c_CarType, InventoryItemState::EQUIPPED);
    if (cars.empty()) {
        BuildDefaultInventory();
        cars = inv->GetItems(c_CarType, InventoryItemState::EQUIPPED);
    }
    return cars.empty() ? m_defaultCar : cars.front()->Id;
}

bool ProgressionManager::OwnsCar(const std::string& id) {
    InventoryManager* inv = Inventory();
    return inv && inv->GetItem(id) && inv->GetItemState(id) != InventoryItemState::NONE;
}

bool ProgressionManager::EquipCar(const std::string& id) {
    if (!OwnsCar(id)) {
        Engine::Log::Warning("Car " + id + " is not owned");
        return false;
    }
    Inventory()->EquipItem(id);
    return true;
}

void ProgressionManager::BuildDefaultInventory() {
    Engine::Log::Info("DEFAULT INVENTORY");
    InventoryManager* inv = Inventory();
    if (!inv) return;
    for (InventoryItem* s : inv->GetItems(c_StickerType)) {
        if (s->CurrencyType != "free") continue;
        Engine::Log::Info("BUY : " + s->Id);
        inv->BuyItem(s->Id, true);
    }
    if (!OwnsCar(m_defaultCar)) {
        inv->BuyItem(m_defaultCar, true);
        WriteDefaultStats(m_defaultCar);
    }
    inv->EquipItem(m_defaultCar);
}

int ProgressionManager::GetColorIndex() { return Store::GetInt(K::PP_CarColor, 0); }
void ProgressionManager::SetColorIndex(int i) { Store::SetInt(K::PP_CarColor, i); }

glm::vec4 ProgressionManager::GetColorFromIndex(int index) const {
    const auto& colors = m_carColors.Colors;
    if (colors.empty()) return glm::vec4(1.0f);
    const int n = static_cast<int>(colors.size());
    // A negative stored index (a damaged store) still names a palette colour.
    return colors[static_cast<size_t>(((index % n) + n) % n)];
}

glm::vec4 ProgressionManager::GetColor() { return GetColorFromIndex(GetColorIndex()); }

CarSticker* ProgressionManager::GetCarSticker() {
    InventoryManager* inv = Inventory();
    if (!inv) return nullptr;
    auto stickers = inv->GetItems(c_StickerType, InventoryItemState::EQUIPPED);
    return stickers.empty() ? nullptr : dynamic_cast<CarSticker*>(stickers.front());
}

void ProgressionManager::SetCarSticker(const std::string& stickerId) {
    if (InventoryManager* inv = Inventory()) inv->EquipItem(stickerId);
}

void ProgressionManager::AddPlayerKill() {
    if (InventoryManager* inv = Inventory()) inv->AddTempCurrency(c_Coin, m_settings.CoinsPerKill);
}

void ProgressionManager::AddBossKill() {
    if (InventoryManager* inv = Inventory()) inv->AddTempCurrency(c_Coin, m_settings.CoinsPerBossKill);
}

int ProgressionManager::GetCoinsPerPosition(int p) const {
    int value = 0;
    const auto& rows = m_settings.CoinsPerPosition;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Position < p) break;
        value = it->Coins;
    }
    return value;
}

ProgressionManager::DrivingValues ProgressionManager::GetDrivingValues(const CarStats& car, int speed, int steer, int strength,
                                                                       bool raceLevel) const {
    const GeneralSettings& s = m_settings;
    const float speedMul = raceLevel ? s.RaceSpeedMultiplier : s.ArenaSpeedMultiplier;
    const float steerMul = raceLevel ? s.RaceSteeringMultiplier : s.ArenaSteeringMultiplier;
    const float damageMul = raceLevel ? s.RaceDamageMultiplier : s.ArenaDamageMultiplier;
    const float weightMul = raceLevel ? s.RaceWeightMultiplier : s.ArenaWeightMultiplier;
    const CarStatsRange& p = *car.StatsProfile;
    const float coef = s.StatsCoefMultiplier;
    DrivingValues v;
    v.maxVelocity = CarStatsRange::GetRangeValue(p.VelocityRange, speed, coef) * speedMul;
    v.acceleration = CarStatsRange::GetRangeValue(p.AccelerationRange, speed, coef) * speedMul;
    v.steering = CarStatsRange::GetRangeValue(p.SteeringRange, steer, coef) * steerMul;
    v.damageMultiplier = CarStatsRange::GetRangeValue(p.DamageMultiplierRange, 5 - std::clamp(strength, 0, 5), coef) * damageMul;
    v.weight = p.WeightCoef * weightMul;
    return v;
}

std::string ProgressionManager::FormatRaceTime(float t) {
    if (!(t > 0.0f)) return "--:--:--";
    const long n = RoundHalfEven(t * 100.0f);
    const long minutes = n / 6000;
    const long seconds = (n / 100) % 60;
    const long hundredths = n % 100;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", minutes, seconds, hundredths);
    return buf;
}

void ProgressionManager::SavePB(const std::string& arena, float time) {
    Store::SetFloat(K::PP_RacePersonalBest + arena, time);
    Store::SetString(K::PP_LastPB, arena);
    Store::ForceSave();
}

float ProgressionManager::GetPB(const std::string& arena) { return Store::GetFloat(K::PP_RacePersonalBest + arena, 0.0f); }

bool ProgressionManager::IsNewPB(const std::string& arena, float time) {
    if (!(time > 0.0f)) return false;
    const float stored = GetPB(arena);
    return stored <= 0.1f || time < stored;
}

std::string ProgressionManager::GetLastPB() { return Store::GetString(K::PP_LastPB, ""); }
void ProgressionManager::ClearLastPB() { Store::SetString(K::PP_LastPB, ""); }
bool ProgressionManager::HasPlayed(const std::string& levelId) { return Store::GetBool(K::PP_HasPlayed + levelId, false); }
void ProgressionManager::SetPlayed(const std::string& levelId) {
    Store::SetBool(K::PP_HasPlayed + levelId, true);
    Store::ForceSave();
}

// Only one phone maker's vibration motor stutters on fast repeats; desktops have none.
bool ProgressionManager::CanVibrateFast() const { return true; }
