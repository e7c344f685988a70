// ProgressionManager: experience and ranks, the match's damage ramp, and the reward road.
#include "game/progression/ProgressionManager.h"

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

int ProgressionManager::GetRank() {
    // Without a save manager the rank is read straight from the store, as 1 when nothing is
    // stored. CollectExperience picks its write route by the same test, so the two must change
    // together.
    if (SaveManager* s = SaveManager::Instance()) return s->GetLevel();
    return Store::GetInt(SaveManager::c_LevelSave, 1);
}

int ProgressionManager::GetCurrentExperience() {
    InventoryManager* inv = Inventory();
    return inv ? inv->GetCurrency(c_Exp) : 0;
}

// Raises the experience without looking at the rank goal and without flushing; turning experience
// into ranks is left to CollectExperience.
void ProgressionManager::AddExperience(int value) {
    if (InventoryManager* inv = Inventory())
        inv->SetCurrency(c_Exp, InventoryManager::SaturatedSum(GetCurrentExperience(), value));
}

void ProgressionManager::ResetExperience() {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, 0);
    Store::ForceSave();
}

int ProgressionManager::GetExperienceToRank(int rank) const { return m_ranks.GetExperienceToRank(rank); }

// Share of the current rank's goal already gathered, so 30 of 120 gives 0.25. The result is not
// capped: AddExperience can push the amount past the goal and yield more than 1. A rank without a
// goal reads as 0, which also keeps the division away from zero.
float ProgressionManager::GetExperienceProgress() {
    int goal = GetExperienceToRank(GetRank() + 1);
    if (goal <= 0) return 0.0f;
    return static_cast<float>(GetCurrentExperience()) / static_cast<float>(goal);
}

// Walks the table from its last row upwards and keeps the last row whose Position is still at
// least p, so the rows must ascend by Position. With rows for 1, 3 and 6, p = 2 passes 6 and 3,
// stops at 1 and returns the experience of row 3; p = 7 stops at once and returns 0.
int ProgressionManager::GetExperiencePerPosition(int p) const {
    int value = 0;
    const auto& rows = m_settings.CoinsPerPosition;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Position < p) break;
        value = it->Experience;
    }
    return value;
}

// Not a pure calculation: it marks the level as played, so calling it just to preview a result
// would set that mark too.
int ProgressionManager::ComputeResultExperience(int position, bool doubleXP, const std::string& levelId,
                                                int extraXPFirstPlay) {
    int xp = GetExperiencePerPosition(position);
    // Doubling comes before the first-play extra, which is therefore never doubled: 50 for the
    // position and 20 extra give 120, not 140.
    if (doubleXP) xp *= 2;
    if (!levelId.empty() && !HasPlayed(levelId)) {
        xp += extraXPFirstPlay;
        SetPlayed(levelId);
    }
    return xp;
}

// Spends the amount rank by rank and returns a step for each stretch of the bar it fills. Holding
// 80 of 100 with 250 collected, and next goals of 150 and 200, the first step takes 20 and ranks
// up, the second takes 150 and ranks up, and the third leaves 80 of 200. An amount of zero or less
// changes nothing and returns no steps.
std::vector<ProgressionManager::ExperienceStep> ProgressionManager::CollectExperience(int collectedIn) {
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
            // No step is recorded on this path, so the returned list can be empty although
            // experience was added.
            AddExperience(static_cast<int>(collected));
            flush = true;
            break;
        }
        // Goes negative when more than the goal is already held; subtracting it further down then
        // carries the surplus over. With 120 held of 100 and 10 collected, 30 remain for the next
        // rank.
        const int64_t toGoal = static_cast<int64_t>(goal) - current;
        ExperienceStep step;
        step.rank = rank;
        step.fromExp = current;
        step.goal = goal;
        step.fromFill = std::clamp(static_cast<float>(current) / static_cast<float>(goal), 0.0f, 1.0f);
        step.toFill = std::min(1.0f, static_cast<float>(static_cast<double>(current + collected) / goal));
        if (current + collected >= goal) {
            // Rank first, then the reset; one flush after the loop takes both to the disk.
            if (SaveManager* s = SaveManager::Instance())
                s->SetLevel(rank + 1);
            else
                Store::SetInt(SaveManager::c_LevelSave, rank + 1);
            if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Exp, 0);
            ++rank;
            step.rankUp = true;
            Engine::Log::Info("[Progression] Rank up : " + std::to_string(rank));
        } else {
            AddExperience(static_cast<int>(collected));
        }
        steps.push_back(step);
        flush = true;
        // After a rank-up this leaves the carry-over. After a partial fill the amount was below
        // toGoal, so it turns negative and ends the loop.
        collected -= toGoal;
        // Handlers run after the rank and the experience reset are written, but before any
        // carry-over is added and before the flush below.
        if (step.rankUp) OnRankUp.Invoke(rank);
    }
    // The carry-over of the last step is kept too.
    if (flush) Store::ForceSave();
    return steps;
}

// Returns -1 when no arena gets the bonus. With a modulo of 3 the games counts 0, 3 and 6 offer
// one and 7 does not; a modulo of zero or less switches the feature off before it can reach the
// remainder.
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

