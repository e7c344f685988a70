/*
 * Turns the economy's JSON files into plain data and stops at the first broken rule, so what a
 * loader returns has passed that loader's checks. The loaders share one path: LoadFile gives the
 * tree, a Fields view reads it and names the place in error messages, Req and ReqRange demand
 * fields, and further checks test their values. Rules that span several files sit in the Check
 * functions, which work on data already loaded. Validate runs the loaders and the checks that need
 * only these files.
 */
#include "game/progression/EconomyContent.h"

#include <algorithm>

#include <map>
#include <set>

#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/progression/CarStats.h"
#include "game/progression/CarSticker.h"

using Engine::ContentError;
using Engine::Fields;
using Engine::Json;

namespace {

// Takes the name without its extension. The top must be an object because the loaders read it by
// field name.
Json LoadFile(const std::string& name) {
    std::optional<Json> j = Engine::Resources::LoadJson(name);
    if (!j) throw ContentError(name + ".json", "", "file not found");
    if (!j->IsObject()) throw ContentError(name + ".json", "", "expected an object at the top");
    // The explicit move takes the tree out of the optional; returning *j alone would copy it.
    return std::move(*j);
}

// Get by itself serves the optional fields, which may be absent and keep their default. The Has
// test is what makes a field required, so a forgotten tuning value is reported instead of silently
// taking the default.
template <class T>
void Req(const Fields& f, const char* name, T& out) {
    if (!f.Has(name)) f.Fail(name, "missing field");
    f.Get(name, out);
}

void ReqRange(const Fields& f, const char* name, MinMaxFloat& out) {
    if (!f.Has(name)) f.Fail(name, "missing field");
    Fields r = f.Child(name);
    Req(r, "min", out.min);
    Req(r, "max", out.max);
    r.CheckAllRead();
    // Equal ends are accepted and give a constant. The failure is raised on the parent, so the
    // message names the range and not one of its ends.
    if (out.min > out.max) f.Fail(name, "min is above max");
}

void AtLeast(const Fields& f, const char* name, int value, int low) {
    if (value < low) f.Fail(name, "must be at least " + std::to_string(low));
}
void Positive(const Fields& f, const char* name, float value) {
    // The negated comparison also refuses NaN, which "value <= 0" would let through.
    if (!(value > 0.0f)) f.Fail(name, "must be above 0");
}

bool IsDecimalAmount(const std::string& s) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so a later conversion cannot
    // overflow. Signs, spaces and decimal points fail the digit test below.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void ReadItemBase(const Fields& f, InventoryItem& item, const char* type) {
    Req(f, "Id", item.Id);
    if (item.Id.empty()) f.Fail("Id", "must not be empty");
    // An item may leave out its type and gets the one of the list it stands in. A list given in
    // the file replaces this and may hold further types, but must still contain that one.
    item.Type = {type};
    if (f.Has("Type")) {
        f.Get("Type", item.Type);
        if (!item.HasType(type)) f.Fail("Type", std::string("must contain \"") + type + "\"");
    }
    f.Get("Icon", item.Icon);
    f.Get("Template", item.Template);
    Req(f, "CurrencyType", item.CurrencyType);
    if (item.CurrencyType != "currency" && item.CurrencyType != "rewarded" && item.CurrencyType != "free")
        f.Fail("CurrencyType", "expected \"currency\", \"rewarded\" or \"free\"");
    // Only an item bought with a currency must name it and its price. For the other kinds both are
    // optional, yet they are still read so that CheckAllRead counts them as known fields.
    if (item.CurrencyType == "currency") {
        Req(f, "Currency", item.Currency);
        Req(f, "CurrencyAmount", item.CurrencyAmount);
        if (item.Currency.empty()) f.Fail("Currency", "must not be empty");
    } else {
        f.Get("Currency", item.Currency);
        f.Get("CurrencyAmount", item.CurrencyAmount);
    }
    AtLeast(f, "CurrencyAmount", item.CurrencyAmount, 0);
}

