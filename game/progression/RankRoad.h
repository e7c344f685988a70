#pragma once
// Experience, ranks and the reward road: the experience a result brings, the rank-ups it
// climbs, what each rank unlocks (arenas, cars, weapons, coins, energy), the rewards waiting
// to be claimed and what claiming one does.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/progression/GeneralSettings.h"
#include "game/progression/RankData.h"
#include "game/progression/UnlockData.h"

class CarGarage;
class EnergyMeter;

class RankRoad {
public:
    // The tuning, the rank table and the road (the progression's data); a reward gives cars
    // and energy through the garage and the energy meter.
    RankRoad(const GeneralSettings& settings, const RankData& ranks, const UnlockData& unlocks, CarGarage& garage,
             EnergyMeter& energy)
        : m_settings(settings), m_ranks(ranks), m_unlocks(unlocks), m_garage(garage), m_energy(energy) {}

    int GetRank();
    int GetCurrentExperience();
    void AddExperience(int value);
    void ResetExperience();
    int GetExperienceToRank(int rank) const;
    float GetExperienceProgress();
    int GetExperiencePerPosition(int playerPosition) const;
    // Experience of a finished level: by position, doubled on the double-experience arena,
    // plus the level's first-play bonus the first time (the level is then marked played).
    int ComputeResultExperience(int position, bool doubleXP, const std::string& levelId, int extraXPFirstPlay);

    // One step of the rank-up gauge.
    struct ExperienceStep {
        int rank = 1;        // rank during the step
        int fromExp = 0;     // experience at the start of the step
        int goal = 0;        // experience needed to leave the rank
        float fromFill = 0;  // gauge fill at start, 0..1
        float toFill = 0;    // gauge fill at end, 0..1
        bool rankUp = false; // the step ends with a rank-up
    };
    // Adds a result's experience with carry-over across as many ranks as it covers; returns the
    // gauge steps. The rank is written before the experience is reset and both reach the disk
    // in one flush, so a crash cannot lose the rank.
    // Experience saturates: past c_MaxRank no rank is gained and the gauge stays full.
    std::vector<ExperienceStep> CollectExperience(int collected);
    static constexpr int c_MaxRank = 100000;
    // The most one collection may bring (the console's add_exp refuses more): a few hundred
    // ranks at the top goal, so one call stays well under a frame's worth of work.
    static constexpr int c_MaxCollectedExperience = 1000000;
    Engine::Event<int> OnRankUp; // new rank

    // Index of the double-experience arena among unlockedArenas, or -1 when none is offered.
    int GetDoubleXPArenaIndex(int unlockedArenas) const;

    const std::vector<UnlockContent>& Unlocks() const { return m_unlocks.Unlocks; }
    int GetUnlockRank();
    void SetUnlockRank(int value);
    UnlockContent GetContentUnlockedAtRank(int rank) const;
    int GetContentUnlockRank(const std::string& contentId) const;
    bool IsContentUnlocked(const std::string& contentId);
    int GetNextUnlockRank(bool useLevelRank);
    std::vector<std::string> GetUnlockedBonusses();
    std::optional<UnlockContent> GetCurrentUnlockedContentToClaim();
    // Rewards reached by rank but not claimed yet, in rank order (at most `limit`).
    std::vector<UnlockContent> GetClaimableRewards(int limit = 50);
    // Claims the next waiting reward (unlock rank + 1) and applies it; none when nothing waits.
    std::optional<UnlockContent> ClaimNextReward();
    // The results screen's path: the reward of the rank just reached, claimed up to it.
    UnlockContent ClaimRewardOfCurrentRank();
    // The effect of a claimed reward: cars granted and marked, arenas marked, coins and energy added.
    void ApplyReward(const UnlockContent& content);
    std::string GetPreviewForUnlock(const UnlockContent& content,
                                    const std::function<BonusFamily(const std::string&)>& familyOf = {}) const;
    std::string GetBackgroundForUnlock(const UnlockContent& content) const;
    void SetLastArenaUnlocked(const std::string& arenaId);
    void ClearLastArenaUnlocked();
    std::string GetLastArenaUnlocked();
    void SetLastCarUnlocked(const std::string& carId);
    void ClearLastCarUnlocked();
    std::string GetLastCarUnlocked();
    // Grants (free) every road car whose rank the player has reached.
    void RefreshCarsBought();
    // A road car the player bought for coins before reaching its rank: when the road then
    // gives it, the price is paid back (once). The road's own grants are marked, so that only
    // a car bought with coins is refunded.
    struct CarRefund {
        std::string carId;
        int coins = 0;
    };
    static constexpr const char* c_CarGrantedPrefix = "car_road_granted_";
    static constexpr const char* c_CarRefundedPrefix = "car_refunded_";
    static constexpr const char* c_CarMarksKey = "car_road_marks";
    // The refunds paid since the last call (the screens tell the player), then none.
    std::vector<CarRefund> TakeCarRefunds();
    // Profiles from before the marks: the road cars they own at or below their rank came
    // from the road (once per profile).
    void MarkRoadCarsOnce();
    // The refund due when the road gives this car: its coin price when the player bought it,
    // 0 when the road granted it, it was refunded already, or it is not owned.
    int CarRefundDue(const std::string& carId);
    std::vector<std::string> ValidateUnlocks(const UnlockData::Known& known) const;

private:
    const GeneralSettings& m_settings;
    const RankData& m_ranks;
    const UnlockData& m_unlocks;
    CarGarage& m_garage;
    EnergyMeter& m_energy;
    std::vector<CarRefund> m_carRefunds; // paid, not told yet
};
