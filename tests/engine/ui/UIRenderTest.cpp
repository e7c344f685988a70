// One offscreen render of real screens, checked by pixels: the loading view (rounded
// panels, a filled bar, text from the display font, icons) and a masked panel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "game/ui/LoadingView.h"

// The software GL driver keeps allocations of its own (compiled shader code) past the end of
// the process; the leak checker is paused while GL is in use so that those do not count.
// NOLINTBEGIN(bugprone-reserved-identifier): the leak checker's own names
extern "C" void __lsan_disable() __attribute__((weak));
// Being weak, both symbols have a null address when the program is linked without the leak
// checker. That is why they are tested before each call.
extern "C" void __lsan_enable() __attribute__((weak));
// NOLINTEND(bugprone-reserved-identifier)

namespace {
// Owns a real window with a GL context, next to the world. It does not build on UIFixture, so
// there is no event system and each test makes its own canvas.
class UIRenderTest : public TestSupport::WorldFixture {
protected:
    // The last argument of setenv is 0, so a video driver already chosen in the environment wins.
    // Leak tracking is paused before the window exists, because creating it already makes the
    // driver allocate. If no window can be made the test body is skipped, but GoogleTest still
    // runs TearDown, which turns the tracking on again.
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (__lsan_disable) __lsan_disable();
        m_window = std::make_unique<Engine::Window>();
        if (!m_window->Create("ui-test", 375, 812, true)) GTEST_SKIP() << "no offscreen GL here";
    }
    // The order matters. The renderer gives up its GL objects while the context still exists, then
    // the world goes, and the window with its context goes last. Leak tracking resumes only after
    // the window is gone.
    void TearDown() override {
        Engine::UIRenderer::Shutdown();
        m_world.reset();
        m_window.reset();
        if (__lsan_enable) __lsan_enable();
        WorldFixture::TearDown();
    }
    // Clears to opaque-looking black first, so any pixel nobody draws on reads as 0 in all three
    // colours; several checks depend on that. When the environment variable names a folder, the
    // picture is also saved there under the running test's name.
    std::vector<uint8_t> Render() {
        m_window->Clear(0.0f, 0.0f, 0.0f);
        Engine::UIRenderer::Render(m_window->Width(), m_window->Height());
        auto px = Engine::UIRenderer::ReadPixels(m_window->Width(), m_window->Height());
        if (const char* dir = std::getenv("SKIDLARK_SCREENSHOT_DIR"))
            Engine::UIRenderer::WritePng(std::string(dir) + "/" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png",
                                         m_window->Width(), m_window->Height(), px);
        return px;
    }
    // Pixels are packed row by row, four bytes each, and y counts from the bottom as in
    // ScreenBounds. In a 375-wide window the pixel (2, 406) starts at byte (406 * 375 + 2) * 4 =
    // 609008. The caller must keep x and y inside the window.
    glm::ivec4 At(const std::vector<uint8_t>& px, int x, int y) {
        size_t i = (size_t(y) * size_t(m_window->Width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    Engine::GameObject* MakeCanvas() {
        Engine::GameObject* c = m_world->CreateObject("Canvas");
        c->AddComponent<Engine::RectTransform>();
        c->AddComponent<Engine::Canvas>();
        return c;
    }
    std::unique_ptr<Engine::Window> m_window;
};
} // namespace

TEST_F(UIRenderTest, TheLoadingViewDrawsItsArtBarAndTitle) {
    Engine::GameObject* canvas = MakeCanvas();
    Engine::GameObject* view = Engine::Templates::Instantiate("ui/views/loading", canvas->transform());
    Frames(1);
    auto* lv = view->GetComponent<LoadingView>();
    ASSERT_NE(lv, nullptr);
    lv->Open();
    Seconds(1.5f);
    auto px = Render();
    const int w = m_window->Width(), h = m_window->Height();
    // The background gradient is a saturated purple-blue everywhere, nowhere black.
    glm::ivec4 corner = At(px, 2, h / 2);
    EXPECT_GT(corner.b, corner.g + 20) << "background";
    // The title (white letters with a dark outline) puts bright pixels in the upper part.
    int bright = 0;
    for (int y = h * 3 / 4; y < h * 17 / 20; ++y)
        for (int x = 0; x < w; ++x) {
            glm::ivec4 c = At(px, x, y);
            if (c.r > 235 && c.g > 235 && c.b > 235) ++bright;
        }
    EXPECT_GT(bright, 200) << "title letters";
    // The bar's fill is orange on its left and the dark track on its right, half way through.
    Engine::RectTransform* fill =
        view->transform()->Find("SafeArea/Progress/Fill")->gameObject()->GetComponent<Engine::RectTransform>();
    Engine::UIRect b = fill->ScreenBounds();
    int y = int(b.center().y);
    glm::ivec4 left = At(px, int(b.min.x + b.width() * 0.1f), y);
    glm::ivec4 right = At(px, int(b.min.x + b.width() * 0.95f), y);
    EXPECT_GT(left.r, 200);
    EXPECT_GT(left.r, left.b + 80) << "orange fill";
    EXPECT_LT(right.r, 80) << "dark track beyond the fill";
    // The library's sprites keep no pixels once uploaded; the next frame draws the same.
    int drawnSprites = 0;
    for (Engine::UIImage* img : view->GetComponentsInChildren<Engine::UIImage>())
        if (img->sprite() && img->sprite()->texture && img->sprite()->texture->glId) {
            ++drawnSprites;
            EXPECT_TRUE(img->sprite()->texture->pixels.empty()) << img->sprite()->name;
        }
    EXPECT_GT(drawnSprites, 0);
    EXPECT_EQ(Render(), px);
}

TEST_F(UIRenderTest, AMaskClipsItsChildrenAndAnInvertedMaskCutsAHole) {
    Engine::GameObject* canvas = MakeCanvas();
    auto make = [&](const char* name, Engine::Transform* parent, glm::vec2 pos, glm::vec2 size, glm::vec4 color) {
        Engine::GameObject* go = m_world->CreateObject(name, parent);
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        auto* img = go->AddComponent<Engine::UIImage>();
        img->SetColor(color);
        return go;
    };
    // Left: a red square clipped to a small mask. Right: a green cover with a hole.
    Engine::GameObject* mask = make("Mask", canvas->transform(), {-250, 0}, {200, 200}, {1, 1, 1, 1});
    // The mask's own white image must stay hidden. For the inverted mask below it would put white,
    // and so full green, right where the hole is checked.
    mask->AddComponent<Engine::Mask>()->m_showMaskGraphic = false;
    make("Red", mask->transform(), {0, 0}, {600, 600}, {1, 0, 0, 1});
    Engine::GameObject* hole = make("Hole", canvas->transform(), {250, 0}, {200, 200}, {1, 1, 1, 1});
    auto* inv = hole->AddComponent<Engine::Mask>();
    inv->m_showMaskGraphic = false;
    // Inverting keeps the children outside the mask's shape and drops them inside it.
    inv->m_inverted = true;
    make("Green", hole->transform(), {0, 0}, {500, 500}, {0, 1, 0, 1});
    Frames(1);
    auto px = Render();
    // Converts a point measured from the canvas centre, as anchored positions are here, to a
    // pixel. At a scale of 1/3 in a 375 x 812 window, (-250, 0) becomes about (104, 406).
    auto screenOf = [&](glm::vec2 canvasPt) {
        float s = canvas->GetComponent<Engine::Canvas>()->scaleFactor();
        return glm::ivec2(glm::vec2(m_window->Width(), m_window->Height()) * 0.5f + canvasPt * s);
    };
    // At 180 above the centre the point is outside the mask, which reaches 100, but still within
    // the red square, which reaches 300. Only clipping can keep it black.
    glm::ivec2 inMask = screenOf({-250, 0}), outMask = screenOf({-250, 180});
    // The same height lies outside the hole but inside the green square, which reaches 250, so the
    // cover must show there.
    glm::ivec2 inHole = screenOf({250, 0}), ring = screenOf({250, 180});
    EXPECT_GT(At(px, inMask.x, inMask.y).r, 200);
    EXPECT_LT(At(px, outMask.x, outMask.y).r, 30) << "red outside its mask";
    EXPECT_LT(At(px, inHole.x, inHole.y).g, 30) << "green inside the hole";
    EXPECT_GT(At(px, ring.x, ring.y).g, 200);
}

TEST_F(UIRenderTest, GreyedOutGraphicsDrawWithoutColourAndFadedOnesBlend) {
    Engine::GameObject* canvas = MakeCanvas();
    auto make = [&](glm::vec2 pos, glm::vec4 color) {
        Engine::GameObject* go = m_world->CreateObject("Box", canvas->transform());
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta({300, 300});
        go->AddComponent<Engine::UIImage>()->SetColor(color);
        return go;
    };
    Engine::GameObject* grey = make({-250, 0}, {1, 0.2f, 0.2f, 1});
    grey->GetComponent<Engine::UIImage>()->SetGreyscale(true);
    make({250, 0}, {1, 1, 1, 0.5f});
    Frames(1);
    auto px = Render();
    float s = canvas->GetComponent<Engine::Canvas>()->scaleFactor();
    glm::ivec2 c{m_window->Width() / 2, m_window->Height() / 2};
    glm::ivec4 g = At(px, c.x - int(250 * s), c.y);
    // Equal channels mean no colour is left, although the image was set to a strong red. The later
    // lower limit on brightness rules out plain black, which would pass these two checks as well.
    EXPECT_NEAR(g.r, g.g, 2);
    EXPECT_NEAR(g.g, g.b, 2);
    EXPECT_GT(g.r, 40);
    glm::ivec4 half = At(px, c.x + int(250 * s), c.y);
    // White at half alpha over black gives 0.5 * 255 = 127.5, hence 128 with a little room for
    // rounding.
    EXPECT_NEAR(half.r, 128, 3) << "half white over black";
}
