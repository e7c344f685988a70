// Experience, ranks and the reward road.
#include "game/progression/RankRoad.h"

#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/ConstantKeys.h"
#include "game/progression/ProgressionShared.h"
#include "game/progression/ProgressionStore.h"

namespace Store = ProgressionStore;
using K = ConstantKeys;
using namespace ProgressionShared;

// ------------------------------------------------------------------ experience and ranks

int RankRoad::GetRank() {
    // The save manager has the first say; the stored level, or 1 when there is none, answers in
    // its absence. CollectExperience must keep writing through the same two routes or a new rank
    // would not be read back.
    if (SaveManager* s = SaveManager::Instance()) return s->GetLevel();
    return Store::GetInt(SaveManager::c_LevelSave, 1);
}

int RankRoad::GetCurrentExperience() {
    InventoryManager* inv = Inventory();
    // A missing inventory reads as no experience, so callers need no null check of their own.
    return inv ? inv->GetCurrency(c_Exp) : 0;
}

// The sum saturates instead of wrapping. Passing the goal here does not raise the rank, and
// nothing is flushed, so the caller decides when to save.
void RankRoad::AddExperience(int value) {
    if (InventoryManager* inv = Inventory())
        inv->SetCurrency(c_Exp, InventoryManager::SaturatedSum(GetCurrentExperience(), value));
}

void RankRoad::ResetExperience() {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, 0);
    Store::ForceSave();
}

int RankRoad::GetExperienceToRank(int rank) const { return m_ranks.GetExperienceToRank(rank); }

// Can exceed 1 when experience was added outside CollectExperience: 150 held for a goal of 120
// gives 1.25, so a bar drawn from it needs its own cap.
float RankRoad::GetExperienceProgress() {
    int goal = GetExperienceToRank(GetRank() + 1);
    if (goal <= 0) return 0.0f;
    return static_cast<float>(GetCurrentExperience()) / static_cast<float>(goal);
}

// Finds the row with the smallest Position not below p by scanning an ascending table backwards.
// With rows for 2, 4 and 8, p = 3 reads 8, then 4, and breaks at 2, so row 4 applies. A position
// beyond the last row earns 0.
int RankRoad::GetExperiencePerPosition(int p) const {
    int value = 0;
    const auto& rows = m_settings.CoinsPerPosition;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Position < p) break;
        value = it->Experience;
    }
    return value;
}

// Call it once per finished race: besides computing the amount, it records the level in the garage
// as played, which decides whether the extra is due.
int RankRoad::ComputeResultExperience(int position, bool doubleXP, const std::string& levelId, int extraXPFirstPlay) {
    int xp = GetExperiencePerPosition(position);
    // The extra is added after this line and so stays single: 40 doubled plus 25 is 105. An empty
    // level id skips the extra and the mark.
    if (doubleXP) xp *= 2;
    if (!levelId.empty() && !m_garage.HasPlayed(levelId)) {
        xp += extraXPFirstPlay;
        m_garage.SetPlayed(levelId);
    }
    return xp;
}

