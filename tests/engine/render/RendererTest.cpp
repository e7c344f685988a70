#include <gtest/gtest.h>

#include <functional>

#include "engine/render/DecalProjector.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Image.h"
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;

namespace {
// The ratios judge the hue and the first limit rejects near-black, so lighting may dim a face
// without failing the test. A lit red of (0.5, 0.05, 0.05) passes, while a grey of any brightness
// does not.
bool Reddish(const glm::vec3& c) { return c.r > 0.45f && c.r > c.g * 2.0f && c.r > c.b * 2.0f; }
bool Bluish(const glm::vec3& c) { return c.b > 0.35f && c.b > c.r * 1.6f && c.b > c.g * 1.3f; }
} // namespace

TEST_F(RenderFixture, PaintedBoxShowsItsColourWhereItStands) {
    RenderSettings::SetShadowsEnabled(false);
    MakeCamera({0, 0, -6}, {0, 0, 0});
    MakeMesh("Box", "box", {2, 2, 2}, {0, 0, 0}, {1, 0.1f, 0.1f, 1});
    Draw();
    EXPECT_TRUE(Reddish(At(c_W / 2, c_H / 2))) << At(c_W / 2, c_H / 2).r;
    // The corners see the sky, not the box.
    glm::vec3 corner = At(2, 2);
    EXPECT_FALSE(Reddish(corner));
    EXPECT_GT(corner.b, corner.r);
    // The sky must not count as an instance, so one box gives exactly one.
    EXPECT_EQ(renderer->stats().instances, 1);
}

TEST_F(RenderFixture, BoxToTheRightOfTheCameraAppearsOnTheRight) {
    // Left-handed: +X is right on screen when looking along +Z.
    RenderSettings::SetShadowsEnabled(false);
    MakeCamera({0, 0, -8}, {0, 0, 0});
    MakeMesh("Box", "box", {1.5f, 1.5f, 1.5f}, {2.5f, 0, 0}, {1, 0.1f, 0.1f, 1});
    Draw();
    // The near face is 7.25 from the camera, where 60 degrees show 4.19 units to each side. Its
    // centre at 2.5 therefore lands about 29 pixels right of the middle, near column 76.
    EXPECT_TRUE(Reddish(At(c_W * 3 / 4 + 4, c_H / 2)));
    EXPECT_FALSE(Reddish(At(c_W / 4, c_H / 2)));
}

TEST_F(RenderFixture, PropertyBlockPaintsOneRendererAndLeavesTheOtherAlone) {
    RenderSettings::SetShadowsEnabled(false);
    MakeCamera({0, 0, -10}, {0, 0, 0});
    MeshRenderer* left = MakeMesh("L", "box", {2, 2, 2}, {-2, 0, 0}, {1, 0.1f, 0.1f, 1});
    MakeMesh("R", "box", {2, 2, 2}, {2, 0, 0}, {1, 0.1f, 0.1f, 1});
    PropertyBlock pb;
    // The block's colour takes the place of the red in the material, and only for the renderer it
    // is set on.
    pb.colors["_Color"] = {0.1f, 0.2f, 1.0f, 1.0f};
    left->SetPropertyBlock(pb);
    Draw();
    // The near faces are 9 away, where 2 units make about 18.5 pixels, so 19 to either side of the
    // middle hits both boxes near their centres.
    EXPECT_TRUE(Bluish(At(c_W / 2 - 19, c_H / 2))) << At(c_W / 2 - 19, c_H / 2).b;
    EXPECT_TRUE(Reddish(At(c_W / 2 + 19, c_H / 2)));
    // Equal meshes with different colours still share one instanced draw.
    EXPECT_EQ(renderer->stats().batches, 1);
    EXPECT_EQ(renderer->stats().instances, 2);
}

