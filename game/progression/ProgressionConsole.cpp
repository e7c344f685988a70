// The `progression` automation command: rank, experience, goal, rewards and energy, with a few
// actions that drive the same operations the screens use.
#include "engine/app/Console.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"

using Engine::Json;

namespace {
// Shared by the claimable list, the next reward and the claim action, so a reward has the same
// shape wherever the reply shows it.
Json UnlockJson(const UnlockContent& c) {
    Json j = Json::MakeObject();
    j["rank"] = c.Rank;
    j["type"] = UnlockTypeName(c.Type);
    j["value"] = c.Value;
    return j;
}

// Names are matched exactly, in lower case. An unknown one throws rather than falling back to a
// default, so a typing error cannot buy an upgrade for another stat.
CarGarage::Stat StatFromName(const std::string& s) {
    if (s == "speed") return CarGarage::Stat::Speed;
    if (s == "steer") return CarGarage::Stat::Steer;
    if (s == "strength") return CarGarage::Stat::Strength;
    throw Engine::ConsoleError("unknown stat '" + s + "' (speed, steer, strength)");
}
} // namespace

// Gathers the reply from the profile, road, energy and garage objects. It is also the tail of
// every successful console action, so keys added here must not clash with the action results:
// steps, claimed, spent and upgraded.
Json ProgressionManager::Describe() {
    Json r = Json::MakeObject();
    const int rank = Road().GetRank();
    r["player_id"] = Profile().GetPlayerId();
    r["player_name"] = Profile().GetPlayerName();
    r["profile_checked"] = m_started;
    r["rank"] = rank;
    r["experience"] = Road().GetCurrentExperience();
    // Goal and next reward both look one rank ahead, while the claimable list holds rewards that
    // are already waiting.
    r["goal"] = Road().GetExperienceToRank(rank + 1);
    r["progress"] = Road().GetExperienceProgress();
    r["unlock_rank"] = Road().GetUnlockRank();
    r["next_unlock_in"] = Road().GetNextUnlockRank(true);
    Json claimable = Json::MakeArray();
    for (const UnlockContent& c : Road().GetClaimableRewards()) claimable.push_back(UnlockJson(c));
    r["claimable"] = claimable;
    r["next_reward"] = UnlockJson(Road().GetContentUnlockedAtRank(rank + 1));
    Json bonuses = Json::MakeArray();
    for (auto& b : Road().GetUnlockedBonusses()) bonuses.push_back(b);
    r["bonuses"] = bonuses;
    Json energy = Json::MakeObject();
    energy["value"] = Energy().GetEnergy();
    energy["capacity"] = Energy().MaxEnergyCapacity();
    energy["cost"] = Energy().EnergyArenaCost();
    energy["earn_time"] = Energy().EnergyEarnTime();
    energy["timer"] = m_energy.NextLifeTimer();
    energy["seconds_to_next"] = Energy().GetSecondsLeftForNextEnergy();
    energy["seconds_to_full"] = Energy().GetSecondsLeftForFullEnergy();
    r["energy"] = energy;
    r["games_count"] = m_energy.GamesCount();
    // Before the profile check a look must not build the inventory.
    if (!m_started) return r;
    // The car block is left out of the reply until profile_checked is true, so scripts should test
    // that flag before they read it.
    const std::string car = Garage().GetEquipedCar();
    Json carJson = Json::MakeObject();
    carJson["id"] = car;
    carJson["speed"] = Garage().GetSpeed(car);
    carJson["steer"] = Garage().GetSteer(car);
    carJson["strength"] = Garage().GetStrength(car);
    carJson["color_index"] = Garage().GetColorIndex();
    CarSticker* sticker = Garage().GetCarSticker();
    // No sticker gives an empty string, so the key is present whenever the car block is.
    carJson["sticker"] = sticker ? sticker->Id : "";
    r["car"] = carJson;
    return r;
}

// The handler captures nothing and looks the manager up at each command, so it holds no pointer to
// a manager that may since have been destroyed.
void ProgressionManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "progression",
        [](const Json& cmd) {
        ProgressionManager* p = ProgressionManager::Instance();
        if (!p) throw Engine::ConsoleError("no progression manager in the scene");
        const std::string action = Engine::Console::String(cmd, "action", "");
        Json extra = Json::MakeObject();
        // No action means a plain look: the branch is empty on purpose and control goes straight
        // to Describe.
        if (action.empty()) {
        } else if (action == "add_exp") {
            // The limits are handed to the reader together with the key, and the upper one belongs
            // to RankRoad, so the console follows that class if its limit changes.
            const int amount = static_cast<int>(
                Engine::Console::Integer(cmd, "amount", 0, RankRoad::c_MaxCollectedExperience));
            Json steps = Json::MakeArray();
            // Each step carries the bar's fill before and after and whether a rank was gained, so
            // a script can follow an add that crosses ranks.
            for (auto& s : p->Road().CollectExperience(amount)) {
                Json j = Json::MakeObject();
                j["rank"] = s.rank;
                j["from"] = s.fromFill;
                j["to"] = s.toFill;
                j["rank_up"] = s.rankUp;
                steps.push_back(j);
            }
            extra["steps"] = steps;
        } else if (action == "claim") {
            auto c = p->Road().ClaimNextReward();
            // Nothing to claim is an error, whereas a refused spend below is an ordinary reply
            // with the refusal in "spent".
            if (!c) throw Engine::ConsoleError("no reward to claim");
            extra["claimed"] = UnlockJson(*c);
        } else if (action == "spend") {
            extra["spent"] = p->Energy().ConsumeEnergyToPlay();
        } else if (action == "upgrade") {
            // Without a car the upgrade goes to the equipped one; equip_car below passes no such
            // default.
            const std::string car = Engine::Console::String(cmd, "car", p->Garage().GetEquipedCar());
            if (!p->Garage().GetCarStats(car)) throw Engine::ConsoleError("unknown car '" + car + "'");
            // The stat name is resolved before BuyUpgrade is entered, so a bad name throws with
            // nothing bought.
            extra["upgraded"] = p->Garage().BuyUpgrade(car, StatFromName(Engine::Console::String(cmd, "stat")));
        } else if (action == "equip_car") {
            const std::string car = Engine::Console::String(cmd, "car");
            // Two checks keep the messages apart: a car without stats is unknown, and one that
            // EquipCar then refuses is reported as not owned.
            if (!p->Garage().GetCarStats(car)) throw Engine::ConsoleError("unknown car '" + car + "'");
            if (!p->Garage().EquipCar(car)) throw Engine::ConsoleError("car '" + car + "' is not owned");
        } else {
            throw Engine::ConsoleError("unknown action '" + action + "' (add_exp, claim, spend, upgrade, equip_car)");
        }
        // The description is taken after the action, so the reply shows the new state. A thrown
        // error leaves before this point and returns no state.
        Json r = p->Describe();
        for (auto& [k, v] : extra.members()) r[k] = v;
        return r;
        },
        "rank, experience, next goal, claimable rewards, energy and seconds to the next point; actions: "
        "add_exp (amount), claim, spend, upgrade (car, stat), equip_car (car)");
}