// Each pass either fills the rest of the current rank and climbs, or puts what is left into it and
// stops. Holding 50 of 200 with 400 collected and a next goal of 300, the first pass uses 150 and
// ranks up, and the second adds 250, filling from 0 to about 0.83. The input is clamped first, so
// a negative amount does nothing.
std::vector<RankRoad::ExperienceStep> RankRoad::CollectExperience(int collectedIn) {
    std::vector<ExperienceStep> steps;
    int rank = GetRank();
    // In 64 bits: the experience held plus the collected amount may pass the 32-bit range.
    int64_t collected = std::clamp(collectedIn, 0, c_MaxCollectedExperience);
    bool flush = false;
    while (collected > 0) {
        const int current = GetCurrentExperience();
        const int goal = GetExperienceToRank(rank + 1);
        if (goal <= 0 || rank >= c_MaxRank) {
            // No goal for this rank (the table does not cover it, or the top rank): keep the
            // experience (saturating) rather than climbing ranks without end.
            if (goal <= 0) Engine::Log::Error("[Progression] No experience goal to leave rank " + std::to_string(rank));
            // Everything left goes in at once and no step is returned for it, so callers cannot
            // take an empty list to mean that nothing was gained.
            AddExperience(static_cast<int>(collected));
            flush = true;
            break;
        }
        // Can be negative if the experience held already exceeds the goal; the subtraction after
        // the step then adds the excess to what is carried on instead of losing it when the
        // experience is reset.
        const int64_t toGoal = static_cast<int64_t>(goal) - current;
        ExperienceStep step;
        step.rank = rank;
        step.fromExp = current;
        step.goal = goal;
        step.fromFill = std::clamp(static_cast<float>(current) / static_cast<float>(goal), 0.0f, 1.0f);
        step.toFill = std::min(1.0f, static_cast<float>(static_cast<double>(current + collected) / goal));
        // Meeting the goal exactly is enough: 90 held plus 10 collected for a goal of 100 ranks up
        // and starts the new rank at 0.
        if (current + collected >= goal) {
            // Rank first, then the reset; one flush after the loop takes both to the disk.
            if (SaveManager* s = SaveManager::Instance())
                s->SetLevel(rank + 1);
            else
                Store::SetInt(SaveManager::c_LevelSave, rank + 1);
            // The reset drops the old amount on purpose; what passes the goal is still in
            // collected and is added by the next pass.
            if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, 0);
            ++rank;
            step.rankUp = true;
            Engine::Log::Info("[Progression] Rank up : " + std::to_string(rank));
        } else {
            AddExperience(static_cast<int>(collected));
        }
        steps.push_back(step);
        flush = true;
        collected -= toGoal;
        // Comes after the step is stored and the new rank written. A handler that reads the
        // experience sees 0 here, as the carry-over is added in a later pass, and one collection
        // can invoke it several times.
        if (step.rankUp) OnRankUp.Invoke(rank);
    }
    // The carry-over of the last step is kept too.
    if (flush) Store::ForceSave();
    return steps;
}

// Index of the arena with double experience, or -1 for none. It needs a minimum of unlocked arenas
// and a games count divisible by the modulo: with 5, counts 10 and 15 qualify and 12 does not.
int RankRoad::GetDoubleXPArenaIndex(int unlockedArenas) const {
    if (unlockedArenas <= 0 || unlockedArenas < m_settings.DoubleXPMinArenas) return -1;
    if (m_settings.DoubleXPModulo <= 0 || m_energy.GamesCount() % m_settings.DoubleXPModulo != 0) return -1;
    // Seeded with the games count and the arena count, so the pick stays the same while the
    // player browses and changes only once a level is started or an arena unlocked.
    std::mt19937 gen(static_cast<uint32_t>(m_energy.GamesCount() + unlockedArenas));
    // The standard fixes the numbers mt19937 yields for a seed but not those of its distributions,
    // so the plain remainder gives the same arena on every platform.
    return static_cast<int>(gen() % static_cast<uint32_t>(unlockedArenas));
}

// ------------------------------------------------------------------ unlocks

int RankRoad::GetUnlockRank() { return Store::GetInt(K::PP_UnlockRank, 1); }
void RankRoad::SetUnlockRank(int value) { Store::SetInt(K::PP_UnlockRank, value); }

// Listed rows come before the roll, and the first match counts if a rank appears twice. With an
// empty roll, an unlisted rank yields a None entry, which can still be claimed and moves the
// unlock rank on.
UnlockContent RankRoad::GetContentUnlockedAtRank(int rank) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Rank == rank) return u;
    const auto& roll = m_unlocks.EndGameRoll;
    if (roll.empty()) return UnlockContent{rank, UnlockType::None, ""};
    const int n = static_cast<int>(roll.size());
    // Cycles through the roll by rank: with 3 entries, ranks 30, 31 and 32 give entries 0, 1 and
    // 2, and 33 starts over. Adding n before the second remainder keeps a negative rank from
    // giving a negative index.
    UnlockContent c = roll[static_cast<size_t>(((rank % n) + n) % n)];
    c.Rank = rank;
    return c;
}