TEST_F(RenderFixture, ShadowDarkensTheGroundUnderABox) {
    // Sun straight down: the box's shadow lies right under it.
    GameObject* sun = world->CreateObject("Sun");
    sun->transform()->SetEulerAngles({90, 0, 0});
    sun->AddComponent<DirectionalLight>();
    MakeCamera({0, 12, -12}, {0, 0, 0}, 50);
    MakeMesh("Ground", "box", {30, 0.2f, 30}, {0, -0.1f, 0}, {0.9f, 0.9f, 0.9f, 1});
    // The box floats at a height of 4 so that it does not hide its own shadow: the line from the
    // camera to (4, 0, 0) passes heights 5 to 3 at z -5 to -3, well in front of the box, which
    // starts at z -1.
    MeshRenderer* box = MakeMesh("Box", "box", {2, 2, 2}, {4, 4, 0}, {0.2f, 0.8f, 0.2f, 1});
    (void)box;
    RenderSettings::SetShadowDistance(40);
    Draw();
    // Project the ground point under the box and a lit ground point to the screen.
    Camera* cam = Camera::Main();
    // Viewport y grows upwards while At counts rows from the top, hence 1 - y.
    auto screen = [&](glm::vec3 p) {
        glm::vec3 v = cam->WorldToViewportPoint(p, 1.0f);
        return glm::ivec2(static_cast<int>(v.x * c_W), static_cast<int>((1 - v.y) * c_H));
    };
    // The two points mirror each other across the camera's axis, so distance and viewing angle are
    // equal and only the shadow can make them differ.
    glm::ivec2 under = screen({4, 0, 0}), lit = screen({-4, 0, 0});
    float dark = glm::length(At(under.x, under.y)), bright = glm::length(At(lit.x, lit.y));
    // Setting RENDER_TEST_DUMP keeps the shadowed picture for a look by eye. It has to be written
    // here, because the second Draw overwrites the pixels.
    if (std::getenv("RENDER_TEST_DUMP")) {
        Image img;
        img.width = c_W;
        img.height = c_H;
        img.pixels = pixels;
        img.WritePng("/tmp/shadow.png");
    }
    EXPECT_LT(dark, bright * 0.8f) << dark << " vs " << bright;
    EXPECT_GT(renderer->stats().shadowDrawCalls, 0);

    // Without shadows the same spot is as bright as the rest of the ground.
    RenderSettings::SetShadowsEnabled(false);
    Draw();
    float plain = glm::length(At(under.x, under.y));
    // Compared with the lit point of the first frame, which shows that the darkness came from the
    // shadow and not from the place.
    EXPECT_GT(plain, bright * 0.95f);
}

TEST_F(RenderFixture, TheSoftShadowsPenumbraIsCentredOnTheCastersEdge) {
    // Sun straight down on a raised slab over wide white ground, seen from below the slab:
    // across the shadow's edge the filtered shadow goes from dark to lit, half-way at the
    // edge itself, the same on both sides (a filter placed off its texels shifts the shadow).
    GameObject* sun = world->CreateObject("Sun");
    sun->transform()->SetEulerAngles({90, 0, 0});
    sun->AddComponent<DirectionalLight>();
    MakeCamera({0, 5, -9}, {0, 0, 0}, 40);
    MakeMesh("Ground", "box", {80, 0.2f, 80}, {0, -0.1f, 0}, {0.9f, 0.9f, 0.9f, 1});
    MakeMesh("Slab", "box", {3, 0.5f, 3}, {0, 6, 0}, {0.2f, 0.8f, 0.2f, 1});
    RenderSettings::SetShadowDistance(40);
    RenderSettings::SetSoftShadows(true);
    RenderSettings::SetShadowResolution(512);
    Camera* cam = Camera::Main();
    auto bright = [&](float x) {
        glm::vec3 v = cam->WorldToViewportPoint({x, 0, 0}, 1.0f);
        return glm::length(At(static_cast<int>(v.x * c_W), static_cast<int>((1 - v.y) * c_H)));
    };
    Draw();
    float lit = bright(-3.0f), dark = bright(0.0f);
    ASSERT_LT(dark, lit * 0.8f) << dark << " vs " << lit;
    float span = lit - dark;
    // Walk out from under the slab on each side: where the ground gets half-way lit, and
    // whether any step lies well inside the penumbra.
    float crossing[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        float sign = side ? 1.0f : -1.0f;
        bool soft = false;
        for (float x = 0.8f; x < 2.5f; x += 0.02f) {
            float f = (bright(sign * x) - dark) / span;
            if (f > 0.2f && f < 0.8f) soft = true;
            if (f >= 0.5f && crossing[side] == 0) crossing[side] = x;
        }
        EXPECT_TRUE(soft) << sign;
        EXPECT_GT(crossing[side], 1.2f) << sign;
        EXPECT_LT(crossing[side], 1.7f) << sign;
        EXPECT_NEAR(bright(sign * 0.8f), dark, span * 0.1f) << sign;
        EXPECT_NEAR(bright(sign * 2.3f), lit, span * 0.1f) << sign;
    }
    EXPECT_NEAR(crossing[0], crossing[1], 0.05f);
}

