// The `progression` automation command: rank, experience, goal, rewards and energy, with a few
// actions that drive the same operations the screens use.
#include "engine/app/Console.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"

using Engine::Json;

namespace {
// One shape for rewards wherever the command reports them: waiting, next and just claimed.
Json UnlockJson(const UnlockContent& c) {
    Json j = Json::MakeObject();
    j["rank"] = c.Rank;
    j["type"] = UnlockTypeName(c.Type);
    j["value"] = c.Value;
    return j;
}

// Names must match exactly, in lower case. An unknown one throws instead of falling back to a
// stat, so a typing error cannot spend coins on the wrong upgrade.
ProgressionManager::Stat StatFromName(const std::string& s) {
    if (s == "speed") return ProgressionManager::Stat::Speed;
    if (s == "steer") return ProgressionManager::Stat::Steer;
    if (s == "strength") return ProgressionManager::Stat::Strength;
    throw Engine::ConsoleError("unknown stat '" + s + "' (speed, steer, strength)");
}
} // namespace

Json ProgressionManager::Describe() {
    Json r = Json::MakeObject();
    const int rank = GetRank();
    r["player_id"] = GetPlayerId();
    r["player_name"] = GetPlayerName();
    r["profile_checked"] = m_started;
    r["rank"] = rank;
    r["experience"] = GetCurrentExperience();
    // The goal belongs to the next rank, so it is asked for rank + 1, the same rank whose content
    // is shown as next_reward below.
    r["goal"] = GetExperienceToRank(rank + 1);
    r["progress"] = GetExperienceProgress();
    r["unlock_rank"] = GetUnlockRank();
    r["next_unlock_in"] = GetNextUnlockRank(true);
    Json claimable = Json::MakeArray();
    // GetClaimableRewards is called with its default limit, so at most 50 waiting rewards are
    // listed.
    for (const UnlockContent& c : GetClaimableRewards()) claimable.push_back(UnlockJson(c));
    r["claimable"] = claimable;
    r["next_reward"] = UnlockJson(GetContentUnlockedAtRank(rank + 1));
    Json bonuses = Json::MakeArray();
    for (auto& b : GetUnlockedBonusses()) bonuses.push_back(b);
    r["bonuses"] = bonuses;
    Json energy = Json::MakeObject();
    energy["value"] = GetEnergy();
    energy["capacity"] = MaxEnergyCapacity();
    energy["cost"] = EnergyArenaCost();
    energy["earn_time"] = EnergyEarnTime();
    energy["timer"] = m_nextLifeTimer;
    energy["seconds_to_next"] = GetSecondsLeftForNextEnergy();
    energy["seconds_to_full"] = GetSecondsLeftForFullEnergy();
    r["energy"] = energy;
    r["games_count"] = m_gamesCount;
    // Before the profile check a look must not build the inventory.
    if (!m_started) return r;
    // The id is resolved once and passed on, so the three levels describe the same car. Reading
    // them can write the car's base levels when none are stored yet.
    const std::string car = GetEquipedCar();
    Json carJson = Json::MakeObject();
    carJson["id"] = car;
    carJson["speed"] = GetSpeed(car);
    carJson["steer"] = GetSteer(car);
    carJson["strength"] = GetStrength(car);
    carJson["color_index"] = GetColorIndex();
    CarSticker* sticker = GetCarSticker();
    // An empty id stands for no equipped sticker.
    carJson["sticker"] = sticker ? sticker->Id : "";
    r["car"] = carJson;
    return r;
}

void ProgressionManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "progression",
        [](const Json& cmd) {
        // The manager is looked up on every call and not captured, so the command does not hold a
        // pointer to one that has since gone.
        ProgressionManager* p = ProgressionManager::Instance();
        if (!p) throw Engine::ConsoleError("no progression manager in the scene");
        const std::string action = Engine::Console::String(cmd, "action", "");
        Json extra = Json::MakeObject();
        // No action means a plain look: nothing is changed and only the description is returned.
        if (action.empty()) {
        } else if (action == "add_exp") {
            // The upper bound limits the work of one call and lets the result fit an int.
            const int amount = static_cast<int>(
                Engine::Console::Integer(cmd, "amount", 0, ProgressionManager::c_MaxCollectedExperience));
            Json steps = Json::MakeArray();
            // One collection can cross several ranks, and each gauge step becomes one entry with
            // its fill from 0 to 1.
            for (auto& s : p->CollectExperience(amount)) {
                Json j = Json::MakeObject();
                j["rank"] = s.rank;
                j["from"] = s.fromFill;
                j["to"] = s.toFill;
                j["rank_up"] = s.rankUp;
                steps.push_back(j);
            }
            extra["steps"] = steps;
        } else if (action == "claim") {
            // Claims a single reward per call, so several waiting rewards need the command
            // repeated.
            auto c = p->ClaimNextReward();
            if (!c) throw Engine::ConsoleError("no reward to claim");
            extra["claimed"] = UnlockJson(*c);
        } else if (action == "spend") {
            // Too little energy is reported as a false "spent", not as an error, unlike a claim
            // with nothing waiting.
            extra["spent"] = p->ConsumeEnergyToPlay();
        } else if (action == "upgrade") {
            const std::string car = Engine::Console::String(cmd, "car", p->GetEquipedCar());
            if (!p->GetCarStats(car)) throw Engine::ConsoleError("unknown car '" + car + "'");
            // The stat name is converted before BuyUpgrade runs, so a bad name throws with nothing
            // paid. A refusal for ownership, maximum level or coins shows as "upgraded" false.
            extra["upgraded"] = p->BuyUpgrade(car, StatFromName(Engine::Console::String(cmd, "stat")));
        } else if (action == "equip_car") {
            const std::string car = Engine::Console::String(cmd, "car");
            // Tested apart from ownership to give each failure its own message. It also turns away
            // stickers, which OwnsCar would accept because it does not look at the item type.
            if (!p->GetCarStats(car)) throw Engine::ConsoleError("unknown car '" + car + "'");
            if (!p->EquipCar(car)) throw Engine::ConsoleError("car '" + car + "' is not owned");
        } else {
            throw Engine::ConsoleError("unknown action '" + action + "' (add_exp, claim, spend, upgrade, equip_car)");
        }
        // The description is taken after the action, so it shows the resulting state. The action's
        // own results are then laid over it; a new extra key must not reuse a name from Describe,
        // or it would replace that value.
        Json r = p->Describe();
        for (auto& [k, v] : extra.members()) r[k] = v;
        return r;
        },
        "rank, experience, next goal, claimable rewards, energy and seconds to the next point; actions: "
        "add_exp (amount), claim, spend, upgrade (car, stat), equip_car (car)");
}
