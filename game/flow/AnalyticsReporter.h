#pragma once
// Reports the garage's purchases to analytics, whichever screen or command made them: a car or
// a sticker bought ("buy_car", "buy_sticker") and a stat upgrade ("buy_upgrade"), each with
// the coins spent.
#include "engine/core/Event.h"

namespace Veko::Inventory {
class InventoryManager;
}
class ProgressionManager;

class AnalyticsReporter {
public:
    // Subscribes to the scene's inventory and progression (again after a rebuild).
    void Connect(Veko::Inventory::InventoryManager* inventory, ProgressionManager* progression);
    void Disconnect();

private:
    Engine::Subscription m_itemSub, m_upgradeSub;
};
