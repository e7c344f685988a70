/*
 * Exercises the wallet and item states of InventoryManager against a small hand-made catalogue.
 * The fixture puts a SaveManager and an InventoryManager on one object in a fresh world, then each
 * test drives the manager and reads the results back through it or straight from the preference
 * store. Balances and item states are kept in that store, which outlives the world, so it is
 * cleared before and after each test. The catalogue has to be set before the item calls, because
 * ids are looked up in it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/core/SaveManager.h"
#include "game/progression/CarSticker.h"
#include "game/progression/InventoryManager.h"

namespace {

// CurrencyType tells how the item is obtained ("currency", "free" or "rewarded"), while Currency
// names the balance that pays for it. With the defaults an item is bought for 0 coins.
std::shared_ptr<InventoryItem> Item(const std::string& id, std::vector<std::string> types,
                                    const std::string& buy = "currency", int price = 0) {
    auto it = std::make_shared<InventoryItem>();
    it->Id = id;
    it->Type = std::move(types);
    it->CurrencyType = buy;
    it->Currency = "coin";
    it->CurrencyAmount = price;
    return it;
}

class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
        Engine::Prefs::Current().DeleteAll();
        world = std::make_unique<Engine::World>();
        auto* go = world->CreateObject("Managers");
        world->BeginBuild(go);
        go->AddComponent<SaveManager>();
        inv = go->AddComponent<InventoryManager>();
        world->EndBuild(go);
        // The entries are chosen for their edges: prices 500 and 501 lie on either side of a 500
        // coin balance, car_skin has two types and untyped has none. Their order matters too,
        // since queries are expected to answer in it.
        inv->SetCatalogue({Item("sticker_a", {"sticker"}, "currency", 500),
                           Item("sticker_b", {"sticker"}, "currency", 501), Item("sticker_free", {"sticker"}, "free"),
                           Item("sticker_ad", {"sticker"}, "rewarded"), Item("car_a", {"car"}),
                           Item("car_skin", {"car", "skin"}), Item("skin_a", {"skin"}), Item("untyped", {})});
        // Subscribed after the catalogue is set, so itemEvents starts counting from the test body.
        // TearDown destroys the world first, so this handle outlives it.
        sub = inv->OnInventoryItemChanged.Subscribe([this] { ++itemEvents; });
    }
    void TearDown() override {
        // The world goes before the store is cleared, so anything written while it is being
        // destroyed is wiped as well.
        world.reset();
        Engine::Prefs::Current().DeleteAll();
    }
    std::unique_ptr<Engine::World> world;
    InventoryManager* inv = nullptr;
    Engine::Subscription sub;
    int itemEvents = 0;
};

TEST_F(InventoryTest, BuyingChecksPriceOwnershipAndBuyMethod) {
    struct Case {
        const char* id;
        int coins;
        bool free;
        bool bought;
        int coinsAfter;
    } cases[] = {
        {"sticker_a", 500, false, true, 0},         // exactly the price
        {"sticker_b", 500, false, false, 500},      // one coin short
        {"sticker_ad", 10000, false, false, 10000}, // rewarded: only free grants it
        {"sticker_ad", 0, true, true, 0},
        {"sticker_free", 0, false, false, 0}, // "free" buy method is granted, not bought
        {"sticker_b", 0, true, true, 0},      // a reward costs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The same manager serves all cases, so wiping the store is what resets ownership.
        // sticker_b and sticker_ad appear twice and must start from NONE each time.
        Engine::Prefs::Current().DeleteAll();
        inv->SetCurrency("coin", c.coins);
        EXPECT_EQ(inv->BuyItem(c.id, c.free), c.bought);
        EXPECT_EQ(inv->GetCurrency("coin"), c.coinsAfter);
        EXPECT_EQ(inv->GetItemState(c.id), c.bought ? InventoryItemState::OWNED : InventoryItemState::NONE);
    }
}

// Only the first purchase is paid: 2000 - 500 = 1500, and the refused calls leave the balance
// alone.
TEST_F(InventoryTest, AnOwnedItemIsNotBoughtTwice) {
    inv->SetCurrency("coin", 2000);
    ASSERT_TRUE(inv->BuyItem("sticker_a"));
    EXPECT_FALSE(inv->BuyItem("sticker_a"));
    // The free flag skips the price but not the ownership check.
    EXPECT_FALSE(inv->BuyItem("sticker_a", true));
    EXPECT_EQ(inv->GetCurrency("coin"), 1500);
    inv->EquipItem("sticker_a");
    // An equipped item counts as owned. If the grant went through, it would put the state back to
    // OWNED and silently unequip the item.
    EXPECT_FALSE(inv->BuyItem("sticker_a", true));
    EXPECT_EQ(inv->GetItemState("sticker_a"), InventoryItemState::EQUIPPED);
}

// CanBuyItem answers true for sticker_ad with no coins, yet BuyItem refuses that item unless its
// free flag is set. A true answer here therefore does not promise that a plain purchase succeeds.
TEST_F(InventoryTest, CanBuyIgnoresBalanceForNonCurrencyItems) {
    inv->SetCurrency("coin", 0);
    EXPECT_TRUE(inv->CanBuyItem("sticker_ad"));
    EXPECT_TRUE(inv->CanBuyItem("sticker_free"));
    EXPECT_FALSE(inv->CanBuyItem("sticker_a"));
    inv->SetCurrency("coin", 500);
    EXPECT_TRUE(inv->CanBuyItem("sticker_a"));
}

TEST_F(InventoryTest, EquipKeepsOneItemPerTypeAcrossSharedTypes) {
    // Everything is granted first, because EquipItem ignores items that are not owned.
    for (const char* id : {"sticker_a", "sticker_b", "car_a", "car_skin", "skin_a"}) inv->BuyItem(id, true);
    inv->EquipItem("sticker_a");
    inv->EquipItem("sticker_b");
    // The displaced item falls back to OWNED, not NONE, so it can be equipped again without a new
    // purchase.
    EXPECT_EQ(inv->GetItemState("sticker_a"), InventoryItemState::OWNED);
    EXPECT_EQ(inv->GetItemState("sticker_b"), InventoryItemState::EQUIPPED);

    inv->EquipItem("car_a");
    inv->EquipItem("skin_a");
    // An item of types car and skin unequips every item having either type.
    inv->EquipItem("car_skin");
    EXPECT_EQ(inv->GetItemState("car_a"), InventoryItemState::OWNED);
    EXPECT_EQ(inv->GetItemState("skin_a"), InventoryItemState::OWNED);
    EXPECT_EQ(inv->GetItemState("car_skin"), InventoryItemState::EQUIPPED);
    // Stickers share no type with car_skin, so this one stays on.
    EXPECT_EQ(inv->GetItemState("sticker_b"), InventoryItemState::EQUIPPED);
    EXPECT_EQ(inv->GetItems("car", InventoryItemState::EQUIPPED).size(), 1u);
    // Equipping a car alone leaves the skin slot empty.
    inv->EquipItem("car_a");
    EXPECT_EQ(inv->GetItemState("car_skin"), InventoryItemState::OWNED);
    EXPECT_TRUE(inv->GetItems("skin", InventoryItemState::EQUIPPED).empty());
}

TEST_F(InventoryTest, EquippingAnItemNotOwnedChangesNothing) {
    itemEvents = 0;
    inv->EquipItem("sticker_a");
    // Equipping never grants ownership as a side effect.
    EXPECT_EQ(inv->GetItemState("sticker_a"), InventoryItemState::NONE);
    EXPECT_EQ(itemEvents, 0);
}

TEST_F(InventoryTest, UnknownIdsLogAndDoNothing) {
    Engine::LogCapture log;
    inv->SetCurrency("coin", 100000);
    EXPECT_FALSE(inv->CanBuyItem("nope"));
    EXPECT_FALSE(inv->BuyItem("nope", true));
    inv->EquipItem("nope");
    // One message for each of the three calls above. The large balance and the free flag show that
    // neither gets an unknown id past the lookup.
    EXPECT_EQ(log.Count("[ItemManager] Can't find item : nope"), 3u);
    EXPECT_EQ(inv->GetCurrency("coin"), 100000);
    EXPECT_EQ(itemEvents, 0);
}

TEST_F(InventoryTest, ItemQueriesFollowCatalogueOrderAndState) {
    // Bought in the reverse of catalogue order, so an answer sorted by purchase would fail below.
    inv->BuyItem("sticker_b", true);
    inv->BuyItem("sticker_a", true);
    auto owned = inv->GetItems("sticker", InventoryItemState::OWNED);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0]->Id, "sticker_a");
    EXPECT_EQ(owned[1]->Id, "sticker_b");
    // An item matches if it has either type, and it is listed once: car_a, car_skin and skin_a
    // make 3, although car_skin matches both. None of them is owned, so leaving out the state
    // means no filter on it.
    EXPECT_EQ(inv->GetItems(std::vector<std::string>{"car", "skin"}).size(), 3u);
    // The untyped item belongs to no type.
    EXPECT_EQ(inv->GetItems().size(), 7u);
    EXPECT_FALSE(InventoryManager::HasType(*inv->GetItem("untyped"), "car"));
}

TEST_F(InventoryTest, BalancesAndPendingBalances) {
    std::vector<std::pair<std::string, int>> changes, pendingChanges;
    auto s1 = inv->OnCurrencyChanged.Subscribe([&](const std::string& id, int v) { changes.emplace_back(id, v); });
    auto s2 = inv->OnTempCurrencyChanged.Subscribe(
        [&](const std::string& id, int v) { pendingChanges.emplace_back(id, v); });
    // Reading an unknown balance is not a pure read: it returns 0 and also creates the key.
    EXPECT_FALSE(Engine::Prefs::Current().HasKey("Currencygems"));
    EXPECT_EQ(inv->GetCurrency("gems"), 0);
    EXPECT_TRUE(Engine::Prefs::Current().HasKey("Currencygems"));

    inv->SetCurrency("coin", 40);
    inv->AddCurrency("coin", -50); // no floor: callers floor themselves
    EXPECT_EQ(inv->GetCurrency("coin"), -10);

    EXPECT_EQ(inv->GetTempCurrency("coin"), 0);
    inv->AddTempCurrency("coin", 25);
    inv->AddTempCurrency("coin", 25);
    inv->AddTempCurrency("exp", 7);
    // Crediting adds the pending 25 + 25 to the balance: -10 + 50 = 40. The pending exp is not
    // touched, because an id was given.
    inv->CreditTempCurrency("coin");
    EXPECT_EQ(inv->GetCurrency("coin"), 40);
    EXPECT_EQ(inv->GetTempCurrency("coin"), 50); // kept: the caller clears it
    inv->SetTempCurrency("coin", 0);
    // Without an id every pending balance is credited. Had coin not been set to 0 just before, its
    // 50 would be added a second time.
    inv->CreditTempCurrency();
    EXPECT_EQ(inv->GetCurrency("coin"), 40);
    EXPECT_EQ(inv->GetCurrency("exp"), 7);
    EXPECT_FALSE(Engine::Prefs::Current().HasKey("TempCurrencycoin"));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), (std::pair<std::string, int>{"exp", 7}));
    // Matches the three AddTempCurrency calls and the one SetTempCurrency call.
    EXPECT_EQ(pendingChanges.size(), 4u);
}

TEST_F(InventoryTest, StatesPersistUnderTheirKeys) {
    inv->BuyItem("car_a", true);
    inv->EquipItem("car_a");
    // The key is "ItemState" followed by the id, and EQUIPPED is stored as 2. Renumbering the enum
    // would change the meaning of saved profiles. The default of -1 tells a missing key from a
    // stored NONE.
    EXPECT_EQ(Engine::Prefs::Current().GetInt("ItemStatecar_a", -1), 2);
    Engine::Prefs::Current().SetInt("ItemStatecar_skin", 7); // damaged value
    // A number outside the enum reads as NONE, so a damaged entry does not hand out the item.
    EXPECT_EQ(inv->GetItemState("car_skin"), InventoryItemState::NONE);
}

} // namespace