TEST_F(RenderFixture, DecalAppearsOnTheGround) {
    RenderSettings::SetShadowsEnabled(false);
    // The small step back in z keeps the view from being exactly parallel to the up axis, where a
    // look-at has no definite roll.
    MakeCamera({0, 10, -0.01f}, {0, 0, 0});
    MakeMesh("Ground", "box", {30, 0.2f, 30}, {0, -0.1f, 0}, {0.9f, 0.9f, 0.9f, 1});
    Draw();
    glm::vec3 before = At(c_W / 2, c_H / 2);
    GameObject* d = world->CreateObject("Scorch");
    auto* dp = d->AddComponent<DecalProjector>();
    // Seen from 10 above, 4 units cover about 17 pixels to each side of the middle, so column 4,
    // sampled below, lies well outside the mark.
    dp->size = {4, 4};
    dp->color = {0, 0, 0, 1};
    Draw();
    glm::vec3 after = At(c_W / 2, c_H / 2);
    EXPECT_LT(glm::length(after), glm::length(before) * 0.4f);
    // Away from the mark the ground is unchanged.
    EXPECT_NEAR(glm::length(At(4, c_H / 2)), glm::length(before), 0.1f);
}

TEST_F(RenderFixture, StickerDecalOnARendererShowsItsTexture) {
    RenderSettings::SetShadowsEnabled(false);
    MakeCamera({0, 0, -4}, {0, 0, 0});
    MeshRenderer* mr = MakeMesh("Panel", "box", {3, 3, 0.2f}, {0, 0, 0}, {0.1f, 0.1f, 0.9f, 1});
    PropertyBlock pb;
    // The sticker needs both entries: the float switches it on and the texture name says what to
    // show.
    pb.floats["_UseDecal"] = 1.0f;
    pb.textures["_DecalTex"] = "builtin/checker";
    mr->SetPropertyBlock(pb);
    Draw();
    // The checker's cells alternate bright and dark across the face.
    int bright = 0, dark = 0;
    // The panel covers about columns 16 to 80, so all 19 samples fall on it.
    for (int x = 20; x < 76; x += 3) {
        float l = glm::length(At(x, c_H / 2));
        // Each comparison adds 0 or 1. White has a length of 1.73, and the panel's own blue is
        // about 0.91 before lighting, between the two limits, so a panel without the checker
        // should fill neither count.
        bright += l > 1.0f;
        dark += l < 0.35f;
    }
    EXPECT_GT(bright, 3);
    EXPECT_GT(dark, 3);
}

TEST_F(RenderFixture, NoCameraDrawsOnlyTheSky) {
    MakeMesh("Box", "box", {2, 2, 2}, {0, 0, 0}, {1, 0, 0, 1});
    Draw();
    EXPECT_FALSE(Reddish(At(c_W / 2, c_H / 2)));
}