// All five fields are required, so none of the built-in CarStatsRange defaults survive in a loaded
// profile.
std::shared_ptr<CarStatsRange> ReadProfile(const Fields& f) {
    auto p = std::make_shared<CarStatsRange>();
    ReqRange(f, "VelocityRange", p->VelocityRange);
    ReqRange(f, "AccelerationRange", p->AccelerationRange);
    ReqRange(f, "SteeringRange", p->SteeringRange);
    ReqRange(f, "DamageMultiplierRange", p->DamageMultiplierRange);
    Req(f, "WeightCoef", p->WeightCoef);
    Positive(f, "WeightCoef", p->WeightCoef);
    f.CheckAllRead();
    return p;
}

// Shared by the reward road, where the rank is required, and the end-game roll, where it is
// optional. It checks one reward by itself; order, repeats and the types allowed in a list are up
// to LoadUnlocks.
UnlockContent ReadUnlock(const Fields& f, bool requireRank) {
    UnlockContent u;
    if (requireRank)
        Req(f, "Rank", u.Rank);
    else
        f.Get("Rank", u.Rank);
    f.GetEnum("Type", u.Type,
              {{"None", UnlockType::None},
               {"Bonus", UnlockType::Bonus},
               {"Car", UnlockType::Car},
               {"Race", UnlockType::Race},
               {"Coins", UnlockType::Coins},
               {"Energy", UnlockType::Energy}});
    if (!f.Has("Type")) f.Fail("Type", "missing field");
    f.Get("Value", u.Value);
    f.CheckAllRead();
    // This holds for roll entries too: a rank written there must also be at least 1.
    AtLeast(f, "Rank", u.Rank, 1);
    const auto& bonuses = EconomyContent::BonusIds();
    switch (u.Type) {
    case UnlockType::None:
        if (!u.Value.empty()) f.Fail("Value", "a None reward has no value");
        break;
    case UnlockType::Bonus:
        if (std::find(bonuses.begin(), bonuses.end(), u.Value) == bonuses.end())
            f.Fail("Value", "unknown bonus '" + u.Value + "'");
        break;
    case UnlockType::Car:
    case UnlockType::Race:
        // Here an identifier only has to be present. Whether it names a real car or level is
        // tested by CheckUnlocksAgainstCatalogue and CheckUnlocksAgainstLevels, which have the
        // lists to compare with.
        if (u.Value.empty()) f.Fail("Value", "missing identifier");
        break;
    case UnlockType::Coins:
    case UnlockType::Energy:
        if (!IsDecimalAmount(u.Value) || u.Value == "0") f.Fail("Value", "expected a positive whole amount as text");
        break;
    }
    return u;
}

} // namespace

// ReadUnlock accepts only these ids as bonus rewards, so a new bonus must be added here before the
// unlock file can name it. The list is built once and handed out by reference.
const std::vector<std::string>& EconomyContent::BonusIds() {
    static const std::vector<std::string> ids = {"bonus_heal",    "bonus_landmine", "bonus_shield", "bonus_ball",
                                                 "bonus_size",    "bonus_hammer",   "bonus_gun",    "bonus_fire",
                                                 "bonus_icecube", "malus_icecube"};
    return ids;
}