// Searches the listed rows only and ignores their type. Rewards that come from the roll have no
// single rank, so they are not looked up here.
int RankRoad::GetContentUnlockRank(const std::string& contentId) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Value == contentId) return u.Rank;
    return -1;
}

bool RankRoad::IsContentUnlocked(const std::string& contentId) {
    int rank = GetContentUnlockRank(contentId);
    // Tests the claimed rank, so content whose rank is reached but not yet claimed still counts as
    // locked.
    return rank >= 0 && GetUnlockRank() >= rank;
}

// Number of ranks still to go, counted from the climbed or the claimed rank: from 6 to a row at 10
// it is 4. The rows must ascend by rank, since the search stops at the first higher one.
int RankRoad::GetNextUnlockRank(bool useLevelRank) {
    const int r = useLevelRank ? GetRank() : GetUnlockRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Rank > r) return u.Rank - r;
    return -1;
}

std::vector<std::string> RankRoad::GetUnlockedBonusses() {
    std::vector<std::string> out;
    const int unlockRank = GetUnlockRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Bonus && u.Rank <= unlockRank) out.push_back(u.Value);
    return out;
}

std::optional<UnlockContent> RankRoad::GetCurrentUnlockedContentToClaim() {
    const int unlockRank = GetUnlockRank();
    if (GetRank() > unlockRank) return GetContentUnlockedAtRank(unlockRank + 1);
    return std::nullopt;
}

// Read-only preview in the order ClaimNextReward will hand the rewards out. A limit of zero or
// less gives an empty list.
std::vector<UnlockContent> RankRoad::GetClaimableRewards(int limit) {
    std::vector<UnlockContent> out;
    const int rank = GetRank();
    for (int r = GetUnlockRank() + 1; r <= rank && static_cast<int>(out.size()) < limit; ++r)
        out.push_back(GetContentUnlockedAtRank(r));
    return out;
}

// Claims a single rank per call, so a player at rank 8 with unlock rank 5 needs three calls. The
// content is fetched first because it depends on the unlock rank, and one flush at the end covers
// both the rank and the reward.
std::optional<UnlockContent> RankRoad::ClaimNextReward() {
    std::optional<UnlockContent> c = GetCurrentUnlockedContentToClaim();
    if (!c) return std::nullopt;
    SetUnlockRank(GetUnlockRank() + 1);
    ApplyReward(*c);
    Store::ForceSave();
    return c;
}

UnlockContent RankRoad::ClaimRewardOfCurrentRank() {
    const int rank = GetRank();
    UnlockContent c = GetContentUnlockedAtRank(rank);
    // Keeps a second call at this rank from paying the reward again. Ranks between the old unlock
    // rank and this one are passed over, and their rewards are not applied here.
    if (GetUnlockRank() < rank) {
        SetUnlockRank(rank);
        ApplyReward(c);
        Store::ForceSave();
    }
    return c;
}

void RankRoad::ApplyReward(const UnlockContent& c) {
    Engine::Log::Info(std::string("[Progression] Reward claimed : ") + UnlockTypeName(c.Type) + " " + c.Value);
    switch (c.Type) {
    case UnlockType::None:
    case UnlockType::Bonus: break;
    case UnlockType::Car:
        // Positive only for a car the player already owns by paying. The refunded mark set below
        // makes a later check for the same car return 0.
        if (const int coins = CarRefundDue(c.Value); coins > 0) {
            // Bought before the road gave it: the road pays the price back instead.
            Store::SetBool(std::string(c_CarRefundedPrefix) + c.Value, true);
            if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Coin, coins);
            m_carRefunds.push_back({c.Value, coins});
            Engine::Log::Info("[Progression] Car bought before its rank, refunded : " + c.Value + " " +
                              std::to_string(coins));
        }
        RefreshCarsBought();
        SetLastCarUnlocked(c.Value);
        // Buying can fail, and a car the player does not own must not be equipped.
        if (m_garage.OwnsCar(c.Value)) m_garage.EquipCar(c.Value);
        break;
    case UnlockType::Race: SetLastArenaUnlocked(c.Value); break;
    case UnlockType::Coins:
    case UnlockType::Energy: {
        // Amounts were checked when the road loaded; a damaged one adds nothing.
        char* end = nullptr;
        long v = std::strtol(c.Value.c_str(), &end, 10);
        // A number too large for long comes back from strtol as its limit and is rejected by the
        // range test, as are negative values. The limit of 1000000000 also fits the int that the
        // amount is cast to.
        if (c.Value.empty() || *end || v < 0 || v > 1000000000) {
            Engine::Log::Error("[Progression] Invalid reward amount : " + c.Value);
            break;
        }
        if (c.Type == UnlockType::Coins) {
            if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Coin, static_cast<int>(v));
        } else {
            m_energy.AddEnergy(static_cast<int>(v));
        }
        break;
    }
    }
}