// The first row with this rank wins. A rank without a row, in a gap or past the end, takes its
// content from EndGameRoll in turn.
UnlockContent ProgressionManager::GetContentUnlockedAtRank(int rank) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Rank == rank) return u;
    const auto& roll = m_unlocks.EndGameRoll;
    if (roll.empty()) return UnlockContent{rank, UnlockType::None, ""};
    const int n = static_cast<int>(roll.size());
    // The double remainder keeps the index in range for a negative rank too: with 4 entries, rank
    // 31 gives 3 and rank -1 also gives 3. The entry is copied so that its rank can be filled in
    // without touching the table.
    UnlockContent c = roll[static_cast<size_t>(((rank % n) + n) % n)];
    c.Rank = rank;
    return c;
}

// Compares the value alone, whatever the type, and does not look into EndGameRoll, so content
// found just there gives -1 and IsContentUnlocked answers false for it.
int ProgressionManager::GetContentUnlockRank(const std::string& contentId) const {
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Value == contentId) return u.Rank;
    return -1;
}

bool ProgressionManager::IsContentUnlocked(const std::string& contentId) {
    int rank = GetContentUnlockRank(contentId);
    return rank >= 0 && GetUnlockRank() >= rank;
}

// Returns a distance, not a rank: from rank 4 with the next row at 7 the answer is 3. Taking the
// first higher row gives the nearest one only if the rows ascend by rank. Past the last row it is
// -1, even when the roll still has rewards.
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

// Lists the waiting rewards oldest first without claiming them: unlock rank 4, rank 7 and a limit
// of 2 give the contents of ranks 5 and 6.
std::vector<UnlockContent> ProgressionManager::GetClaimableRewards(int limit) {
    std::vector<UnlockContent> out;
    const int rank = GetRank();
    for (int r = GetUnlockRank() + 1; r <= rank && static_cast<int>(out.size()) < limit; ++r)
        out.push_back(GetContentUnlockedAtRank(r));
    return out;
}

std::optional<UnlockContent> ProgressionManager::ClaimNextReward() {
    // Must be read before the unlock rank moves, because the look-up is relative to it.
    std::optional<UnlockContent> c = GetCurrentUnlockedContentToClaim();
    if (!c) return std::nullopt;
    SetUnlockRank(GetUnlockRank() + 1);
    ApplyReward(*c);
    Store::ForceSave();
    return c;
}

// Moves the unlock rank straight to the current rank and applies that rank's content alone. A
// repeated call at the same rank still returns the content but applies nothing.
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
        // A car owned at this point without a granted or refunded mark counts as paid for by the
        // player.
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
        // The purchase inside RefreshCarsBought can fail, so ownership is checked again before
        // equipping.
        if (OwnsCar(c.Value)) EquipCar(c.Value);
        break;
    case UnlockType::Race: SetLastArenaUnlocked(c.Value); break;
    case UnlockType::Coins:
    case UnlockType::Energy: {
        // Amounts were checked when the road loaded; a damaged one adds nothing.
        char* end = nullptr;
        long v = std::strtol(c.Value.c_str(), &end, 10);
        // An empty text needs its own test, since strtol would return 0 with end on the
        // terminator. Trailing characters such as "50x" are caught by *end, and the upper limit
        // keeps the value within a 32-bit int for the casts below.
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

std::string
ProgressionManager::GetPreviewForUnlock(const UnlockContent& c,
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

// Goes by the climbed rank, not the claimed one, so a car whose reward is still waiting can be
// granted here already. The mark is written only after BuyItem succeeds, and it is what later
// stops CarRefundDue from paying for a car that was given.
void ProgressionManager::RefreshCarsBought() {
    InventoryManager* inv = Inventory();
    if (!inv) return;
    const int rank = GetRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Car && u.Rank <= rank && !OwnsCar(u.Value) && inv->BuyItem(u.Value, true))
            Store::SetBool(std::string(c_CarGrantedPrefix) + u.Value, true);
}

// Coins owed for an owned car with a positive coin price, otherwise 0. The amount is the item's
// present price, not a record of what was paid.
int ProgressionManager::CarRefundDue(const std::string& carId) {
    InventoryManager* inv = Inventory();
    InventoryItem* item = inv ? inv->GetItem(carId) : nullptr;
    if (!item || !OwnsCar(carId) || item->CurrencyType != "currency" || item->Currency != c_Coin ||
        item->CurrencyAmount <= 0)
        return 0;
    if (Store::GetBool(std::string(c_CarGrantedPrefix) + carId, false) ||
        Store::GetBool(std::string(c_CarRefundedPrefix) + carId, false))
        return 0;
    return item->CurrencyAmount;
}

// Hands the list over and leaves it empty, so a refund is reported once. The coins were already
// added in ApplyReward; this list is for telling the player.
std::vector<ProgressionManager::CarRefund> ProgressionManager::TakeCarRefunds() {
    std::vector<CarRefund> out;
    out.swap(m_carRefunds);
    return out;
}

// One-time pass that marks owned cars at or below the current rank as granted, so they earn no
// refund. At rank 5, an owned car from rank 3 is marked, while one from rank 8 stays refundable
// when its reward is claimed.
void ProgressionManager::MarkRoadCarsOnce() {
    if (Store::GetBool(c_CarMarksKey, false)) return;
    const int rank = GetRank();
    for (const UnlockContent& u : m_unlocks.Unlocks)
        if (u.Type == UnlockType::Car && u.Rank <= rank && OwnsCar(u.Value))
            Store::SetBool(std::string(c_CarGrantedPrefix) + u.Value, true);
    // Written last, so a pass cut short before this point runs again; setting the same marks twice
    // does no harm.
    Store::SetBool(c_CarMarksKey, true);
}

std::vector<std::string> ProgressionManager::ValidateUnlocks(const UnlockData::Known& known) const {
    return m_unlocks.ValidateUnlocks(known);
}