std::vector<std::shared_ptr<InventoryItem>> EconomyContent::LoadItems(const std::string& name) {
    const std::string file = name + ".json";
    Json root = LoadFile(name);
    Fields top(root, file, "");
    std::vector<std::shared_ptr<InventoryItem>> items;
    std::map<std::string, std::shared_ptr<CarStatsRange>> profiles;
    // Profiles are read before the cars because each car is linked to its profile by name as it is
    // read.
    if (top.Has("profiles")) {
        Fields pf = top.Child("profiles");
        for (auto& [pname, pnode] : pf.node().members()) {
            if (!pnode.IsObject()) pf.Fail(pname.c_str(), "expected an object");
            Fields p = pf.Child(pname.c_str());
            profiles[pname] = ReadProfile(p);
        }
    }
    if (top.Has("cars")) {
        // A file with only stickers may leave out the profiles; one with a "cars" field may not,
        // even if that list is empty.
        if (profiles.empty()) top.Fail("profiles", "cars need stat profiles");
        for (const Fields& f : top.Array("cars")) {
            auto car = std::make_shared<CarStats>();
            ReadItemBase(f, *car, "car");
            Req(f, "Name", car->Name);
            f.Get("TagLine", car->TagLine);
            // ReadItemBase has read the template as an optional field; a car must have one, so it
            // is read again as required.
            Req(f, "Template", car->Template);
            if (car->Template.empty()) f.Fail("Template", "must not be empty");
            Req(f, "StatsProfile", car->StatsProfileName);
            // The line after the test dereferences the iterator, so this depends on Fail not
            // returning.
            auto it = profiles.find(car->StatsProfileName);
            if (it == profiles.end()) f.Fail("StatsProfile", "unknown profile '" + car->StatsProfileName + "'");
            // Cars naming the same profile share one object. The shared pointer keeps it alive
            // after the local map is gone, and CarGarage::GetDrivingValues can dereference it
            // without a test.
            car->StatsProfile = it->second;
            Req(f, "BaseSpeed", car->BaseSpeed);
            Req(f, "BaseSteer", car->BaseSteer);
            Req(f, "BaseStrength", car->BaseStrength);
            // Pairing each value with its field name lets the message point at the wrong one. The
            // upper limit of 99 equals CarGarage::c_MaxUpgradeLevel, so a new car never starts
            // above what upgrades can reach.
            for (auto [n, v] : {std::pair{"BaseSpeed", car->BaseSpeed},
                                {"BaseSteer", car->BaseSteer},
                                {"BaseStrength", car->BaseStrength}})
                if (v < 0 || v > 99) f.Fail(n, "must be between 0 and 99");
            f.CheckAllRead();
            items.push_back(car);
        }
    }
    if (top.Has("stickers")) {
        for (const Fields& f : top.Array("stickers")) {
            auto s = std::make_shared<CarSticker>();
            ReadItemBase(f, *s, "sticker");
            Req(f, "Name", s->Name);
            Req(f, "Decal", s->Decal);
            if (s->Decal.empty()) f.Fail("Decal", "must not be empty");
            f.CheckAllRead();
            items.push_back(s);
        }
    }
    top.CheckAllRead({"_comment"});
    if (items.empty()) throw ContentError(file, "", "the catalogue file holds no items");
    // Finds repeats within this one file, across cars and stickers alike. Repeats between two
    // files are found by CheckCatalogue once the lists are joined.
    std::set<std::string> seen;
    for (size_t i = 0; i < items.size(); ++i)
        if (!seen.insert(items[i]->Id).second) throw ContentError(file, "", "duplicate item id '" + items[i]->Id + "'");
    return items;
}

