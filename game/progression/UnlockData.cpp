/*
 * Finds the texture names that show a road reward, and checks the whole road for unknown ids,
 * amounts that do not read and repeats. A picture is found in two steps: the reward's kind gives
 * an index, and the index picks a name from the trophy lists; a bonus or a car tries a picture of
 * its own first. The check walks Unlocks once, handing two growing lists to CheckDuplicate so that
 * each entry is compared with those before it. Nothing here changes the road.
 */
#include "game/progression/UnlockData.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace {
// Nine digits at most after the optional sign, so the number fits a 32-bit int: "999999999" passes
// and "1000000000" does not. Empty text, a lone sign and spaces are refused.
bool IsDecimalInteger(const std::string& s) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size() || s.size() - i > 9) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}
} // namespace

const char* UnlockTypeName(UnlockType type) {
    switch (type) {
    case UnlockType::None: return "None";
    case UnlockType::Bonus: return "Bonus";
    case UnlockType::Car: return "Car";
    case UnlockType::Race: return "Race";
    case UnlockType::Coins: return "Coins";
    case UnlockType::Energy: return "Energy";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new kind is not handled.
    return "None";
}

int UnlockData::GetSpriteIndexForUnlock(const UnlockContent& c,
                                        const std::function<BonusFamily(const std::string&)>& familyOf) {
    switch (c.Type) {
    case UnlockType::Bonus: {
        // Without familyOf, a bonus counts as family None and gets -1, hence no icon.
        BonusFamily f = familyOf ? familyOf(c.Value) : BonusFamily::None;
        switch (f) {
        case BonusFamily::Heal: return 0;
        case BonusFamily::Defense: return 1;
        case BonusFamily::Support: return 2;
        case BonusFamily::Attack: return 3;
        default: return -1;
        }
    }
    case UnlockType::Car: return 4;
    case UnlockType::Coins: return 5;
    case UnlockType::Energy: return 6;
    default: return -1;
    }
}

int UnlockData::GetBackgroundIndexForUnlock(const UnlockContent& c) {
    switch (c.Type) {
    case UnlockType::Bonus: return 0;
    case UnlockType::Car: return 1;
    case UnlockType::Coins: return 2;
    case UnlockType::Energy: return 3;
    case UnlockType::Race: return 4;
    default: return -1;
    }
}

std::string UnlockData::GetSpriteForUnlock(const UnlockContent& c,
                                           const std::function<BonusFamily(const std::string&)>& familyOf) const {
    // A bonus or a car with its own picture (tools/ui) shows it; others show their family's.
    if ((c.Type == UnlockType::Bonus || c.Type == UnlockType::Car) && Engine::Resources::IsSafeName(c.Value)) {
        std::string own = std::string(c.Type == UnlockType::Bonus ? "ui/bonus/" : "ui/cars/") + c.Value;
        // The file is sought under ui/sprites/, but the name returned leaves out that folder and
        // the extension: a car "car_rally" with a picture gives "ui/cars/car_rally".
        if (Engine::Resources::Resolve("ui/sprites/" + own, {".png"})) return own;
    }
    int i = GetSpriteIndexForUnlock(c, familyOf);
    // The -1 is tested before the cast to size_t, and a list shorter than the index gives an empty
    // name.
    return i >= 0 && i < static_cast<int>(m_trophySprites.size()) ? m_trophySprites[static_cast<size_t>(i)]
                                                                  : std::string();
}

std::string UnlockData::GetBackgroundForUnlock(const UnlockContent& c) const {
    int i = GetBackgroundIndexForUnlock(c);
    return i >= 0 && i < static_cast<int>(m_trophyBackgrounds.size()) ? m_trophyBackgrounds[static_cast<size_t>(i)]
                                                                      : std::string();
}

// The lists belong to the caller and grow with each call. Each test comes before its push, so a
// first occurrence is not reported and a value present three times gives two errors. An empty
// toTest skips the value test only; the rank is still compared.
std::vector<std::string> UnlockData::CheckDuplicate(std::vector<std::string>& values, std::vector<int>& ranks,
                                                    const std::string& toTest, int rank) {
    std::vector<std::string> errors;
    if (!toTest.empty()) {
        if (std::find(values.begin(), values.end(), toTest) != values.end())
            errors.push_back("Duplicate Content found : " + toTest + " at rank " + std::to_string(rank));
        values.push_back(toTest);
    }
    if (std::find(ranks.begin(), ranks.end(), rank) != ranks.end())
        errors.push_back("Duplicate Rank found : " + std::to_string(rank));
    ranks.push_back(rank);
    for (auto& e : errors) Engine::Log::Error(e);
    return errors;
}

std::vector<std::string> UnlockData::ValidateUnlocks(const Known& known) const {
    std::vector<std::string> errors;
    std::vector<std::string> values;
    std::vector<int> ranks;
    auto fail = [&](const std::string& e) {
        Engine::Log::Error(e);
        errors.push_back(e);
    };
    for (const UnlockContent& u : Unlocks) {
        const std::string prefix = "Rank " + std::to_string(u.Rank);
        std::string recorded = u.Value;
        switch (u.Type) {
        // This continues the loop, not just the switch: an empty entry records neither its value
        // nor its rank.
        case UnlockType::None: continue;
        case UnlockType::Bonus:
            if (known.bonus && !known.bonus(u.Value)) fail(prefix + "-> Bonus " + u.Value + " is not registered ");
            break;
        case UnlockType::Car:
            if (known.car && !known.car(u.Value)) fail(prefix + "-> Car " + u.Value + " is not registered ");
            break;
        case UnlockType::Race:
            if (known.level && !known.level(u.Value)) fail(prefix + "-> Level " + u.Value + " is not registered ");
            break;
        case UnlockType::Coins:
            if (!IsDecimalInteger(u.Value)) fail(prefix + "-> Invalid coin value");
            // Two rewards may bring the same amount, say "500" coins at ranks 3 and 8, so the
            // amount is kept out of the duplicate test.
            recorded.clear();
            break;
        case UnlockType::Energy:
            if (!IsDecimalInteger(u.Value)) fail(prefix + "-> Invalid energy value");
            recorded.clear();
            break;
        }
        // CheckDuplicate has already logged these, so they are appended without going through
        // fail.
        for (auto& e : CheckDuplicate(values, ranks, recorded, u.Rank)) errors.push_back(e);
    }
    Engine::Log::Info("Validation complete");
    return errors;
}
