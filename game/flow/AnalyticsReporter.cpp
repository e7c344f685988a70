/*
 * Listens for purchases in the inventory and the garage, and logs each recognised one twice: as a
 * named event and as virtual currency spent. The handlers capture nothing from the reporter; its
 * two subscription members decide how long they stay connected.
 */
#include "game/flow/AnalyticsReporter.h"

#include <algorithm>

#include "game/analytics/Analytics.h"
#include "game/core/ConstantKeys.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"

namespace QA = Quasar::Analytics;

namespace {
bool HasType(const InventoryItem& item, const char* type) {
    return std::find(item.Type.begin(), item.Type.end(), type) != item.Type.end();
}
const char* StatName(CarGarage::Stat s) {
    switch (s) {
    case CarGarage::Stat::Speed: return "speed";
    case CarGarage::Stat::Steer: return "steer";
    // Strength leaves the switch for the shared return, which also covers a value outside the
    // listed cases.
    case CarGarage::Stat::Strength: break;
    }
    return "strength";
}
} // namespace

void AnalyticsReporter::Connect(InventoryManager* inv, ProgressionManager* pm) {
    // Dropping both first matters when an argument is null: that subscription then stays empty
    // instead of remaining on the earlier object.
    Disconnect();
    if (inv)
        m_itemSub = inv->OnItemBought.Subscribe([](const InventoryItem& item) {
            // An item can carry several types. One with both is reported as a car only, and one
            // with neither is not reported.
            if (HasType(item, "car")) {
                QA::Analytics::LogEvent(ConstantKeys::AN_BuyCar, "car_id", Engine::Json(item.Id));
                QA::Analytics::LogSpendVirtualCurrency(item.Currency, item.CurrencyAmount, "car", item.Id);
            } else if (HasType(item, "sticker")) {
                QA::Analytics::LogEvent(ConstantKeys::AN_BuySticker, "sticker_id", Engine::Json(item.Id));
                QA::Analytics::LogSpendVirtualCurrency(item.Currency, item.CurrencyAmount, "sticker", item.Id);
            }
        });
    if (pm)
        m_upgradeSub = pm->Garage().OnUpgradeBought.Subscribe(
            [](const std::string& car, CarGarage::Stat stat, int level, int cost) {
            QA::Analytics::LogEvent(
                ConstantKeys::AN_BuyUpgrade,
                Engine::Json::MakeObject({{"type", StatName(stat)}, {"car", car}, {"upgrade_rank", level}}));
            QA::Analytics::LogSpendVirtualCurrency("coin", cost, "stats", StatName(stat));
        });
}

void AnalyticsReporter::Disconnect() {
    m_itemSub.Reset();
    m_upgradeSub.Reset();
}