GeneralSettings EconomyContent::LoadSettings(const std::string& name) {
    const std::string file = name + ".json";
    Json root = LoadFile(name);
    Fields f(root, file, "");
    GeneralSettings s;
    Req(f, "CoinsPerKill", s.CoinsPerKill);
    Req(f, "CoinsPerBossKill", s.CoinsPerBossKill);
    if (!f.Has("CoinsPerPosition")) f.Fail("CoinsPerPosition", "missing field");
    int last = 0;
    for (const Fields& r : f.Array("CoinsPerPosition")) {
        CoinsPerPosition row;
        Req(r, "Position", row.Position);
        Req(r, "Coins", row.Coins);
        Req(r, "Experience", row.Experience);
        r.CheckAllRead();
        // Starting from 0, this demands a first position of at least 1 and a strict rise: 1, 3, 10
        // passes and 1, 3, 3 fails. Gaps are allowed because CarGarage::GetCoinsPerPosition pays a
        // position in a gap by the next row, and it needs this order to do so.
        if (row.Position <= last) r.Fail("Position", "positions must rise from 1 on");
        AtLeast(r, "Coins", row.Coins, 0);
        AtLeast(r, "Experience", row.Experience, 0);
        last = row.Position;
        s.CoinsPerPosition.push_back(row);
    }
    if (s.CoinsPerPosition.empty()) f.Fail("CoinsPerPosition", "needs at least one row");
    ReqRange(f, "DamageMultiplierPerPlayersLeft", s.DamageMultiplierPerPlayersLeft);
    Req(f, "MaxDamagesTime", s.MaxDamagesTime);
    Req(f, "MaxKillDistanceForFeedbacks", s.MaxKillDistanceForFeedbacks);
    Req(f, "DoubleXPMinArenas", s.DoubleXPMinArenas);
    Req(f, "DoubleXPModulo", s.DoubleXPModulo);
    Req(f, "StatsCoefMultiplier", s.StatsCoefMultiplier);
    Req(f, "NoDeathMaxRank", s.NoDeathMaxRank);
    Req(f, "UpgradeCostCoef", s.UpgradeCostCoef);
    Req(f, "UpgradeCostOrigin", s.UpgradeCostOrigin);
    Req(f, "UpgradeRoundedValue", s.UpgradeRoundedValue);
    Req(f, "RaceSpeedMultiplier", s.RaceSpeedMultiplier);
    Req(f, "RaceSteeringMultiplier", s.RaceSteeringMultiplier);
    Req(f, "RaceDamageMultiplier", s.RaceDamageMultiplier);
    Req(f, "RaceWeightMultiplier", s.RaceWeightMultiplier);
    Req(f, "EnableRubberBanding", s.EnableRubberBanding);
    ReqRange(f, "RubberBandingFactor", s.RubberBandingFactor);
    Req(f, "RubberBandingCheckpointsBefore", s.RubberBandingCheckpointsBefore);
    Req(f, "RubberBandingCheckpointsBehind", s.RubberBandingCheckpointsBehind);
    Req(f, "ArenaSpeedMultiplier", s.ArenaSpeedMultiplier);
    Req(f, "ArenaSteeringMultiplier", s.ArenaSteeringMultiplier);
    Req(f, "ArenaDamageMultiplier", s.ArenaDamageMultiplier);
    Req(f, "ArenaWeightMultiplier", s.ArenaWeightMultiplier);
    Req(f, "UseBlobShadows", s.UseBlobShadows);
    // Comes after the last read; a new setting must be read above this line to count as known. The
    // value checks that follow work on the filled settings and no longer need the tree.
    f.CheckAllRead({"_comment"});
    AtLeast(f, "CoinsPerKill", s.CoinsPerKill, 0);
    AtLeast(f, "CoinsPerBossKill", s.CoinsPerBossKill, 0);
    Positive(f, "MaxDamagesTime", s.MaxDamagesTime);
    AtLeast(f, "DoubleXPMinArenas", s.DoubleXPMinArenas, 0);
    // The double-experience pick takes the games count modulo this.
    AtLeast(f, "DoubleXPModulo", s.DoubleXPModulo, 1);
    // A coefficient of 0 would hold the stat curve at atan(0), so every level would give the
    // range's min and upgrades would have no effect.
    Positive(f, "StatsCoefMultiplier", s.StatsCoefMultiplier);
    // Costs are rounded down to a multiple of this: 0 would divide by zero.
    AtLeast(f, "UpgradeRoundedValue", s.UpgradeRoundedValue, 1);
    AtLeast(f, "RubberBandingCheckpointsBefore", s.RubberBandingCheckpointsBefore, 0);
    AtLeast(f, "RubberBandingCheckpointsBehind", s.RubberBandingCheckpointsBehind, 0);
    return s;
}

RankData EconomyContent::LoadRanks(const std::string& name) {
    const std::string file = name + ".json";
    Json root = LoadFile(name);
    Fields f(root, file, "");
    if (!f.Has("Ranks")) f.Fail("Ranks", "missing field");
    RankData d;
    for (const Fields& r : f.Array("Ranks")) {
        ExpToRank e;
        Req(r, "Rank", e.Rank);
        Req(r, "Experience", e.Experience);
        r.CheckAllRead();
        // The first entry must be rank 2 and every cost above 0: a rank whose goal is 0 would
        // make every result climb ranks without end.
        if (d.Ranks.empty() && e.Rank != 2) r.Fail("Rank", "the first entry must be rank 2");
        // Ranks must rise but may skip: 2, 3, 5 passes, while 2, 3, 3 fails. The empty test guards
        // back(), which needs at least one entry.
        if (!d.Ranks.empty() && e.Rank <= d.Ranks.back().Rank) r.Fail("Rank", "ranks must rise");
        AtLeast(r, "Experience", e.Experience, 1);
        d.Ranks.push_back(e);
    }
    if (d.Ranks.empty()) f.Fail("Ranks", "needs at least one entry");
    f.CheckAllRead({"_comment"});
    return d;
}

