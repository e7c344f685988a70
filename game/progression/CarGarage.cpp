// The player's cars: stat levels and upgrades, paint and sticker, coins per result, driving
// values, personal bests, played levels.
#include "game/progression/CarGarage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/progression/CarStatsRange.h"
#include "game/progression/ProgressionShared.h"
#include "game/progression/ProgressionStore.h"

namespace Store = ProgressionStore;
using K = ConstantKeys;
using namespace ProgressionShared;

// ------------------------------------------------------------------ cars

CarStats* CarGarage::GetCarStats(const std::string& carId) const {
    InventoryManager* inv = InventoryManager::Instance();
    // An id that belongs to another kind of item, such as a sticker, gives null as well, so this
    // doubles as the test for "is a car".
    return inv ? dynamic_cast<CarStats*>(inv->GetItem(carId)) : nullptr;
}

namespace {
const char* StatPrefix(CarGarage::Stat s) {
    switch (s) {
    case CarGarage::Stat::Speed: return K::PP_CarSpeedLevel;
    case CarGarage::Stat::Steer: return K::PP_CarSteerLevel;
    case CarGarage::Stat::Strength: return K::PP_CarStrengthLevel;
    }
    return K::PP_CarSpeedLevel;
}
} // namespace

int CarGarage::GetStat(const std::string& idIn, Stat stat) {
    const std::string id = idIn.empty() ? GetEquipedCar() : idIn;
    if (!GetCarStats(id)) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + id);
        return 0;
    }
    const std::string key = StatPrefix(stat) + id;
    // The -1 marks a level that was never stored, because 0 is a valid level. Only then are the
    // base levels written and the key read again.
    int v = Store::GetInt(key, -1);
    if (v < 0) {
        WriteDefaultStats(id);
        v = Store::GetInt(key, -1);
    }
    return std::max(v, 0);
}

int CarGarage::GetSpeed(const std::string& id) { return GetStat(id, Stat::Speed); }
int CarGarage::GetSteer(const std::string& id) { return GetStat(id, Stat::Steer); }
int CarGarage::GetStrength(const std::string& id) { return GetStat(id, Stat::Strength); }

// Overwrites all three levels with the car's base levels, so calling it for a car that has
// upgrades loses them.
void CarGarage::WriteDefaultStats(const std::string& id) {
    CarStats* car = GetCarStats(id);
    if (!car) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + id);
        return;
    }
    Store::SetInt(K::PP_CarSpeedLevel + id, car->BaseSpeed);
    Store::SetInt(K::PP_CarSteerLevel + id, car->BaseSteer);
    Store::SetInt(K::PP_CarStrengthLevel + id, car->BaseStrength);
}

// Raises the level without looking at ownership, coins or the maximum; BuyUpgrade checks those
// first. GetSpeed writes the base levels for a car never read before, so the +1 starts from the
// base level and not from 0.
void CarGarage::UpgradeSpeed(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarSpeedLevel + carId, GetSpeed(carId) + 1);
    Store::ForceSave();
}
void CarGarage::UpgradeSteer(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarSteerLevel + carId, GetSteer(carId) + 1);
    Store::ForceSave();
}
void CarGarage::UpgradeStrength(const std::string& carId) {
    if (!GetCarStats(carId)) return;
    Store::SetInt(K::PP_CarStrengthLevel + carId, GetStrength(carId) + 1);
    Store::ForceSave();
}

int CarGarage::GetUpgradeCost(int targetLevel) const {
    const float rounded = static_cast<float>(std::max(1, m_settings.UpgradeRoundedValue));
    // The cost is floored to a multiple of the rounding value. With coefficient 100, origin 250
    // and rounding 100, target level 4 gives (300 + 250) / 100 = 5.5, floored to 5, so it costs
    // 500.
    float raw = (m_settings.UpgradeCostCoef * static_cast<float>(targetLevel - 1) + m_settings.UpgradeCostOrigin) /
                rounded;
    return static_cast<int>(std::floor(raw)) * static_cast<int>(rounded);
}

bool CarGarage::BuyUpgrade(const std::string& carId, Stat stat) {
    if (!GetCarStats(carId)) {
        Engine::Log::Error("[Progression] Not a car of the catalogue : " + carId);
        return false;
    }
    if (!OwnsCar(carId)) return false;
    const int level = GetStat(carId, stat);
    if (level >= c_MaxUpgradeLevel) return false;
    // The price is that of the level being bought, not the current one: going from 3 to 4 asks for
    // GetUpgradeCost(4).
    const int cost = GetUpgradeCost(level + 1);
    InventoryManager* inv = Inventory();
    if (!inv || inv->GetCurrency(c_Coin) < cost) return false;
    // All refusals lie above this line, so no coins are taken for an upgrade that is then denied.
    // Paying comes first so that the ForceSave ending each upgrade call runs after both changes.
    inv->AddCurrency(c_Coin, -cost);
    switch (stat) {
    case Stat::Speed: UpgradeSpeed(carId); break;
    case Stat::Steer: UpgradeSteer(carId); break;
    case Stat::Strength: UpgradeStrength(carId); break;
    }
    Engine::Log::Info("[Progression] Upgrade bought : " + carId + " " + StatPrefix(stat) + " level " +
                      std::to_string(level + 1) + " for " + std::to_string(cost) + " coins");
    // Raised last, so listeners that read the level or the coins see the state after the purchase.
    OnUpgradeBought.Invoke(carId, stat, level + 1, cost);
    return true;
}

