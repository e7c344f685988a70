// Small car parts: the garage's material swap and the height lock.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/CarMaterialSwap.h"
#include "game/cars/LockYPosition.h"
#include "tests/support/TestUtil.h"

namespace {
class CarPartsTest : public TestSupport::WorldFixture {};

Engine::MaterialDesc Mat(const glm::vec4& colour) {
    Engine::MaterialDesc m;
    m.color = colour;
    return m;
}
} // namespace

TEST_F(CarPartsTest, ASwapShowsOneMaterialAndTheRestoreBringsBackMaterialsAndPaint) {
    Engine::GameObject* car = m_world->CreateObject("Car");
    auto* body = m_world->CreateObject("Body", car->transform())->AddComponent<Engine::MeshRenderer>();
    auto* wheel = m_world->CreateObject("Wheel", car->transform())->AddComponent<Engine::MeshRenderer>();
    body->materials = {Mat({1, 0, 0, 1}), Mat({0, 1, 0, 1})};
    wheel->materials = {Mat({0.1f, 0.1f, 0.1f, 1})};
    Engine::PropertyBlock paint;
    paint.colors["_Color"] = {0.2f, 0.4f, 0.9f, 1};
    // The block goes on slot 0 only and wins over that slot's red material, so EffectiveColor(0)
    // is the blue paint while slot 1 shows its plain green.
    body->SetPropertyBlock(paint, 0);
    auto* swap = car->AddComponent<CarMaterialSwap>();

    swap->RestoreMaterials(); // nothing to restore yet
    EXPECT_EQ(body->EffectiveColor(0), glm::vec4(0.2f, 0.4f, 0.9f, 1));
    Engine::MaterialDesc shadow = Mat({0, 0, 0, 0.8f});
    swap->SwapMaterial(shadow);
    // Saving what is shown at this point would store the shadow material, and the restore would
    // then bring back black instead of the car's own colours.
    swap->SwapMaterial(shadow); // a second swap keeps the car's own for the restore
    // Slot 0 carries the paint block, so the swap has to deal with the block too, or the paint
    // would win over the shadow.
    for (int slot : {0, 1}) EXPECT_EQ(body->EffectiveColor(slot), shadow.color) << slot;
    EXPECT_EQ(wheel->EffectiveColor(0), shadow.color);
    swap->RestoreMaterials();
    EXPECT_EQ(body->EffectiveColor(0), glm::vec4(0.2f, 0.4f, 0.9f, 1)) << "the paint is back";
    EXPECT_EQ(body->EffectiveColor(1), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(wheel->EffectiveColor(0), glm::vec4(0.1f, 0.1f, 0.1f, 1));
    EXPECT_FALSE(swap->IsSwapped());
}

TEST_F(CarPartsTest, TheHeightLockClampsAfterEveryOtherStep) {
    Engine::GameObject* go = m_world->CreateObject("Prop");
    auto* lock = go->AddComponent<LockYPosition>();
    lock->m_limitsY = MinMaxFloat{1.0f, 4.0f};
    struct Case {
        float y, expected;
    };
    // Below, inside, above and exactly on the upper limit: -3 is raised to 1, 9 is lowered to 4,
    // and 2.5 and 4 stay.
    for (Case c : {Case{-3.0f, 1.0f}, Case{2.5f, 2.5f}, Case{9.0f, 4.0f}, Case{4.0f, 4.0f}}) {
        go->transform()->SetPosition({5, c.y, -2});
        // The clamp is checked after a full frame, not straight after SetPosition; x and z have to
        // come through unchanged.
        Frames(1);
        EXPECT_EQ(go->transform()->position(), glm::vec3(5, c.expected, -2)) << c.y;
    }
}
