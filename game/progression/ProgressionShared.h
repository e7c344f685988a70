#pragma once
// What the progression's classes share (the manager, the profile, the energy meter, the
// rank road, the garage): the inventory's wallet
// and item type names and the inventory look-up. Not for use outside game/progression.
#include <cmath>
#include <optional>
#include <string>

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

// A remote integer; before the remote defaults are registered, the local defaults table.
int RemoteInt(const char* key);
// Now as stored local date-time text (MM/dd/yyyy HH:mm:ss).
std::string NowLocalText();
// Seconds from a stored local date-time text to now; nullopt when it does not parse.
std::optional<double> SecondsSince(const std::string& localText);

// Round to nearest, halves to even (the default floating-point rounding mode).
inline long RoundHalfEven(float v) { return std::lrint(v); }

} // namespace ProgressionShared
