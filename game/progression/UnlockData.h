#pragma once
// The reward road: one reward per rewarded rank (a bonus weapon, a car, an arena or race, a
// sum of coins or of energy), and the end-game roll that repeats past the road's end.
#include <functional>
#include <string>
#include <vector>

enum class UnlockType { None = 0, Bonus = 1, Car = 2, Race = 3, Coins = 4, Energy = 5 };

const char* UnlockTypeName(UnlockType type);

struct UnlockContent {
    int Rank = 1;
    UnlockType Type = UnlockType::None;
    // A bonus id, a car item id, a level id, or a decimal amount of coins or energy.
    std::string Value;
    bool operator==(const UnlockContent&) const = default;
};

// Bonus families, in the order of the crate templates' enumeration.
enum class BonusFamily { None = 0, Heal = 1, Defense = 2, Support = 3, Attack = 4 };

class UnlockData {
public:
    std::vector<UnlockContent> Unlocks;     // ascending Rank
    std::vector<UnlockContent> EndGameRoll; // at least one entry
    // Reward-kind pictures (texture names): at least 7 icons and 5 backgrounds.
    std::vector<std::string> m_trophySprites;
    std::vector<std::string> m_trophyBackgrounds;

    // Icon index of a reward: bonus by family (Heal 0, Defense 1, Support 2, Attack 3), car 4,
    // coins 5, energy 6; -1 for none and for a race (whose picture is the level's preview).
    static int GetSpriteIndexForUnlock(const UnlockContent& content,
                                       const std::function<BonusFamily(const std::string&)>& familyOf);
    // Background index: bonus 0, car 1, coins 2, energy 3, race 4; -1 for none.
    static int GetBackgroundIndexForUnlock(const UnlockContent& content);
    // Texture names for the indexes above; empty when there is none.
    std::string GetSpriteForUnlock(const UnlockContent& content,
                                   const std::function<BonusFamily(const std::string&)>& familyOf) const;
    std::string GetBackgroundForUnlock(const UnlockContent& content) const;

    // Consistency check of the road for its authors. Each predicate says whether an id is
    // known to the bonus manager, the wallet or the level catalogue; an empty predicate skips
    // that kind. Logs every finding and "Validation complete"; returns the error lines.
    struct Known {
        std::function<bool(const std::string&)> bonus, car, level;
    };
    std::vector<std::string> ValidateUnlocks(const Known& known) const;
    // Records one entry for the duplicate checks; returns the error lines it logged.
    static std::vector<std::string> CheckDuplicate(std::vector<std::string>& values, std::vector<int>& ranks,
                                                   const std::string& toTest, int rank);
};
