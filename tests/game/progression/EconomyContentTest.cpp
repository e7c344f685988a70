/*
 * Checks the economy loaders against the shipped content and against files broken on purpose. The
 * tests that read files first point the shared resource roots at the shipped content folder or at
 * a scratch folder, because loaders look names such as progression/ranks up through those roots.
 * Bad input has to surface as Engine::ContentError, with a message that names the file and usually
 * a slash-separated path to the bad value. Other tests take several loaded files together, or
 * build data in memory, to check rules that span files: prices against match rewards, road rewards
 * against cars, bonuses, levels and pictures.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Resources.h"
#include "game/progression/EconomyContent.h"

// Validate takes no file names, so the roots must be set before it is called.
TEST(EconomyContent, ShippedEconomyValidates) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    EXPECT_NO_THROW(EconomyContent::Validate());
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "tests/support/TempDir.h"

namespace {

// Each case: a file written into a scratch content folder, the loader that reads it, and
// fragments the error must name.
struct BadFile {
    // Shown by SCOPED_TRACE, so a failure tells which case of the table it belongs to.
    const char* what;
    const char* name;
    const char* text;
    // Usually a path with zero-based indexes, e.g. /Ranks/1/Rank for the second rank entry. It is
    // matched as a fragment, so it can also be a piece of the message text.
    const char* place;
};

// Picks the loader by content name. Any name not listed here goes to LoadItems, which is how the
// cars and stickers cases share one branch; a case for another kind of file needs its own branch.
void Load(const std::string& name) {
    if (name == "progression/settings")
        EconomyContent::LoadSettings(name);
    else if (name == "progression/ranks")
        EconomyContent::LoadRanks(name);
    else if (name == "progression/unlocks")
        EconomyContent::LoadUnlocks(name);
    else if (name == "progression/palette")
        EconomyContent::LoadPalette(name);
    else
        EconomyContent::LoadItems(name);
}

// Returns the text of a shipped file with one top-level member replaced, added or removed, so the
// result differs from valid content in one member only. It leaves the roots pointing at the
// shipped folder, so a test must make its calls before switching to a scratch folder.
std::string ShippedWith(const std::string& name, const std::string& member, const std::string& value) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Json j = *Engine::Resources::LoadJson(name);
    Engine::Json v;
    // The value is JSON text, e.g. 0 or [] or a whole array. DELETE is a marker rather than JSON,
    // and v goes unused in that branch.
    Engine::Json::Parse(value, v);
    if (value == "DELETE")
        j.Erase(member);
    else
        j[member] = v;
    return j.Dump(2);
}

// Writes each bad text under its real content name in a scratch folder, loads it, and looks for
// both the file name and the place in the error message.
TEST(EconomyContent, MalformedFilesNameTheFileAndThePlace) {
    const TestSupport::TempDir tmp("economy");
    const std::filesystem::path dir = tmp.fsPath();
    std::filesystem::create_directories(dir / "progression");
    // These strings must be named locals: the table below keeps only the c_str() pointers, which
    // would dangle if the strings were temporaries.
    const std::string settingsNoKill = ShippedWith("progression/settings", "CoinsPerKill", "DELETE");
    // The upgrade price divides by this value, so zero can't be allowed through.
    const std::string settingsRound0 = ShippedWith("progression/settings", "UpgradeRoundedValue", "0");
    // The correct CoinsPerKill stays in the file, which makes the extra misspelt member the only
    // fault.
    const std::string settingsTypo = ShippedWith("progression/settings", "CoinsPerKil", "5");
    const std::string rollEmpty = ShippedWith("progression/unlocks", "EndGameRoll", "[]");
    // The valid Race entry at rank 1 keeps the missing-arena rule out of the way, so the bonus at
    // index 1 is what gets reported.
    const std::string roadBonus = ShippedWith(
        "progression/unlocks", "Unlocks",
        R"([{"Rank":1,"Type":"Race","Value":"a"},{"Rank":2,"Type":"Bonus","Value":"bonus_laser"}])");
    // What is wrong here is an absence, so the expected place is the whole list and not one entry.
    const std::string roadNoArena = ShippedWith("progression/unlocks", "Unlocks",
                                                R"([{"Rank":1,"Type":"Coins","Value":"10"}])");
    // Ranks run 1, 3, 3. The expected place is index 2, the repeat, and not index 1, where rank 2
    // is skipped.
    const std::string roadOrder = ShippedWith(
        "progression/unlocks", "Unlocks",
        R"([{"Rank":1,"Type":"Race","Value":"a"},{"Rank":3,"Type":"Coins","Value":"5"},{"Rank":3,"Type":"Energy","Value":"5"}])");
    // Amounts are stored as text in Value, so the loader has to check that they read as numbers.
    const std::string roadAmount = ShippedWith(
        "progression/unlocks", "Unlocks",
        R"([{"Rank":1,"Type":"Race","Value":"a"},{"Rank":2,"Type":"Coins","Value":"ten"}])");
    BadFile cases[] = {
        {"not JSON", "progression/ranks", "{\"Ranks\": [", "ranks.json"},
        {"goal of zero", "progression/ranks", R"({"Ranks":[{"Rank":2,"Experience":0}]})", "/Ranks/0/Experience"},
        {"first rank not 2", "progression/ranks", R"({"Ranks":[{"Rank":3,"Experience":10}]})", "/Ranks/0/Rank"},
        {"ranks falling", "progression/ranks", R"({"Ranks":[{"Rank":2,"Experience":10},{"Rank":2,"Experience":20}]})",
         "/Ranks/1/Rank"},
        {"missing field", "progression/settings", settingsNoKill.c_str(), "/CoinsPerKill"},
        {"rounded value 0", "progression/settings", settingsRound0.c_str(), "/UpgradeRoundedValue"},
        {"unknown field", "progression/settings", settingsTypo.c_str(), "/CoinsPerKil"},
        {"empty roll", "progression/unlocks", rollEmpty.c_str(), "/EndGameRoll"},
        {"unknown bonus", "progression/unlocks", roadBonus.c_str(), "/Unlocks/1/Value"},
        {"no first arena", "progression/unlocks", roadNoArena.c_str(), "/Unlocks"},
        {"two rewards at one rank", "progression/unlocks", roadOrder.c_str(), "/Unlocks/2/Rank"},
        {"bad amount", "progression/unlocks", roadAmount.c_str(), "/Unlocks/1/Value"},
        {"bad colour", "progression/palette", R"({"Colors":["#ff0000","red"]})", "/Colors/1"},
        {"no colours", "progression/palette", R"({"Colors":[]})", "/Colors"},
        {"unknown profile", "progression/cars",
         R"({"profiles":{"p":{"VelocityRange":{"min":1,"max":2},"AccelerationRange":{"min":1,"max":2},"SteeringRange":{"min":1,"max":2},"DamageMultiplierRange":{"min":1,"max":2},"WeightCoef":1}},
             "cars":[{"Id":"car_a","Name":"A","Template":"cars/a","StatsProfile":"q","BaseSpeed":1,"BaseSteer":1,"BaseStrength":1,"CurrencyType":"free"}]})",
         "/cars/0/StatsProfile"},
        {"range upside down", "progression/cars",
         R"({"profiles":{"p":{"VelocityRange":{"min":3,"max":2},"AccelerationRange":{"min":1,"max":2},"SteeringRange":{"min":1,"max":2},"DamageMultiplierRange":{"min":1,"max":2},"WeightCoef":1}},"cars":[]})",
         "/profiles/p/VelocityRange"},
        {"bad buy method", "progression/stickers",
         R"({"stickers":[{"Id":"s","Name":"S","Decal":"d","CurrencyType":"gift"}]})", "/stickers/0/CurrencyType"},
        {"duplicate id", "progression/stickers",
         R"({"stickers":[{"Id":"s","Name":"S","Decal":"d","CurrencyType":"free"},{"Id":"s","Name":"T","Decal":"d","CurrencyType":"free"}]})",
         "duplicate item id 's'"},
        {"negative price", "progression/stickers",
         R"({"stickers":[{"Id":"s","Name":"S","Decal":"d","CurrencyType":"currency","Currency":"coin","CurrencyAmount":-5}]})",
         "/stickers/0/CurrencyAmount"},
    };
    // Switch only now: the ShippedWith calls above needed the shipped folder as root.
    Engine::Resources::SetRoots({dir.string()});
    // Cases that share a name overwrite the same file in turn, so each load has to see the text
    // just written.
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(dir / (std::string(c.name) + ".json")) << c.text; }
        // The stream above is a temporary that closes at the end of its statement, so the text is
        // on disk before the loader opens it.
        try {
            Load(c.name);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << "loaded without error";
        } catch (const Engine::ContentError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(std::string(c.name) + ".json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.place), std::string::npos) << msg;
        }
    }
    // A missing file is an error too.
    EXPECT_THROW(EconomyContent::LoadPalette("progression/absent"), Engine::ContentError);
}

// The loaders check one file at a time; these calls check ids of one file against the items of
// another.
TEST(EconomyContent, RoadCarsMustBeCatalogueCars) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto items = EconomyContent::LoadItems(EconomyContent::c_CarsFile);
    UnlockData road = EconomyContent::LoadUnlocks(EconomyContent::c_UnlocksFile);
    // Added after loading, so only the cross-check can object to it. The test relies on car_hover
    // not being a shipped car.
    road.Unlocks.push_back({99, UnlockType::Car, "car_hover"});
    EXPECT_THROW(EconomyContent::CheckUnlocksAgainstCatalogue(road, items, "progression/unlocks.json"),
                 Engine::ContentError);
    // An id handed in on its own must be in the list as well.
    EXPECT_THROW(EconomyContent::CheckCatalogue(items, "car_hover", "progression/cars.json"), Engine::ContentError);
}

// The numbers make the game the economy notes promise.
TEST(EconomyContent, ShippedNumbersMakeASensibleGame) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto cars = EconomyContent::LoadItems(EconomyContent::c_CarsFile);
    auto stickers = EconomyContent::LoadItems(EconomyContent::c_StickersFile);
    GeneralSettings s = EconomyContent::LoadSettings(EconomyContent::c_SettingsFile);
    RankData ranks = EconomyContent::LoadRanks(EconomyContent::c_RanksFile);
    UnlockData road = EconomyContent::LoadUnlocks(EconomyContent::c_UnlocksFile);
    ColorPalette palette = EconomyContent::LoadPalette(EconomyContent::c_PaletteFile);
    // Lower bounds only, so content can grow without touching the test.
    EXPECT_GE(cars.size(), 6u);
    EXPECT_GE(stickers.size(), 8u);
    EXPECT_GE(palette.Colors.size(), 8u);
    int freeStickers = 0;
    for (auto& st : stickers) freeStickers += st->CurrencyType == "free";
    EXPECT_GE(freeStickers, 1);
    // Taking back() as the highest rank relies on the road being in rising order.
    EXPECT_GE(road.Unlocks.back().Rank, 30);
    // A middling first match (third place) ranks up within two matches.
    EXPECT_LE(ranks.GetExperienceToRank(2), 2 * s.CoinsPerPosition[2].Experience + 50);
    // Two middling matches (third place, one kill) pay for the first upgrade of the starting car.
    const float rounded = static_cast<float>(s.UpgradeRoundedValue);
    // The price is the origin plus one coefficient, rounded down to a multiple of the rounded
    // value. With a coefficient of 3, an origin of 50 and a rounded value of 10, that is
    // floor(5.3) * 10 = 50.
    const int firstUpgrade = static_cast<int>(std::floor((s.UpgradeCostCoef + s.UpgradeCostOrigin) / rounded)) *
                             s.UpgradeRoundedValue;
    EXPECT_LE(firstUpgrade, 2 * (s.CoinsPerPosition[2].Coins + s.CoinsPerKill));
    // A new arena every few ranks: no gap of more than 4 ranks between arena rewards.
    int last = 0;
    // Since last starts at 0, the first arena must come by rank 4. After an arena at rank 1, the
    // next may be at 5 but not at 6.
    for (auto& u : road.Unlocks)
        if (u.Type == UnlockType::Race) {
            EXPECT_LE(u.Rank - last, 4) << u.Value;
            last = u.Rank;
        }
    // Every bonus is on the road.
    for (const std::string& b : EconomyContent::BonusIds()) {
        bool found = false;
        for (auto& u : road.Unlocks) found |= u.Type == UnlockType::Bonus && u.Value == b;
        EXPECT_TRUE(found) << b;
    }
}

} // namespace

TEST(EconomyContentRoad, EveryLevelTheRoadUnlocksIsInTheCatalogue) {
    UnlockData road;
    // The bad arena sits at index 2 because the coins entry counts too: the reported index is the
    // position in Unlocks, not among the arenas.
    road.Unlocks = {
        {2, UnlockType::Race, "arena_docks"}, {3, UnlockType::Coins, "500"}, {4, UnlockType::Race, "arena_nowhere"}};
    road.EndGameRoll = {{1, UnlockType::Coins, "100"}};
    const std::vector<std::string> levels = {"arena_crater", "arena_docks"};
    try {
        EconomyContent::CheckUnlocksAgainstLevels(road, levels, "progression/unlocks.json");
        // Fatal, unlike ADD_FAILURE: the rest of the test makes no sense if the check let this
        // through.
        FAIL() << "an unknown level passed";
    } catch (const Engine::ContentError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("progression/unlocks.json"), std::string::npos) << what;
        EXPECT_NE(what.find("/Unlocks/2/Value"), std::string::npos) << what;
        EXPECT_NE(what.find("arena_nowhere"), std::string::npos) << what;
    }
    // What remains names only a known level. arena_crater is not on the road, and that is
    // accepted.
    road.Unlocks.pop_back();
    EXPECT_NO_THROW(EconomyContent::CheckUnlocksAgainstLevels(road, levels, "progression/unlocks.json"));
    // The end-game roll is checked as well, not just the ranked rewards.
    road.EndGameRoll.push_back({1, UnlockType::Race, "race_gone"});
    EXPECT_THROW(EconomyContent::CheckUnlocksAgainstLevels(road, levels, "progression/unlocks.json"),
                 Engine::ContentError);
}

TEST(EconomyContentRoad, EveryBonusAndCarOfTheRoadShowsItsOwnPicture) {
    // Each bonus and car of the shipped road has its own picture; an item without one falls
    // back to its family's.
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    UnlockData road = EconomyContent::LoadUnlocks(EconomyContent::c_UnlocksFile);
    // Gives every id the same family, so the fallback pictures compared below can't differ by
    // family.
    auto family = [](const std::string&) { return BonusFamily::Attack; };
    std::set<std::string> seen;
    for (const UnlockContent& c : road.Unlocks) {
        if (c.Type != UnlockType::Bonus && c.Type != UnlockType::Car) continue;
        const std::string sprite = road.GetSpriteForUnlock(c, family);
        EXPECT_EQ(sprite, (c.Type == UnlockType::Bonus ? "ui/bonus/" : "ui/cars/") + c.Value);
        // insert reports false in second when the picture was already used by an earlier reward.
        EXPECT_TRUE(seen.insert(sprite).second) << sprite << " shown for two rewards";
    }
    // Keeps the loop from passing on a road with few or no bonuses and cars.
    EXPECT_GE(seen.size(), 10u);
    // Two ids without a picture of their own must end up with the same one.
    EXPECT_EQ(road.GetSpriteForUnlock({9, UnlockType::Bonus, "bonus_unknown"}, family),
              road.GetSpriteForUnlock({9, UnlockType::Bonus, "bonus_hammer_old"}, family));
    // An id containing path steps is treated like an unknown car, even though it ends in a real
    // car's id.
    EXPECT_EQ(road.GetSpriteForUnlock({9, UnlockType::Car, "../car_rally"}, family),
              road.GetSpriteForUnlock({9, UnlockType::Car, "car_nowhere"}, family));
}
