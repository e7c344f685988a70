#pragma once
// A car of the catalogue: an inventory item of type "car" with its value ranges and the
// upgrade levels a newly owned car starts with.
#include <memory>
#include <string>

#include "game/progression/CarStatsRange.h"
#include "game/progression/InventoryItem.h"

class CarStats : public InventoryItem {
public:
    std::string Name;
    std::string TagLine;
    // Name of the stat profile in the profile file (for display and checks).
    std::string StatsProfileName;
    std::shared_ptr<const CarStatsRange> StatsProfile = std::make_shared<CarStatsRange>();
    int BaseSpeed = 1;
    int BaseSteer = 1;
    int BaseStrength = 1;
};