TEST(NullRenderer, BuildsTheSameFrameWithoutAGpu) {
    World world;
    GameObject* cam = world.CreateObject("Cam");
    cam->transform()->SetPosition({0, 5, -10});
    cam->transform()->LookAt({0, 0, 0});
    cam->AddComponent<Camera>();
    for (int i = 0; i < 5; ++i) {
        GameObject* o = world.CreateObject("Crate");
        o->transform()->SetPosition({float(i) * 2.0f - 4.0f, 0, 0});
        o->AddComponent<MeshRenderer>();
    }
    GameObject* behind = world.CreateObject("Behind");
    behind->transform()->SetPosition({0, 0, -40});
    auto* mr = behind->AddComponent<MeshRenderer>();
    // Without shadow casting the object has no part in the shadow pass either, so being behind the
    // camera is enough to count it as culled.
    mr->castShadows = false;
    auto r = Renderer::CreateNull();
    r->Render(world, nullptr, Viewport{0, 0, 100, 200});
    EXPECT_TRUE(r->IsNull());
    EXPECT_EQ(r->stats().instances, 5);
    // The crates all keep the default mesh and material, so they must fall into one batch.
    EXPECT_EQ(r->stats().batches, 1);
    EXPECT_EQ(r->stats().culled, 1);
    std::vector<uint8_t> px;
    // Nothing was drawn, so reading pixels has to report failure instead of handing back an empty
    // picture as a success.
    EXPECT_FALSE(r->ReadPixels(Viewport{0, 0, 1, 1}, px));
}

TEST(NullRenderer, TextureOffsetAndTilingReachTheInstance) {
    // Boost pads scroll their arrows through the "_BaseMap" offset; other code uses "_MainTex".
    for (const char* name : {"_BaseMap", "_MainTex"}) {
        // A new world for each name keeps the first pad out of the second count.
        World world;
        GameObject* cam = world.CreateObject("Cam");
        cam->transform()->SetPosition({0, 5, -10});
        cam->transform()->LookAt({0, 0, 0});
        cam->AddComponent<Camera>();
        auto* mr = world.CreateObject("Pad")->AddComponent<MeshRenderer>();
        mr->materials[0].texture = "builtin/arrows";
        mr->materials[0].tiling = {1, 2};
        PropertyBlock block;
        block.offsets[name] = {0.0f, 0.25f};
        mr->SetPropertyBlock(block, 0);
        auto r = Renderer::CreateNull();
        r->Render(world, nullptr, Viewport{0, 0, 100, 200});
        ASSERT_EQ(r->frame().instances.size(), 1u) << name;
        const InstanceData& d = r->frame().instances[0];
        // The offset's y travels in params.w and the tiling in uv.x and uv.y. Both names must end
        // up in the same place.
        EXPECT_FLOAT_EQ(d.params.w, 0.25f) << name;
        EXPECT_FLOAT_EQ(d.uv.x, 1.0f) << name;
        EXPECT_FLOAT_EQ(d.uv.y, 2.0f) << name;
    }
}

TEST(NullRenderer, DrawsItsOwnWorldsLiveRenderersInTheOrderTheyWereMade) {
    // The frame walks the renderers the render side keeps, not the World: it must see exactly
    // what the World holds (another World alive beside it, inactive objects, disabled,
    // destroyed and cloned renderers) in the World's order, or batches and blending change.
    RenderSettings::SetShadowsEnabled(false);
    auto other = std::make_unique<World>();
    GameObject* otherSun = other->CreateObject("OtherSun");
    otherSun->AddComponent<DirectionalLight>()->color = {0, 1, 0};
    other->CreateObject("OtherCrate")->AddComponent<MeshRenderer>()->materials[0].color = {9, 0, 0, 1};
    World world;
    GameObject* cam = world.CreateObject("Cam");
    cam->transform()->SetPosition({0, 5, -10});
    cam->transform()->LookAt({0, 0, 0});
    cam->AddComponent<Camera>();
    std::vector<GameObject*> crates;
    for (int i = 0; i < 6; ++i) {
        GameObject* o = world.CreateObject("Crate");
        o->transform()->SetPosition({float(i) - 2.5f, 0, 0});
        o->AddComponent<MeshRenderer>()->materials[0].color = {float(i), 0, 0, 1};
        crates.push_back(o);
    }
    crates[1]->SetActive(false);
    crates[2]->GetComponent<MeshRenderer>()->SetEnabled(false);
    world.DestroyImmediate(crates[3]);
    world.Clone(crates[0], nullptr)->transform()->SetPosition({0, 1, 0});
    other.reset(); // a World gone before the frame leaves nothing behind
    auto r = Renderer::CreateNull();
    r->Render(world, cam->GetComponent<Camera>(), Viewport{0, 0, 100, 200});
    std::vector<float> drawn, expected;
    for (const InstanceData& d : r->frame().instances) drawn.push_back(d.color.r);
    for (MeshRenderer* mr : world.FindObjectsOfType<MeshRenderer>()) expected.push_back(mr->materials[0].color.r);
    EXPECT_EQ(expected, (std::vector<float>{0, 4, 5, 0}));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(r->frame().lightColor, glm::vec3(1.0f, 0.95f, 0.86f) * 0.9f * RenderSettings::sunTint);

    // Switched back on, they take their old places, not the end; with the other World still
    // alive, its sun does not light this one either.
    crates[1]->SetActive(true);
    crates[2]->GetComponent<MeshRenderer>()->SetEnabled(true);
    World lit;
    lit.CreateObject("Sun")->AddComponent<DirectionalLight>()->color = {0, 0, 1};
    r->Render(world, cam->GetComponent<Camera>(), Viewport{0, 0, 100, 200});
    drawn.clear();
    for (const InstanceData& d : r->frame().instances) drawn.push_back(d.color.r);
    EXPECT_EQ(drawn, (std::vector<float>{0, 1, 2, 4, 5, 0}));
    EXPECT_EQ(r->frame().lightColor, glm::vec3(1.0f, 0.95f, 0.86f) * 0.9f * RenderSettings::sunTint);
    RenderSettings::Reset();
}

