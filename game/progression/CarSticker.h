#pragma once
// A sticker of the catalogue: an inventory item of type "sticker" painted on the car body.
#include <string>

#include "game/progression/InventoryItem.h"

class CarSticker : public InventoryItem {
public:
    std::string Name;
    // Texture painted on the car body.
    std::string Decal;
};