std::string RankRoad::GetPreviewForUnlock(const UnlockContent& c,
                                          const std::function<BonusFamily(const std::string&)>& familyOf) const {
    return m_unlocks.GetSpriteForUnlock(c, familyOf);
}
std::string RankRoad::GetBackgroundForUnlock(const UnlockContent& c) const {
    return m_unlocks.GetBackgroundForUnlock(c);
}

void RankRoad::SetLastArenaUnlocked(const std::string& id) { Store::SetString(K::PP_LastArenaUnlock, id); }
void RankRoad::ClearLastArenaUnlocked() { Store::SetString(K::PP_LastArenaUnlock, ""); }
std::string RankRoad::GetLastArenaUnlocked() { return Store::GetString(K::PP_LastArenaUnlock, ""); }
void RankRoad::SetLastCarUnlocked(const std::string& id) { Store::SetString(K::PP_LastCarUnlock, id); }
void RankRoad::ClearLastCarUnlocked() { Store::SetString(K::PP_LastCarUnlock, ""); }
std::string RankRoad::GetLastCarUnlocked() { return Store::GetString(K::PP_LastCarUnlock, ""); }

// Grants every listed car up to the current rank that is not owned yet, claimed or not, so it also
// catches up on cars missed earlier. The order of the conditions matters: BuyItem is tried last,
// and its success alone sets the granted mark.
void RankRoad::RefreshCarsBought() {
    InventoryManager* inv = Inventory();
    if (!inv) return;
    const int rank = GetRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Car && u.Rank <= rank && !m_garage.OwnsCar(u.Value) && inv->BuyItem(u.Value, true))
            Store::SetBool(std::string(c_CarGrantedPrefix) + u.Value, true);
}

int RankRoad::CarRefundDue(const std::string& carId) {
    InventoryManager* inv = Inventory();
    InventoryItem* item = inv ? inv->GetItem(carId) : nullptr;
    if (!item || !m_garage.OwnsCar(carId) || item->CurrencyType != "currency" || item->Currency != c_Coin ||
        item->CurrencyAmount <= 0)
        return 0;
    // Either mark settles the matter: a granted car cost the player nothing, and a refunded one
    // has been paid back.
    if (Store::GetBool(std::string(c_CarGrantedPrefix) + carId, false) ||
        Store::GetBool(std::string(c_CarRefundedPrefix) + carId, false))
        return 0;
    return item->CurrencyAmount;
}

std::vector<RankRoad::CarRefund> RankRoad::TakeCarRefunds() {
    std::vector<CarRefund> out;
    // Swapping with an empty list clears the member in the same step, so a second call returns
    // nothing until another refund is made.
    out.swap(m_carRefunds);
    return out;
}

// Run it before rewards are claimed: cars already owned at or below the current rank are taken as
// given by the road, which rules out a refund. Owned cars from higher ranks stay unmarked and can
// be refunded later.
void RankRoad::MarkRoadCarsOnce() {
    if (Store::GetBool(c_CarMarksKey, false)) return;
    const int rank = GetRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Car && u.Rank <= rank && m_garage.OwnsCar(u.Value))
            Store::SetBool(std::string(c_CarGrantedPrefix) + u.Value, true);
    // Set after the loop so that an interrupted pass is repeated in full.
    Store::SetBool(c_CarMarksKey, true);
}

std::vector<std::string> RankRoad::ValidateUnlocks(const UnlockData::Known& known) const {
    return m_unlocks.ValidateUnlocks(known);
}