UnlockData EconomyContent::LoadUnlocks(const std::string& name) {
    const std::string file = name + ".json";
    Json root = LoadFile(name);
    Fields f(root, file, "");
    UnlockData d;
    if (!f.Has("Unlocks")) f.Fail("Unlocks", "missing field");
    std::set<int> ranks;
    std::set<std::string> values;
    for (const Fields& r : f.Array("Unlocks")) {
        UnlockContent u = ReadUnlock(r, true);
        // Demanding a strict rise covers both the order and the single reward per rank: after rank
        // 4, another 4 fails just as a 3 does.
        if (!d.Unlocks.empty() && u.Rank <= d.Unlocks.back().Rank)
            r.Fail("Rank", "one reward per rank, in rising rank order");
        // Bonuses, cars and arenas may be given once on the road, and they share one set of
        // values. Coins and Energy are left out of the test, so the same amount can return at many
        // ranks.
        if ((u.Type == UnlockType::Bonus || u.Type == UnlockType::Car || u.Type == UnlockType::Race) &&
            !values.insert(u.Value).second)
            r.Fail("Value", "'" + u.Value + "' is already on the road");
        d.Unlocks.push_back(u);
    }
    if (d.Unlocks.empty()) f.Fail("Unlocks", "needs at least one entry");
    // Needs the empty test above it, since front() on an empty vector is undefined. Because the
    // ranks rise strictly, checking the first entry is enough to know what rank 1 gives.
    if (d.Unlocks.front().Rank != 1 || d.Unlocks.front().Type != UnlockType::Race)
        f.Fail("Unlocks", "the first reward must be an arena at rank 1, so that a new player has a level to play");
    if (!f.Has("EndGameRoll")) f.Fail("EndGameRoll", "missing field");
    for (const Fields& r : f.Array("EndGameRoll")) {
        UnlockContent u = ReadUnlock(r, false);
        // Bonus values are not checked for repeats here, unlike on the road, so a roll may list
        // the same one twice.
        if (u.Type != UnlockType::Coins && u.Type != UnlockType::Energy && u.Type != UnlockType::Bonus)
            r.Fail("Type", "the end-game roll repeats: only Coins, Energy or Bonus rewards");
        d.EndGameRoll.push_back(u);
    }
    // The reward of a rank past the road is roll[rank mod n]: an empty roll has none.
    if (d.EndGameRoll.empty()) f.Fail("EndGameRoll", "needs at least one entry");
    Req(f, "TrophySprites", d.m_trophySprites);
    Req(f, "TrophyBackgrounds", d.m_trophyBackgrounds);
    if (d.m_trophySprites.size() < 7) f.Fail("TrophySprites", "needs at least 7 pictures");
    if (d.m_trophyBackgrounds.size() < 5) f.Fail("TrophyBackgrounds", "needs at least 5 pictures");
    f.CheckAllRead({"_comment"});
    return d;
}

ColorPalette EconomyContent::LoadPalette(const std::string& name) {
    const std::string file = name + ".json";
    Json root = LoadFile(name);
    Fields f(root, file, "");
    if (!f.Has("Colors")) f.Fail("Colors", "missing field");
    const Json& arr = f.Raw("Colors");
    if (!arr.IsArray()) f.Fail("Colors", "expected an array of colours");
    ColorPalette p;
    for (size_t i = 0; i < arr.size(); ++i) {
        // Fields reads values by name and an array element has none, so each colour is wrapped in
        // a small object under "c". The path passed along carries the index, so that a bad colour
        // can be found: the third one is "/Colors/2".
        Json wrap = Json::MakeObject();
        wrap["c"] = arr[i];
        Fields one(wrap, file, "/Colors/" + std::to_string(i));
        glm::vec4 c(1.0f);
        one.Get("c", c);
        p.Colors.push_back(c);
    }
    if (p.Colors.empty()) f.Fail("Colors", "needs at least one colour");
    f.CheckAllRead({"_comment"});
    return p;
}

