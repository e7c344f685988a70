#pragma once
// What the ProgressionManager's implementation files share (ProgressionManager.cpp,
// ProgressionProfile.cpp, ProgressionRanks.cpp, ProgressionCars.cpp): the inventory's wallet
// and item type names and the inventory look-up. Not for use outside game/progression.
#include <cmath>

#include "engine/core/Log.h"
#include "game/progression/InventoryManager.h"

namespace ProgressionShared {

inline constexpr const char* c_Coin = "coin";
inline constexpr const char* c_Energy = "energy";
inline constexpr const char* c_Exp = "exp";
inline constexpr const char* c_CarType = "car";
inline constexpr const char* c_StickerType = "sticker";

inline InventoryManager* Inventory() {
    InventoryManager* inv = InventoryManager::Instance();
    if (!inv) Engine::Log::Error("[Progression] No inventory manager in the scene");
    return inv;
}

// Round to nearest, halves to even (the default floating-point rounding mode).
inline long RoundHalfEven(float v) { return std::lrint(v); }

} // namespace ProgressionShared
