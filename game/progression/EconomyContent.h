#pragma once
// Loading of the authored economy in content/progression: the item catalogue (cars with their
// stat profiles, stickers), the tuning settings, the rank table, the reward road and the paint
// palette. Every reader is strict: a missing or unknown field, a wrong type or a value out of
// range throws Engine::ContentError naming the file and the place in it.
#include <memory>
#include <string>
#include <vector>

#include "game/progression/ColorPalette.h"
#include "game/progression/GeneralSettings.h"
#include "game/progression/InventoryItem.h"
#include "game/progression/RankData.h"
#include "game/progression/UnlockData.h"

class EconomyContent {
public:
    static constexpr const char* c_CarsFile = "progression/cars";
    static constexpr const char* c_StickersFile = "progression/stickers";
    static constexpr const char* c_SettingsFile = "progression/settings";
    static constexpr const char* c_RanksFile = "progression/ranks";
    static constexpr const char* c_UnlocksFile = "progression/unlocks";
    static constexpr const char* c_PaletteFile = "progression/palette";
    static constexpr const char* c_DefaultCar = "car_rally";

    // The bonus identifiers a crate can carry; the reward road may only name these.
    static const std::vector<std::string>& BonusIds();

    // A catalogue file: {"profiles": {...}, "cars": [...]} or {"stickers": [...]}.
    static std::vector<std::shared_ptr<InventoryItem>> LoadItems(const std::string& name);
    static GeneralSettings LoadSettings(const std::string& name);
    static RankData LoadRanks(const std::string& name);
    static UnlockData LoadUnlocks(const std::string& name);
    static ColorPalette LoadPalette(const std::string& name);

    // Cross-checks of loaded data; throw ContentError naming `file`.
    static void CheckCatalogue(const std::vector<std::shared_ptr<InventoryItem>>& items, const std::string& defaultCar,
                               const std::string& file);
    static void CheckUnlocksAgainstCatalogue(const UnlockData& unlocks,
                                             const std::vector<std::shared_ptr<InventoryItem>>& items,
                                             const std::string& file);

    // The road's levels (and the end-game roll's) are levels of the catalogue.
    static void CheckUnlocksAgainstLevels(const UnlockData& unlocks, const std::vector<std::string>& levelIds,
                                          const std::string& file);

    // The start-up check of the whole economy under the default file names: loads every file
    // and cross-checks them (the road's cars are catalogue cars, the default car exists).
    static void Validate();
};