std::string CarGarage::GetEquipedCar() {
    InventoryManager* inv = Inventory();
    if (!inv) return m_defaultCar;
    auto cars = inv->GetItems(c_CarType, InventoryItemState::EQUIPPED);
    // A profile with no equipped car gets the default inventory on this first question, so this
    // getter can write. The default id is returned if even that leaves no car equipped.
    if (cars.empty()) {
        BuildDefaultInventory();
        cars = inv->GetItems(c_CarType, InventoryItemState::EQUIPPED);
    }
    return cars.empty() ? m_defaultCar : cars.front()->Id;
}

bool CarGarage::OwnsCar(const std::string& id) {
    InventoryManager* inv = Inventory();
    return inv && inv->GetItem(id) && inv->GetItemState(id) != InventoryItemState::NONE;
}

bool CarGarage::EquipCar(const std::string& id) {
    if (!OwnsCar(id)) {
        Engine::Log::Warning("Car " + id + " is not owned");
        return false;
    }
    // Inventory() needs no test here: OwnsCar has just returned true, which it cannot do without
    // one.
    Inventory()->EquipItem(id);
    return true;
}

void CarGarage::BuildDefaultInventory() {
    Engine::Log::Info("DEFAULT INVENTORY");
    InventoryManager* inv = Inventory();
    if (!inv) return;
    for (InventoryItem* s : inv->GetItems(c_StickerType)) {
        if (s->CurrencyType != "free") continue;
        Engine::Log::Info("BUY : " + s->Id);
        inv->BuyItem(s->Id, true);
    }
    // The base levels are written only when the car is newly given, so running this again keeps
    // the upgrades of a default car already owned.
    if (!OwnsCar(m_defaultCar)) {
        inv->BuyItem(m_defaultCar, true);
        WriteDefaultStats(m_defaultCar);
    }
    // Equips the default car whatever was on before; GetEquipedCar calls this only when no car is
    // equipped.
    inv->EquipItem(m_defaultCar);
}

int CarGarage::GetColorIndex() { return Store::GetInt(K::PP_CarColor, 0); }
void CarGarage::SetColorIndex(int i) { Store::SetInt(K::PP_CarColor, i); }

glm::vec4 CarGarage::GetColorFromIndex(int index) const {
    const auto& colors = m_carColors.Colors;
    if (colors.empty()) return glm::vec4(1.0f);
    // In C++ the remainder keeps the sign of the index, hence the added n and the second modulo:
    // with 5 colours, index -1 gives -1, then 4, the last colour.
    const int n = static_cast<int>(colors.size());
    // A negative stored index (a damaged store) still names a palette colour.
    return colors[static_cast<size_t>(((index % n) + n) % n)];
}

glm::vec4 CarGarage::GetColor() { return GetColorFromIndex(GetColorIndex()); }

CarSticker* CarGarage::GetCarSticker() {
    InventoryManager* inv = Inventory();
    if (!inv) return nullptr;
    auto stickers = inv->GetItems(c_StickerType, InventoryItemState::EQUIPPED);
    return stickers.empty() ? nullptr : dynamic_cast<CarSticker*>(stickers.front());
}

void CarGarage::SetCarSticker(const std::string& stickerId) {
    if (InventoryManager* inv = Inventory()) inv->EquipItem(stickerId);
}

std::string CarGarage::NextVideoSticker() {
    InventoryManager* inv = Inventory();
    if (!inv) return "";
    for (InventoryItem* item : inv->GetItems(c_StickerType, InventoryItemState::NONE))
        if (item->CurrencyType == "rewarded") return item->Id;
    return "";
}

std::string CarGarage::GrantVideoSticker() {
    InventoryManager* inv = Inventory();
    std::string id = NextVideoSticker();
    // The sticker is equipped and saved only after BuyItem succeeds; a refused purchase gives ""
    // like an empty choice does.
    if (!inv || id.empty() || !inv->BuyItem(id, true)) return "";
    // Watched for it: it goes on the car at once (the garage can take it off).
    inv->EquipItem(id);
    Store::ForceSave();
    return id;
}

float CarGarage::RankPayFactor(int rank) {
    // Rank 1 or below gives 1, rank 11 gives 1.5, and from rank 21 on the factor stays at 2.
    return std::min(c_RankPayMax, 1.0f + c_RankPayStep * static_cast<float>(std::max(0, rank - 1)));
}

