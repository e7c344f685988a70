/*
 * Matches item types by exact, case-sensitive comparison; an empty list matches nothing.
 */
#include "game/progression/InventoryItem.h"

#include <algorithm>

namespace Veko::Inventory {

bool InventoryItem::HasType(const std::string& type) const {
    return std::find(Type.begin(), Type.end(), type) != Type.end();
}

} // namespace Veko::Inventory
