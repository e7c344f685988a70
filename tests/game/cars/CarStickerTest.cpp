// The sticker a car wears: a patch on its roof or bonnet with the sticker's picture.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Json.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/cars/CarTestWorld.h"

namespace {
class CarStickerTest : public CarTestWorld {};

// The patches under the car's sticker node (roof or bonnet, both flanks).
std::vector<Engine::MeshRenderer*> Patches(Car* car) {
    // Needs a car that has a sticker node; the test asserts that before its first call.
    return car->StickerNode()->gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true);
}
} // namespace

TEST_F(CarStickerTest, EveryCarShowsTheStickerInItsPaintAndHidesItWhenNoneOrWrecked) {
    const glm::vec4 paint(0.1f, 0.7f, 0.3f, 1.0f);
    for (const char* id : {"car_rally", "car_buggy", "car_muscle", "car_van", "car_monster", "car_formula"}) {
        // Adds the car's id to a failure message, since all six cars run through the same lines.
        SCOPED_TRACE(id);
        Car* car = MakeCar({0, 1, 0}, {0, 1, 10}, id);
        ASSERT_NE(car->StickerNode(), nullptr);
        EXPECT_FALSE(car->StickerNode()->gameObject()->activeInHierarchy()) << "no sticker before one is put on";

        car->SetColor(paint, "stickers/flame");
        EXPECT_TRUE(car->StickerNode()->gameObject()->activeInHierarchy());
        EXPECT_EQ(car->Decal(), "stickers/flame");
        ASSERT_EQ(Patches(car).size(), 3u) << "the roof or bonnet and both flanks";
        for (Engine::MeshRenderer* r : Patches(car)) {
            const Engine::PropertyBlock* b = r->GetPropertyBlock(0);
            ASSERT_NE(b, nullptr);
            // Stops here when the texture is absent, because at() on a missing key would throw.
            ASSERT_TRUE(b->textures.count("_DecalTex"));
            EXPECT_EQ(b->textures.at("_DecalTex"), "stickers/flame");
            EXPECT_EQ(b->floats.at("_UseDecal"), 1.0f);
            EXPECT_EQ(b->colors.at("_Color"), paint) << "the patch wears the body's paint";
        }

        car->SetColor(paint, "");
        EXPECT_FALSE(car->StickerNode()->gameObject()->activeInHierarchy()) << "taking it off hides the patch";

        // A sticker is put back on first: the patch was just hidden, and a wreck checked in that
        // state would pass whatever Explode did.
        car->SetColor(paint, "stickers/star");
        car->Explode();
        EXPECT_FALSE(car->StickerNode()->gameObject()->activeInHierarchy()) << "a burnt wreck shows no sticker";
        // The next car spawns at the same spot, so the wreck is destroyed and one frame run before
        // the loop goes on.
        m_world->Destroy(car->gameObject());
        Step(1);
    }
}

TEST_F(CarStickerTest, EveryStickerInTheCatalogueHasItsCarTexture) {
    auto catalogue = Engine::Resources::LoadJson("progression/stickers");
    ASSERT_TRUE(catalogue.has_value());
    const Engine::Json& stickers = (*catalogue)["stickers"];
    // An empty list would let the loop pass without checking a single sticker.
    ASSERT_FALSE(stickers.empty());
    for (const Engine::Json& s : stickers.items()) {
        std::string decal = s.GetString("Decal");
        EXPECT_FALSE(decal.empty()) << s.GetString("Id");
        // Decal is a path without its root folder and ending: stickers/flame has to exist as
        // textures/stickers/flame.png.
        EXPECT_TRUE(Engine::Resources::Exists("textures/" + decal, {".png"})) << s.GetString("Id") << ": " << decal;
    }
}
