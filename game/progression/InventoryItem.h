#pragma once
// One entry of the item catalogue (cars, stickers): what it is, which item types it belongs
// to and how it is obtained. Cars and stickers derive from it with their own data.
#include <string>
#include <vector>

namespace Veko::Inventory {

enum class InventoryItemState { NONE = 0, OWNED = 1, EQUIPPED = 2 };

class InventoryItem {
public:
    virtual ~InventoryItem() = default;

    std::string Id;
    // Item types ("car", "sticker"); may be empty.
    std::vector<std::string> Type;
    // Picture shown in lists (a texture name).
    std::string Icon;
    // Object template shown or spawned for the item (a car's model).
    std::string Template;
    // Buy method: "currency", "rewarded" or "free".
    std::string CurrencyType = "currency";
    // Currency of the price ("coin").
    std::string Currency = "coin";
    int CurrencyAmount = 0;

    bool HasType(const std::string& type) const;
};

} // namespace Veko::Inventory

using Veko::Inventory::InventoryItem;
using Veko::Inventory::InventoryItemState;