// Works on the joined list of all catalogue files, where an id used by both a car and a sticker
// shows up for the first time.
void EconomyContent::CheckCatalogue(const std::vector<std::shared_ptr<InventoryItem>>& items,
                                    const std::string& defaultCar, const std::string& file) {
    std::set<std::string> seen;
    bool hasDefault = false;
    for (auto& it : items) {
        if (!seen.insert(it->Id).second) throw ContentError(file, "", "duplicate item id '" + it->Id + "'");
        // The id alone is not enough: the default must be a car, as CarGarage gives it to a
        // profile with no equipped car and reads its base levels.
        if (it->Id == defaultCar && dynamic_cast<const CarStats*>(it.get())) hasDefault = true;
    }
    if (!hasDefault) throw ContentError(file, "", "the default car '" + defaultCar + "' is not a car of the catalogue");
}

void EconomyContent::CheckUnlocksAgainstCatalogue(const UnlockData& unlocks,
                                                  const std::vector<std::shared_ptr<InventoryItem>>& items,
                                                  const std::string& file) {
    // Stops at the first item with the id and answers for that one, so it counts on ids being
    // unique, as CheckCatalogue ensures.
    auto isCar = [&](const std::string& id) {
        for (auto& it : items)
            if (it->Id == id) return dynamic_cast<const CarStats*>(it.get()) != nullptr;
        return false;
    };
    // Only the road is searched, because LoadUnlocks refuses Car rewards in the end-game roll.
    for (size_t i = 0; i < unlocks.Unlocks.size(); ++i) {
        const UnlockContent& u = unlocks.Unlocks[i];
        if (u.Type == UnlockType::Car && !isCar(u.Value))
            throw ContentError(file, "/Unlocks/" + std::to_string(i) + "/Value",
                               "'" + u.Value + "' is not a car of the catalogue");
    }
}

// The level ids come from the caller, since no loader here reads them. Validate does not run this
// check, so whoever holds the level list must.
void EconomyContent::CheckUnlocksAgainstLevels(const UnlockData& unlocks, const std::vector<std::string>& levelIds,
                                               const std::string& file) {
    auto known = [&](const std::string& id) {
        return std::find(levelIds.begin(), levelIds.end(), id) != levelIds.end();
    };
    // The field name is passed in to build the error's path: a wrong arena in the fourth road
    // entry is reported at "/Unlocks/3/Value".
    auto check = [&](const std::vector<UnlockContent>& list, const char* field) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Type == UnlockType::Race && !known(list[i].Value))
                throw ContentError(file, std::string("/") + field + "/" + std::to_string(i) + "/Value",
                                   "'" + list[i].Value + "' is not a level of the catalogue");
    };
    check(unlocks.Unlocks, "Unlocks");
    // LoadUnlocks lets no Race reward into the roll, so this finds something only in data built
    // another way.
    check(unlocks.EndGameRoll, "EndGameRoll");
}

void EconomyContent::Validate() {
    auto items = LoadItems(c_CarsFile);
    auto stickers = LoadItems(c_StickersFile);
    // Joined before the check so that ids are compared across both files. The joined list is
    // reported under the cars file's name, even when the repeated id stands in the stickers file.
    items.insert(items.end(), stickers.begin(), stickers.end());
    CheckCatalogue(items, c_DefaultCar, std::string(c_CarsFile) + ".json");
    // The results of this call, LoadRanks and LoadPalette are dropped: they run only for the
    // errors they raise. The unlocks are kept because they must still be compared with the
    // catalogue.
    LoadSettings(c_SettingsFile);
    LoadRanks(c_RanksFile);
    UnlockData unlocks = LoadUnlocks(c_UnlocksFile);
    CheckUnlocksAgainstCatalogue(unlocks, items, std::string(c_UnlocksFile) + ".json");
    LoadPalette(c_PaletteFile);
}
