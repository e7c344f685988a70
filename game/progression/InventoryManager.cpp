/*
 * Keeps the item catalogue, the currency balances and the state of each item. The catalogue and
 * the pending balances live in memory, while balances and item states are integers in
 * ProgressionStore, read afresh on each query. A catalogue comes from files, during Deserialize or
 * at the latest in Awake, or is handed over through SetCatalogue. Buying and equipping look the
 * item up there, change the stored values and then fire events. The wallet console command goes
 * through the same methods, so its changes obey the same rules.
 */
#include "game/progression/InventoryManager.h"

#include <algorithm>

#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/progression/EconomyContent.h"
#include "game/progression/ProgressionStore.h"

namespace Veko::Inventory {

REGISTER_COMPONENT(InventoryManager)

namespace {
int ReadInt(const std::string& key, int def) { return ProgressionStore::GetInt(key, def); }
void WriteInt(const std::string& key, int v) { ProgressionStore::SetInt(key, v); }
const char* StateName(InventoryItemState s) {
    switch (s) {
    case InventoryItemState::NONE: return "none";
    case InventoryItemState::OWNED: return "owned";
    case InventoryItemState::EQUIPPED: return "equipped";
    }
    // Reached only for a number cast to the enum that matches no enumerator. Describe maps such
    // values to NONE before it calls this.
    return "none";
}
} // namespace

// A scene that names its own files loads them at once. Without the field, m_catalogueFiles keeps
// its value and Awake does the loading.
void InventoryManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    if (f.Has("inventoryItems")) {
        f.Get("inventoryItems", m_catalogueFiles);
        LoadCatalogue();
    }
}

void InventoryManager::Awake() {
    // An instance that fails to register stops here, so it neither loads the catalogue nor
    // registers the console command.
    if (!RegisterSingleton()) return;
    if (!m_loaded) LoadCatalogue();
    RegisterConsoleCommands();
}

// Collects into a local list and swaps it in at the end, so an exception from a bad file leaves
// the current catalogue and m_loaded as they were.
void InventoryManager::LoadCatalogue() {
    std::vector<std::shared_ptr<InventoryItem>> all;
    for (const std::string& name : m_catalogueFiles) {
        auto items = EconomyContent::LoadItems(name);
        for (auto& it : items) {
            // Ids must be unique because GetItem returns the first match and the stored state is
            // keyed by id alone: two items with one id would share their ownership.
            for (auto& other : all)
                if (other->Id == it->Id)
                    throw Engine::ContentError(name + ".json", "",
                                               "item id '" + it->Id + "' is already in another catalogue file");
            all.push_back(it);
        }
    }
    SetCatalogue(std::move(all));
}

// Replacing the list releases this manager's hold on the old items, so raw pointers from earlier
// GetItem or GetItems calls must not be kept across it. Setting m_loaded stops Awake from loading
// the files over a catalogue given here.
void InventoryManager::SetCatalogue(std::vector<std::shared_ptr<InventoryItem>> items) {
    m_inventoryItems = std::move(items);
    m_loaded = true;
}

// ------------------------------------------------------------------ balances

int InventoryManager::GetCurrency(const std::string& id) { return ReadInt(c_currency + id, 0); }

// Stores first and notifies second, so a handler that reads the balance gets the new value. The
// event fires even if the value is unchanged, and no range is enforced here.
void InventoryManager::SetCurrency(const std::string& id, int value) {
    WriteInt(c_currency + id, value);
    OnCurrencyChanged.Invoke(id, value);
}

