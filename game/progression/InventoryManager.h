#pragma once
// The player's wallet and possessions: integer balances of named currencies ("coin",
// "energy", "exp"), a pending balance per currency that collects a match's earnings until
// they are credited (memory only), and a state per catalogue item (not owned, owned,
// equipped) with one equipped item per item type. Balances and states live in the save store
// under "Currency" + id and "ItemState" + id.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "game/core/SingletonMB.h"
#include "game/progression/InventoryItem.h"

namespace Veko::Inventory {

class InventoryManager : public Engine::ComponentT<InventoryManager, SingletonMB<InventoryManager>> {
public:
    static constexpr const char* c_TypeName = "InventoryManager";
    static constexpr const char* c_currency = "Currency";
    static constexpr const char* c_itemState = "ItemState";

    // Catalogue files read at creation, in order (content/<name>.json).
    std::vector<std::string> m_catalogueFiles = {"progression/cars", "progression/stickers"};

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;

    // Loads the catalogue files now (done at creation when not loaded yet).
    void LoadCatalogue();
    // Replaces the catalogue (tests and tools).
    void SetCatalogue(std::vector<std::shared_ptr<InventoryItem>> items);
    const std::vector<std::shared_ptr<InventoryItem>>& InventoryItems() const { return m_inventoryItems; }

    // Balances.
    // Balances saturate at the limits of a 32-bit integer: an add never wraps around.
    static int SaturatedSum(int64_t a, int64_t b);
    // The most the console's `wallet add` takes at once, either way.
    static constexpr int64_t c_MaxAddAmount = 1000000000;
    int GetCurrency(const std::string& id);
    void SetCurrency(const std::string& id, int value);
    void AddCurrency(const std::string& id, int value);
    int GetTempCurrency(const std::string& id) const;
    void SetTempCurrency(const std::string& id, int value);
    void AddTempCurrency(const std::string& id, int value);
    const std::map<std::string, int>& TempCurrencies() const { return m_tempCurrency; }
    // Adds the pending balance to the balance; the pending balance is kept (the caller clears it).
    void CreditTempCurrency(const std::string& id);
    void CreditTempCurrency();

    // Items.
    InventoryItem* GetItem(const std::string& id) const;
    std::vector<InventoryItem*> GetItems(const std::vector<std::string>& types,
                                         std::optional<InventoryItemState> state = std::nullopt);
    std::vector<InventoryItem*> GetItems(const std::string& type,
                                         std::optional<InventoryItemState> state = std::nullopt);
    std::vector<InventoryItem*> GetItems(std::optional<InventoryItemState> state = std::nullopt);
    static bool HasType(const InventoryItem& item, const std::vector<std::string>& types);
    static bool HasType(const InventoryItem& item, const std::string& type);
    InventoryItemState GetItemState(const std::string& id);
    void SetItemState(const std::string& id, InventoryItemState state);

    bool CanBuyItem(const std::string& id);
    bool BuyItem(const std::string& id, bool free = false);
    void EquipItem(const std::string& id);
    void UnequipItem(const std::string& id, bool refresh);

    // The console view: balances, pending balances and item states.
    Engine::Json Describe();

    Engine::Event<const std::string&, int> OnCurrencyChanged;
    Engine::Event<const std::string&, int> OnTempCurrencyChanged;
    Engine::Event<> OnInventoryItemChanged;
    // An item bought with its price (not one given for free).
    Engine::Event<const InventoryItem&> OnItemBought;

    static void RegisterConsoleCommands();

private:
    static void LogMissing(const std::string& id);

    std::vector<std::shared_ptr<InventoryItem>> m_inventoryItems;
    std::map<std::string, int> m_tempCurrency;
    bool m_loaded = false;
};

} // namespace Veko::Inventory

using Veko::Inventory::InventoryManager;
