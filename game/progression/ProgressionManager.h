#pragma once
// The player's progression: the profile (identity, name, install date, its mirror on the
// backend), energy (spent to start a level, regenerated over real time up to a capacity, also
// while paused or closed), experience and ranks with the reward road, and the car side (stat
// levels and upgrades, paint, sticker, coins per result, personal bests, played levels).
// Energy, coins and experience are wallet currencies of the InventoryManager. The class is
// written in one file per concern: see ProgressionManager.cpp.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "game/core/SingletonMB.h"
#include "game/progression/CarStats.h"
#include "game/progression/CarSticker.h"
#include "game/progression/ColorPalette.h"
#include "game/progression/GeneralSettings.h"
#include "game/progression/RankData.h"
#include "game/progression/UnlockData.h"

class ProgressionManager : public Engine::ComponentT<ProgressionManager, SingletonMB<ProgressionManager>> {
public:
    static constexpr const char* c_TypeName = "ProgressionManager";
    static constexpr int c_MaxUpgradeLevel = 99;

    // Editor fields: the data files (content/<name>.json) and the car every profile owns.
    std::string m_settingsFile = "progression/settings";
    std::string m_ranksFile = "progression/ranks";
    std::string m_unlocksFile = "progression/unlocks";
    std::string m_paletteFile = "progression/palette";
    std::string m_defaultCar = "car_rally";