// The 64-bit parameters keep the sum of two ints from overflowing before the clamp: 2147483647 + 1
// becomes 2147483648 and is cut back to 2147483647.
int InventoryManager::SaturatedSum(int64_t a, int64_t b) {
    return static_cast<int>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// A negative value subtracts and there is no floor at 0: 5 plus -8 stores -3. Callers that need a
// floor check beforehand, as the wallet command does.
void InventoryManager::AddCurrency(const std::string& id, int value) {
    SetCurrency(id, SaturatedSum(GetCurrency(id), value));
}

int InventoryManager::GetTempCurrency(const std::string& id) const {
    // Uses find because operator[] would insert an entry for each id merely asked about, and would
    // not compile in a const method.
    auto it = m_tempCurrency.find(id);
    return it == m_tempCurrency.end() ? 0 : it->second;
}

void InventoryManager::SetTempCurrency(const std::string& id, int value) {
    m_tempCurrency[id] = value;
    OnTempCurrencyChanged.Invoke(id, value);
}

void InventoryManager::AddTempCurrency(const std::string& id, int value) {
    SetTempCurrency(id, SaturatedSum(GetTempCurrency(id), value));
}

void InventoryManager::CreditTempCurrency(const std::string& id) {
    SetCurrency(id, SaturatedSum(GetTempCurrency(id), GetCurrency(id)));
}

void InventoryManager::CreditTempCurrency() {
    // Copy: a handler of OnCurrencyChanged may add pending coins.
    auto pending = m_tempCurrency;
    // The balance is read again for each id, so a change made by a handler during an earlier step
    // is kept in the sum.
    for (auto& [id, value] : pending) SetCurrency(id, SaturatedSum(GetCurrency(id), value));
}

// ------------------------------------------------------------------ items

InventoryItem* InventoryManager::GetItem(const std::string& id) const {
    for (auto& it : m_inventoryItems)
        if (it->Id == id) return it.get();
    return nullptr;
}

bool InventoryManager::HasType(const InventoryItem& item, const std::string& type) { return item.HasType(type); }

// One shared type is enough. An empty list matches nothing.
bool InventoryManager::HasType(const InventoryItem& item, const std::vector<std::string>& types) {
    for (auto& t : types)
        if (item.HasType(t)) return true;
    return false;
}

// Without a state the filter is by type alone. Results keep catalogue order, and the store is read
// only for items whose type already matched.
std::vector<InventoryItem*> InventoryManager::GetItems(const std::vector<std::string>& types,
                                                       std::optional<InventoryItemState> state) {
    std::vector<InventoryItem*> out;
    for (auto& it : m_inventoryItems)
        if (HasType(*it, types) && (!state || GetItemState(it->Id) == *state)) out.push_back(it.get());
    return out;
}

std::vector<InventoryItem*> InventoryManager::GetItems(const std::string& type,
                                                       std::optional<InventoryItemState> state) {
    return GetItems(std::vector<std::string>{type}, state);
}

std::vector<InventoryItem*> InventoryManager::GetItems(std::optional<InventoryItemState> state) {
    std::vector<InventoryItem*> out;
    // Items without a type are left out, whatever their state.
    for (auto& it : m_inventoryItems)
        if (!it->Type.empty() && (!state || GetItemState(it->Id) == *state)) out.push_back(it.get());
    return out;
}

InventoryItemState InventoryManager::GetItemState(const std::string& id) {
    int v = ReadInt(c_itemState + id, 0);
    // A value outside the three states (a damaged store) reads as not owned.
    if (v == 1) return InventoryItemState::OWNED;
    if (v == 2) return InventoryItemState::EQUIPPED;
    return InventoryItemState::NONE;
}

// A bare write that fires no event and does not check the id. BuyItem, EquipItem and UnequipItem
// notify by themselves.
void InventoryManager::SetItemState(const std::string& id, InventoryItemState state) {
    WriteInt(c_itemState + id, static_cast<int>(state));
}

void InventoryManager::LogMissing(const std::string& id) {
    Engine::Log::Error("[ItemManager] Can't find item : " + id);
}

// Answers only whether the price is covered. Items that are not sold for currency give true, yet
// BuyItem refuses them unless free is set, and ownership is not looked at here.
bool InventoryManager::CanBuyItem(const std::string& id) {
    InventoryItem* item = GetItem(id);
    if (!item) {
        LogMissing(id);
        return false;
    }
    if (item->CurrencyType != "currency") return true;
    return GetCurrency(item->Currency) >= item->CurrencyAmount;
}

bool InventoryManager::BuyItem(const std::string& id, bool free) {
    InventoryItem* item = GetItem(id);
    if (!item) {
        LogMissing(id);
        return false;
    }
    // Comes before any payment, so an owned item is never charged twice and an equipped one does
    // not drop back to OWNED.
    if (GetItemState(id) != InventoryItemState::NONE) return false;
    if (!free) {
        if (item->CurrencyType != "currency") return false;
        int balance = GetCurrency(item->Currency);
        if (balance < item->CurrencyAmount) return false;
        // With 300 held and a price of 300 the balance becomes 0. OnCurrencyChanged fires inside
        // this call, when the item's state is still NONE.
        SetCurrency(item->Currency, balance - item->CurrencyAmount);
    }
    SetItemState(id, InventoryItemState::OWNED);
    Engine::Log::Info("[ItemManager] Item obtained : " + id + (free ? " (free)" : ""));
    OnInventoryItemChanged.Invoke();
    // Tells paid purchases apart from free ones, which raise only the general change event.
    if (!free) OnItemBought.Invoke(*item);
    return true;
}

void InventoryManager::EquipItem(const std::string& id) {
    InventoryItem* item = GetItem(id);
    if (!item) {
        LogMissing(id);
        return;
    }
    // Equipping never grants ownership: an item that is not owned is ignored without an event.
    if (GetItemState(id) == InventoryItemState::NONE) return;
    const std::vector<std::string> types = item->Type; // copy: stays valid whatever handlers do
    // Frees every item that shares a type with this one, including the item itself if it was
    // already equipped, so the EQUIPPED write has to follow the loop. Passing false holds back the
    // events, and listeners hear once, after the final state is stored.
    for (auto& other : m_inventoryItems)
        if (HasType(*other, types)) UnequipItem(other->Id, false);
    SetItemState(id, InventoryItemState::EQUIPPED);
    Engine::Log::Info("[ItemManager] Item equipped : " + id);
    OnInventoryItemChanged.Invoke();
}

void InventoryManager::UnequipItem(const std::string& id, bool refresh) {
    // Only an equipped item changes. Writing OWNED without this test would give away items that
    // were never obtained.
    if (GetItemState(id) == InventoryItemState::EQUIPPED) SetItemState(id, InventoryItemState::OWNED);
    if (refresh) OnInventoryItemChanged.Invoke();
}

// ------------------------------------------------------------------ console

Engine::Json InventoryManager::Describe() {
    using Engine::Json;
    // A look only: nothing is written, so absent keys show their default.
    const Engine::Prefs& prefs = Engine::Prefs::Current();
    Json balances = Json::MakeObject();
    for (const char* id : {"coin", "energy", "exp"}) balances[id] = prefs.GetInt(std::string(c_currency) + id, 0);
    // Any other currency that was ever written.
    const std::string prefix = c_currency;
    // rfind with position 0 is a starts-with test. The prefix is cut off to get the id, and values
    // that are not integers are skipped.
    for (auto& e : prefs.All())
        if (e.key.rfind(prefix, 0) == 0 && e.kind == Engine::Prefs::Kind::Int)
            balances[e.key.substr(prefix.size())] = e.i;
    Json pending = Json::MakeObject();
    for (auto& [id, v] : m_tempCurrency) pending[id] = v;
    Json items = Json::MakeArray();
    for (auto& it : m_inventoryItems) {
        Json j = Json::MakeObject();
        j["id"] = it->Id;
        Json types = Json::MakeArray();
        for (auto& t : it->Type) types.push_back(t);
        j["types"] = types;
        // Repeats the mapping of GetItemState directly on the preferences, so the two must be
        // changed together.
        int state = prefs.GetInt(std::string(c_itemState) + it->Id, 0);
        j["state"] = StateName(state == 1   ? InventoryItemState::OWNED
                               : state == 2 ? InventoryItemState::EQUIPPED
                                            : InventoryItemState::NONE);
        j["buy"] = it->CurrencyType;
        if (it->CurrencyType == "currency") {
            j["currency"] = it->Currency;
            j["price"] = it->CurrencyAmount;
        }
        items.push_back(j);
    }
    Json r = Json::MakeObject();
    r["balances"] = balances;
    r["pending"] = pending;
    r["items"] = items;
    return r;
}

// The handler captures nothing and asks for the instance on each call, so it does not depend on
// this object staying alive.
void InventoryManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "wallet",
        [](const Engine::Json& cmd) {
        InventoryManager* inv = InventoryManager::Instance();
        if (!inv) throw Engine::ConsoleError("no inventory manager in the scene");
        std::string action = Engine::Console::String(cmd, "action", "");
        // A plain look needs no id, which is why the id is read only after this return.
        if (action.empty()) return inv->Describe();
        std::string id = Engine::Console::String(cmd, "id");
        if (action == "add") {
            const auto amount = Engine::Console::Integer(cmd, "amount", -c_MaxAddAmount, c_MaxAddAmount);
            // Checked before anything is written: with 100 held, an amount of -150 gives -50 and
            // the command fails with the balance untouched.
            const int64_t after = static_cast<int64_t>(inv->GetCurrency(id)) + amount;
            if (after < 0)
                throw Engine::ConsoleError("'" + id + "' holds " + std::to_string(inv->GetCurrency(id)) +
                                           ": a balance cannot go below 0");
            inv->AddCurrency(id, static_cast<int>(amount));
        } else if (action == "buy" || action == "equip") {
            if (!inv->GetItem(id)) throw Engine::ConsoleError("unknown item '" + id + "'");
            if (action == "buy") {
                if (!inv->BuyItem(id, false)) throw Engine::ConsoleError("item '" + id + "' could not be bought");
            } else {
                // EquipItem returns nothing and skips unowned items silently, so the refusal has
                // to be detected here to reach the console.
                if (inv->GetItemState(id) == InventoryItemState::NONE)
                    throw Engine::ConsoleError("item '" + id + "' is not owned");
                inv->EquipItem(id);
            }
        } else {
            throw Engine::ConsoleError("unknown action '" + action + "' (add, buy, equip)");
        }
        return inv->Describe();
        },
        "balances, pending balances and item states; {\"action\":\"add\",\"id\":C,\"amount\":N}, "
        "{\"action\":\"buy\"|\"equip\",\"id\":ITEM}");
}

} // namespace Veko::Inventory
