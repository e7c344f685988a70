/*
 * Runs the player profile, the garage and renaming through ProgressionFixture, over the shipped
 * economy and a local recording backend. Launch does the profile check and then the remote
 * configuration step; Relaunch first rebuilds the managers over the same preference store, so
 * whatever survives it was saved. Some tests write raw save keys between launches to set up states
 * the managers would not produce themselves.
 */
#include <regex>

#include "tests/game/progression/ProgressionFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "game/core/ConstantKeys.h"

namespace {

using K = ConstantKeys;

TEST_F(ProgressionFixture, FirstLaunchCreatesTheProfile) {
    // Created before Launch and kept to the end, so the final count covers both launches and the
    // repeated check.
    Engine::LogCapture log;
    Launch();
    EXPECT_TRUE(log.Contains("Creating player profile"));
    EXPECT_TRUE(log.Contains("DEFAULT INVENTORY"));
    // Waits for the first request, then runs a few more frames, which gives an unwanted second one
    // a chance to show up. The space after the path keeps longer paths out of the count.
    EXPECT_EQ(BackendRequests("POST /players ", 1), 1u);
    EXPECT_TRUE(std::regex_match(prog->Profile().GetPlayerName(), std::regex("Player#[0-9]{4}")));
    // The prefix Player# has 7 characters, so the number starts at index 7.
    const int number = std::stoi(prog->Profile().GetPlayerName().substr(7));
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 9998);
    EXPECT_FALSE(prog->Profile().GetPlayerId().empty());
    EXPECT_EQ(save->GetString(K::PP_InstallationDate, ""), DateHelper::Format(DateHelper::ToLocal(m_now)));
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_rally");
    EXPECT_EQ(inv->GetItemState("sticker_star"), InventoryItemState::OWNED); // a free sticker
    EXPECT_EQ(inv->GetItemState("sticker_skull"), InventoryItemState::NONE);
    // Owning a free sticker does not put it on the car.
    EXPECT_EQ(prog->Garage().GetCarSticker(), nullptr);
    // A second check in the same launch does nothing; a relaunch keeps the profile.
    const std::string id = prog->Profile().GetPlayerId();
    prog->CheckPlayerProfile();
    Relaunch();
    EXPECT_EQ(prog->Profile().GetPlayerId(), id);
    EXPECT_EQ(log.Count("Creating player profile"), 1u);
}

TEST_F(ProgressionFixture, EachInstallGetsItsOwnId) {
    Launch();
    const std::string first = prog->Profile().GetPlayerId();
    // With the store emptied, the next launch counts as a first one.
    Engine::Prefs::Current().DeleteAll();
    // Neither the game's seed nor the fixture's clock differs between the two launches, so the id
    // can't be derived from those alone.
    Engine::Rng::Seed(Engine::Rng::GetSeed()); // the same game seed
    Relaunch();
    EXPECT_NE(prog->Profile().GetPlayerId(), first);
    EXPECT_EQ(prog->Profile().GetPlayerId().size(), 36u);
}

TEST_F(ProgressionFixture, AnUnknownEquippedCarFallsBackToTheDefault) {
    Launch();
    // Item states are stored as numbers under ItemState plus the item id. Writing them directly
    // bypasses the inventory, and the relaunch then has to repair the result.
    save->SetInt("ItemStatecar_rally", 1);
    save->SetInt("ItemStatecar_gone", 2); // a car that left the catalogue
    Relaunch();
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_rally");
    EXPECT_EQ(inv->GetItemState("car_rally"), InventoryItemState::EQUIPPED);
}

TEST_F(ProgressionFixture, EquippingACarNeedsOwnership) {
    Launch();
    Engine::LogCapture log;
    EXPECT_FALSE(prog->Garage().EquipCar("car_monster"));
    EXPECT_TRUE(log.Contains("Car car_monster is not owned"));
    inv->BuyItem("car_monster", true);
    EXPECT_TRUE(prog->Garage().EquipCar("car_monster"));
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_monster");
    // Equipping one car puts the previous one back to owned.
    EXPECT_EQ(inv->GetItemState("car_rally"), InventoryItemState::OWNED);
}

TEST_F(ProgressionFixture, StickerChoice) {
    Launch();
    prog->Garage().SetCarSticker("sticker_star");
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_NE(prog->Garage().GetCarSticker(), nullptr);
    EXPECT_EQ(prog->Garage().GetCarSticker()->Id, "sticker_star");
    prog->Garage().SetCarSticker("sticker_flame");
    EXPECT_EQ(prog->Garage().GetCarSticker()->Id, "sticker_flame");
    EXPECT_EQ(inv->GetItemState("sticker_star"), InventoryItemState::OWNED);
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_rally"); // other types untouched
}

TEST_F(ProgressionFixture, RenamingSendsAndRaisesOnlyOnChange) {
    Launch();
    int changed = 0;
    auto sub = prog->Profile().OnPlayerNicknameChanged.Subscribe([&] { ++changed; });
    Engine::LogCapture log;
    prog->Profile().SetPlayerName(prog->Profile().GetPlayerName());
    EXPECT_EQ(changed, 0);
    // With no minimum to wait for, this just runs a few frames before counting.
    EXPECT_EQ(BackendRequests("PUT /players/"), 0u);
    prog->Profile().SetPlayerName("Skid Lark");
    EXPECT_EQ(prog->Profile().GetPlayerName(), "Skid Lark");
    EXPECT_EQ(changed, 1);
    // The backend answered with an error: the player is registered again.
    EXPECT_EQ(BackendRequests("PUT /players/", 1), 1u);
    // The count is a total: one registration from Launch and one after the fixture's server
    // answered the rename with 404.
    EXPECT_EQ(BackendRequests("POST /players ", 2), 2u);
}

} // namespace