    GeneralSettings m_settings;
    RankData m_ranks;
    UnlockData m_unlocks;
    ColorPalette m_carColors;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool isPause) override;

    // Loads the data files now (done at creation when not loaded yet).
    void LoadContent();
    const GeneralSettings& Settings() const { return m_settings; }

    // ---------------------------------------------------------------- profile
    // Once per launch, after the remote defaults are set: creates the profile on first launch,
    // makes sure a known car is equipped, grants cars of the rank, restores energy.
    void CheckPlayerProfile();
    void CreatePlayerProfile();
    void CreateBackendPlayer();
    bool ProfileChecked() const { return m_started; }
    std::string GetPlayerId();
    std::string GetPlayerName();
    void SetPlayerName(const std::string& name);
    // The same; done gets the backend's answer to the update ("" when it took the name).
    void SetPlayerName(const std::string& name, std::function<void(const std::string& error)> done);
    std::string GetCountry() const;
    void OnPlayerUpdateFailed(const std::string& error);
    // postId: the post's identity (a match's result gives its own); empty: a fresh one.
    void PostScoreOnBackend(const std::string& arena, int score, const std::string& postId = "");
    // time: the race time in hundredths of a second.
    void PostTimeOnBackend(const std::string& arena, int time, const std::string& postId = "");
    void ValidateCarOnBackEnd();
    // The remote configuration is ready: copies the energy parameters.
    void RemoteConfigSet();
    // Whether to offer the survey now: a new remote survey address, a rank high enough and
    // the remote frequency's draw. Offering it stores the address (never offered twice) and
    // marks it not answered.
    bool CanShowSurvey() const;

    // ---------------------------------------------------------------- energy
    // Remote parameters, read at every call. An earn time of 0 or less falls back to the
    // local default, so regeneration never divides by zero.
    int MaxEnergyCapacity() const;
    int EnergyArenaCost() const;
    int EnergyEarnTime() const;
    int GetEnergy();
    void AddEnergy(int amount);
    void SetEnergy(int amount);
    void SetMaxEnergy();
    // The regeneration step for timeSpent seconds (a negative time counts as none).
    void AddEnergy(double timeSpent);
    bool HasEnoughEnergyToPlay();
    bool HasMaxEnergy();
    bool ConsumeEnergyToPlay();
    void RestoreEnergyOnLaunch();
    // Per frame: dt seconds of game time.
    void RefreshEnergy(float dt);
    int GetSecondsLeftForNextEnergy();
    int GetSecondsLeftForFullEnergy();
    int GamesCount() const { return m_gamesCount; }
    double NextLifeTimer() const { return m_nextLifeTimer; }

    // ---------------------------------------------------------------- experience and ranks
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

    // ---------------------------------------------------------------- unlocks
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
    std::vector<std::string> ValidateUnlocks(const UnlockData::Known& known) const;

    // ---------------------------------------------------------------- cars
    enum class Stat { Speed, Steer, Strength };
    CarStats* GetCarStats(const std::string& carId) const;
    // Stat levels of a car (empty id: the equipped car); written from the car's base levels on
    // first read. An id that is not a catalogue car reads 0 and writes nothing.
    int GetSpeed(const std::string& id = "");
    int GetSteer(const std::string& id = "");
    int GetStrength(const std::string& id = "");
    int GetStat(const std::string& id, Stat stat);
    void WriteDefaultStats(const std::string& id);
    void UpgradeSpeed(const std::string& carId);
    void UpgradeSteer(const std::string& carId);
    void UpgradeStrength(const std::string& carId);
    int GetUpgradeCost(int targetLevel) const;
    // The garage's upgrade button: pays the next level's cost and raises the level; false when
    // the car is not owned, the level is at its maximum or the coins do not cover the cost.
    bool BuyUpgrade(const std::string& carId, Stat stat);

    std::string GetEquipedCar();
    bool OwnsCar(const std::string& id);
    bool EquipCar(const std::string& id);
    void BuildDefaultInventory();

    const std::vector<glm::vec4>& CarColors() const { return m_carColors.Colors; }
    int GetColorIndex();
    void SetColorIndex(int colorIndex);
    // Colors[index mod n], for negative indexes too; white for an empty palette.
    glm::vec4 GetColorFromIndex(int index) const;
    glm::vec4 GetColor();
    CarSticker* GetCarSticker();
    void SetCarSticker(const std::string& stickerId);
    // The first sticker a rewarded video pays for that the player does not own ("" when none).
    std::string NextVideoSticker();
    // A rewarded video watched for it: that sticker, owned and put on the car; "" when none
    // was left to give.
    std::string GrantVideoSticker();

    void AddPlayerKill();
    void AddBossKill();
    // The refund due when the road gives this car: its coin price when the player bought it,
    // 0 when the road granted it, it was refunded already, or it is not owned.
    int CarRefundDue(const std::string& carId);
    int GetCoinsPerPosition(int playerPosition) const;

    // Driving values of a car in a match, from its profile and levels.
    struct DrivingValues {
        float maxVelocity = 0, acceleration = 0, steering = 0, damageMultiplier = 0, weight = 0;
    };
    DrivingValues GetDrivingValues(const CarStats& car, int speed, int steer, int strength, bool raceLevel) const;

    static std::string FormatRaceTime(float raceTime);
    void SavePB(const std::string& arena, float time);
    float GetPB(const std::string& arena);
    // The race progress's rule: a finished time beats the stored one; a stored 0.1 s or less
    // counts as no record.
    bool IsNewPB(const std::string& arena, float time);
    std::string GetLastPB();
    void ClearLastPB();
    bool HasPlayed(const std::string& levelId);
    void SetPlayed(const std::string& levelId);
    bool CanVibrateFast() const;

    Engine::Event<> OnEnergySpent;
    // A stat upgrade was bought: car, stat, its new level, the coins paid.
    Engine::Event<const std::string&, Stat, int, int> OnUpgradeBought;
    Engine::Event<> OnEnergyEarned;
    Engine::Event<> OnPlayerNicknameChanged;

    // The console view: rank, experience, goal, rewards, energy.
    Engine::Json Describe();
    static void RegisterConsoleCommands();

private:
    int RemoteInt(const char* key) const;
    std::string NowLocalText() const;
    // Seconds from a stored local date-time text to now; nullopt when it does not parse.
    std::optional<double> SecondsSince(const std::string& localText) const;

    double m_nextLifeTimer = 0.0;
    int64_t m_pauseTime = 0; // Unix seconds of the last pause
    bool m_hasPauseTime = false;
    bool m_started = false;
    std::vector<CarRefund> m_carRefunds; // paid, not told yet
    int m_gamesCount = 0;
    int m_maxEnergyCapacity = 0;
    int m_energyArenaCost = 0;
    int m_energyEarnTime = 0;
    bool m_loaded = false;
};
