#pragma once
// The player's cars: stat levels and upgrades, the equipped car, paint and sticker, the
// coins a result and a kill pay, the driving values of a car in a match, personal bests and
// the levels played. The cars and stickers are items of the InventoryManager.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Event.h"
#include "game/progression/CarStats.h"
#include "game/progression/CarSticker.h"
#include "game/progression/ColorPalette.h"
#include "game/progression/GeneralSettings.h"

class CarGarage {
public:
    static constexpr int c_MaxUpgradeLevel = 99;

    // The tuning, the paint palette and the car every profile owns (the progression's data).
    CarGarage(const GeneralSettings& settings, const ColorPalette& palette, const std::string& defaultCar)
        : m_settings(settings), m_carColors(palette), m_defaultCar(defaultCar) {}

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
    const std::string& DefaultCar() const { return m_defaultCar; }

    const std::vector<glm::vec4>& CarColors() const { return m_carColors.Colors; }
    int GetColorIndex();
    void SetColorIndex(int colorIndex);
    // Colors[index mod n], for negative indexes too; white for an empty palette.
    glm::vec4 GetColorFromIndex(int index) const;
    glm::vec4 GetColor();
    CarSticker* GetCarSticker();
    void SetCarSticker(const std::string& stickerId);

    // A match pays more as the rank rises (its opponents are tougher): the position and kill
    // coins times 1 + c_RankPayStep per rank above the first, at most c_RankPayMax.
    static constexpr float c_RankPayStep = 0.05f;
    static constexpr float c_RankPayMax = 2.0f;
    static float RankPayFactor(int rank);
    // Coins scaled by the player's rank (RankPayFactor).
    int RankPay(int coins) const;
    // The first sticker a rewarded video pays for that the player does not own ("" when none).
    std::string NextVideoSticker();
    // A rewarded video watched for it: that sticker, owned and put on the car; "" when none
    // was left to give.
    std::string GrantVideoSticker();
    void AddPlayerKill();
    void AddBossKill();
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

    // A stat upgrade was bought: car, stat, its new level, the coins paid.
    Engine::Event<const std::string&, Stat, int, int> OnUpgradeBought;

private:
    const GeneralSettings& m_settings;
    const ColorPalette& m_carColors;
    const std::string& m_defaultCar;
};
