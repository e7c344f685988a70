/*
 * Stateless rules that turn ranks, times, places and ids into what the screens display. Each
 * result depends on the arguments alone, apart from UnlockText, which also reads the current
 * language through the localizer. Several functions are chains of early returns in which an
 * earlier test wins, so the order of the tests is part of the rule.
 */
#include "game/ui/MenuRules.h"

#include <algorithm>

#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"

namespace MenuRules {

std::string UnlockText(int ranksToGo) {
    int n = std::max(1, ranksToGo);
    return Engine::LocalizePlural("common.unlock_in_ranks", n);
}

// The claimed rank is tested first, so a tile at or below it stays Claimed even if playerRank is
// lower.
TileState RoadTileState(int claimedRank, int playerRank, int tileRank) {
    if (claimedRank >= tileRank) return TileState::Claimed;
    if (playerRank >= tileRank) return TileState::Available;
    return TileState::Locked;
}

// Seven tiles round up to 9 cells, plus the empty row makes 12; no tiles still give 3.
int RoadGridCells(int rewardTiles) {
    int n = std::max(0, rewardTiles);
    int full = (n + 2) / 3 * 3;
    return full + 3;
}

// Cell 7 of 12 is in row 2 of 4, which gives 1 - 2/4 = 0.5. Fewer than three cells give the top
// position.
float RoadScrollFor(int cell, int cells) {
    int rows = cells / 3;
    if (rows <= 0) return 1.0f;
    int row = cell / 3;
    return std::clamp(1.0f - static_cast<float>(row) / static_cast<float>(rows), 0.0f, 1.0f);
}

// Lower times are better and each limit is tested separately, so with limits 60, 50, 40 and 30 a
// best of 45 earns Bronze and Silver.
std::vector<std::string> MedalsFor(float best, const MedalTimes& t) {
    std::vector<std::string> out;
    if (best <= 0.1f) return out;
    if (best <= t.bronze) out.push_back("Bronze");
    if (best <= t.silver) out.push_back("Silver");
    if (best <= t.gold) out.push_back("Gold");
    if (best <= t.dev) out.push_back("Dev");
    return out;
}

int NthUnlocked(const std::vector<bool>& unlocked, int pick) {
    if (pick < 0) return -1;
    // The && lets pick count down on unlocked entries only: for {true, false, true}, pick 1 skips
    // index 0 and returns 2.
    for (size_t i = 0; i < unlocked.size(); ++i)
        if (unlocked[i] && pick-- == 0) return static_cast<int>(i);
    return -1;
}

std::string ResultTitleKey(int position, bool race, const std::string& out) {
    if (position <= 1) return "success.victory";
    if (race) return "success.race_over";
    if (out == "fall") return "success.fell";
    if (out == "wreck") return "success.wrecked";
    return "success.match_over";
}

std::string ResultMessageKey(int position, int cars) {
    if (position <= 1) return "success.incredible";
    // Last place is tested before the podium, so third of three gets "try again" rather than "well
    // done".
    if (cars > 1 && position >= cars) return "success.try_again";
    if (position <= 3) return "success.well_done";
    // The half rounds up: with 9 cars, place 5 is still "not bad" and place 6 is not. With cars at
    // 0 the limit is place 10.
    const int notBadUpTo = cars > 0 ? (cars + 1) / 2 : 10;
    return position <= notBadUpTo ? "success.not_bad" : "success.try_again";
}

bool ShowsDestroyedRow(bool race) { return !race; }

BonusFamily BonusFamilyOf(const std::string& id) {
    if (id == "bonus_heal") return BonusFamily::Heal;
    if (id == "bonus_shield") return BonusFamily::Defense;
    // These ids must be matched before the "bonus_" prefix below, which would put bonus_size and
    // bonus_icecube in Attack.
    if (id == "bonus_size" || id == "bonus_icecube" || id == "malus_icecube") return BonusFamily::Support;
    if (id.rfind("bonus_", 0) == 0) return BonusFamily::Attack;
    return BonusFamily::None;
}

namespace {
// Characters of a UTF-8 text (continuation bytes do not count).
int CharCount(const std::string& s) {
    int n = 0;
    for (char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}
} // namespace

std::string CleanNickname(const std::string& typed, int maxLength, std::string& error) {
    error.clear();
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = typed.size();
    while (b < e && space(static_cast<unsigned char>(typed[b]))) ++b;
    while (e > b && space(static_cast<unsigned char>(typed[e - 1]))) --e;
    std::string name = typed.substr(b, e - b);
    if (name.empty()) {
        error = "name.error.empty";
        return "";
    }
    // Runs after trimming, so a trailing newline is dropped while a tab inside the name is
    // refused. The unsigned cast matters: where char is signed, UTF-8 bytes above 0x7f would be
    // negative and fail the c < 0x20 test.
    for (char ch : name)
        if (auto c = static_cast<unsigned char>(ch); c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"') {
            error = "name.error.chars";
            return "";
        }
    if (CharCount(name) > maxLength) {
        error = "name.error.long";
        return "";
    }
    return name;
}

} // namespace MenuRules