TEST(NullRenderer, ARendererChangedAfterItsFirstFrameDrawsWhatItHasNow) {
    // Drawing values are kept between frames; each change must still reach the next frame.
    struct Case {
        const char* what;
        std::function<void(MeshRenderer&)> change;
        size_t batches;      // with an unchanged box beside it
        long long triangles; // of both
        bool transparent;    // the changed one's batch
    };
    const std::vector<Case> cases =
        {
            {"nothing", [](MeshRenderer&) {}, 1, 24, false},
            {"a new shape", [](MeshRenderer& m) { m.mesh.shape = "ramp", m.MarkChanged(); }, 2, 12 + 8, false},
            {"a colour through a block",
             [](MeshRenderer& m) {
        PropertyBlock b;
        b.colors["_Color"] = {0, 0, 1, 1};
        m.SetPropertyBlock(b);
             },
             1, 24, false},
            {"a fade through a block",
             [](MeshRenderer& m) {
        PropertyBlock b;
        b.colors["_Color"] = {1, 1, 1, 0.5f};
        m.SetPropertyBlock(b);
             },
             2, 24, true},
                            {"a decal",
                             [](MeshRenderer& m) {
        PropertyBlock b;
        b.floats["_UseDecal"] = 1;
        b.textures["_DecalTex"] = "builtin/star";
        m.SetPropertyBlock(b);
                             },
                             2, 24, false},
        {"a texture", [](MeshRenderer& m) { m.materials[0].texture = "builtin/arrows", m.MarkChanged(); }, 2, 24,
         false},
        };
    for (const Case& c : cases) {
        World world;
        GameObject* cam = world.CreateObject("Cam");
        cam->transform()->SetPosition({0, 5, -10});
        cam->transform()->LookAt({0, 0, 0});
        cam->AddComponent<Camera>();
        auto* changed = world.CreateObject("Changed")->AddComponent<MeshRenderer>();
        world.CreateObject("Same")->AddComponent<MeshRenderer>()->transform()->SetPosition({2, 0, 0});
        auto r = Renderer::CreateNull();
        r->Render(world, nullptr, Viewport{0, 0, 100, 200});
        c.change(*changed);
        r->Render(world, nullptr, Viewport{0, 0, 100, 200});
        const RenderFrame& f = r->frame();
        EXPECT_EQ(f.batches.size(), c.batches) << c.what;
        EXPECT_EQ(f.stats.triangles, c.triangles) << c.what;
        EXPECT_EQ(f.batches.back().transparent, c.transparent) << c.what;
        EXPECT_EQ(f.instances[0].color, changed->EffectiveColor(0)) << c.what;
    }
}