int CarGarage::RankPay(int coins) const {
    const int rank = SaveManager::Instance() ? SaveManager::Instance()->GetLevel() : 1;
    // Rounding to the nearest coin keeps a float product just under a whole number from losing one
    // in the cast. At rank 3, 33 coins become 36.3 and pay 36.
    return static_cast<int>(std::lround(static_cast<float>(coins) * RankPayFactor(rank)));
}

void CarGarage::AddPlayerKill() {
    if (InventoryManager* inv = Inventory()) inv->AddTempCurrency(c_Coin, RankPay(m_settings.CoinsPerKill));
}

void CarGarage::AddBossKill() {
    // Boss coins are paid as set in the tuning, without the rank factor that AddPlayerKill
    // applies.
    if (InventoryManager* inv = Inventory()) inv->AddTempCurrency(c_Coin, m_settings.CoinsPerBossKill);
}

int CarGarage::GetCoinsPerPosition(int p) const {
    int value = 0;
    const auto& rows = m_settings.CoinsPerPosition;
    // Walks up from the last row and keeps the row with the smallest Position not below p. With
    // rows 1, 3 and 10, position 2 is paid as row 3 and position 11 gets 0. This relies on rising
    // positions, which EconomyContent::LoadSettings enforces.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Position < p) break;
        value = it->Coins;
    }
    return RankPay(value);
}

CarGarage::DrivingValues CarGarage::GetDrivingValues(const CarStats& car, int speed, int steer, int strength,
                                                     bool raceLevel) const {
    const GeneralSettings& s = m_settings;
    const float speedMul = raceLevel ? s.RaceSpeedMultiplier : s.ArenaSpeedMultiplier;
    const float steerMul = raceLevel ? s.RaceSteeringMultiplier : s.ArenaSteeringMultiplier;
    const float damageMul = raceLevel ? s.RaceDamageMultiplier : s.ArenaDamageMultiplier;
    const float weightMul = raceLevel ? s.RaceWeightMultiplier : s.ArenaWeightMultiplier;
    // The profile must not be null; a new CarStats holds a default one and LoadItems replaces it
    // with a named one.
    const CarStatsRange& p = *car.StatsProfile;
    const float coef = s.StatsCoefMultiplier;
    DrivingValues v;
    v.maxVelocity = CarStatsRange::GetRangeValue(p.VelocityRange, speed, coef) * speedMul;
    v.acceleration = CarStatsRange::GetRangeValue(p.AccelerationRange, speed, coef) * speedMul;
    v.steering = CarStatsRange::GetRangeValue(p.SteeringRange, steer, coef) * steerMul;
    // Strength runs the curve backwards, since a stronger car should have the lower multiplier:
    // strength 5 reads level 0, the range's min, and strength 2 reads level 3. Levels above 5
    // change nothing more here.
    v.damageMultiplier = CarStatsRange::GetRangeValue(p.DamageMultiplierRange, 5 - std::clamp(strength, 0, 5), coef) *
                         damageMul;
    v.weight = p.WeightCoef * weightMul;
    return v;
}

std::string CarGarage::FormatRaceTime(float t) {
    // Written as a negation so that NaN, like zero and negative times, shows the dashes.
    if (!(t > 0.0f)) return "--:--:--";
    // Rounding to hundredths before splitting lets the carry reach the minutes: 59.999 becomes
    // 6000 and prints "1:00:00". A time of 83.456 becomes 8346 and prints "1:23:46".
    const long n = RoundHalfEven(t * 100.0f);
    const long minutes = n / 6000;
    const long seconds = (n / 100) % 60;
    const long hundredths = n % 100;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", minutes, seconds, hundredths);
    return buf;
}

// Stores the time without comparing it. Ask IsNewPB before this call, because afterwards the same
// time no longer beats the stored one.
void CarGarage::SavePB(const std::string& arena, float time) {
    Store::SetFloat(K::PP_RacePersonalBest + arena, time);
    Store::SetString(K::PP_LastPB, arena);
    Store::ForceSave();
}

float CarGarage::GetPB(const std::string& arena) { return Store::GetFloat(K::PP_RacePersonalBest + arena, 0.0f); }

bool CarGarage::IsNewPB(const std::string& arena, float time) {
    if (!(time > 0.0f)) return false;
    const float stored = GetPB(arena);
    // An equal time is not a record. With nothing stored GetPB gives 0, so the first finished time
    // counts.
    return stored <= 0.1f || time < stored;
}

std::string CarGarage::GetLastPB() { return Store::GetString(K::PP_LastPB, ""); }
void CarGarage::ClearLastPB() { Store::SetString(K::PP_LastPB, ""); }
bool CarGarage::HasPlayed(const std::string& levelId) { return Store::GetBool(K::PP_HasPlayed + levelId, false); }
void CarGarage::SetPlayed(const std::string& levelId) {
    Store::SetBool(K::PP_HasPlayed + levelId, true);
    Store::ForceSave();
}

// Only one phone maker's vibration motor stutters on fast repeats; desktops have none.
bool CarGarage::CanVibrateFast() const { return true; }
