// Rectangles from anchors and pivots at several screen sizes, the safe area, and the layout
// groups with content size fitting.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/core/Resources.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Sprite.h"
#include "game/ui/SafeAreaRectTransform.h"

using namespace Engine;

namespace {
// Adds nothing to UIFixture and exists to group these tests under one name. GoogleTest builds a
// new fixture object for every test, so sizes and safe areas set in one test do not carry over to
// the next.
class LayoutTest : public UIFixture {};
} // namespace

TEST_F(LayoutTest, AnchorsAndPivotsPlaceRectanglesAtEveryScreenSize) {
    struct Screen_ {
        int w, h;
        float scale;
    };
    // The reference phone, a smaller phone of the same shape, a wider tablet, a desktop window.
    // Half-way between fitting the width and the height: the geometric mean of both ratios.
    const Screen_ screens[] = {
        {1125, 2436, 1.0f}, {450, 975, 0.40012f}, {1536, 2048, 1.07139f}, {1920, 1080, 0.86986f}};
    // The expected scale is sqrt((w / 1125) * (h / 2436)). For the tablet that is sqrt(1.36533 *
    // 0.84072) = 1.07139. The wide side pushes the scale up and the short side pulls it down.
    for (const Screen_& s : screens) {
        Engine::Screen::SetVirtualSize(s.w, s.h);
        // Anchor and pivot are both the top-right corner, so the offset is a plain inset: the
        // right edge lies 20 canvas units, or 20 * k pixels, from the screen's right edge.
        RectTransform* topRight = Rect("TR", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
        // With anchors apart, the size is added to the anchored span. The width is the full screen
        // less 40 units, and the middle pivot shares that loss out as 20 on each side. The height
        // is half the screen less 20.
        RectTransform* stretch = Rect("S", nullptr, {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, -20});
        RectTransform* centred = Rect("C", stretch->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10},
                                      {50, 50});
        // The scale factor and the bounds are read only after this update, because both depend on
        // the size set at the top of the loop.
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(m_canvas->scaleFactor(), s.scale, 0.002f) << s.w << "x" << s.h;
        UIRect tr = topRight->ScreenBounds();
        float k = m_canvas->scaleFactor();
        EXPECT_NEAR(tr.max.x, float(s.w) - 20 * k, 0.05f);
        EXPECT_NEAR(tr.max.y, float(s.h) - 30 * k, 0.05f);
        EXPECT_NEAR(tr.width(), 200 * k, 0.05f);
        UIRect st = stretch->ScreenBounds();
        EXPECT_NEAR(st.min.x, 20 * k, 0.05f);
        EXPECT_NEAR(st.width(), float(s.w) - 40 * k, 0.05f);
        EXPECT_NEAR(st.height(), float(s.h) * 0.5f - 20 * k, 0.05f);
        UIRect c = centred->ScreenBounds();
        // Pivot at the lower-left: the rectangle starts at the parent's centre plus the offset.
        EXPECT_NEAR(c.min.x, st.center().x + 10 * k, 0.05f);
        EXPECT_NEAR(c.min.y, st.center().y + 10 * k, 0.05f);
        // The third rectangle is not listed because it hangs under stretch. Clearing the elements
        // here lets the next size start from an empty canvas.
        for (auto* rt : {topRight, stretch}) Component::Destroy(rt->gameObject());
        Frames(1);
    }
}

TEST_F(LayoutTest, OffsetsSizesAndTweenedTransformsStayLinked) {
    RectTransform* r = Rect("R", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // With full-stretch anchors the offsets are distances from the parent's corners, and the far
    // one is negative when it points inwards. The width becomes 1125 - 10 - 30 = 1085 and the
    // height 2436 - 20 - 40 = 2376.
    r->SetOffsetMin({10, 20});
    r->SetOffsetMax({-30, -40});
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(r->size().x, 1125 - 40, 1e-3f);
    EXPECT_NEAR(r->size().y, 2436 - 60, 1e-3f);
    // Read back after the opposite offset was set too, so this also shows that SetOffsetMax leaves
    // the lower-left corner where it was.
    EXPECT_EQ(r->offsetMin(), glm::vec2(10, 20));
    // Moving the transform (a tween) moves the anchored position with it, and layout keeps it.
    RectTransform* m = Rect("M", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    Canvas::ForceUpdateCanvases();
    // Anchors and pivot are all in the middle and the start offset is zero, so the shift of (25,
    // 5) must show up unchanged as the anchored position.
    m->transform()->SetLocalPosition(m->transform()->localPosition() + glm::vec3(25, 5, 0));
    EXPECT_EQ(m->anchoredPosition(), glm::vec2(25, 5));
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(m->anchoredPosition(), glm::vec2(25, 5));
}

TEST_F(LayoutTest, TheSafeAreaPanelKeepsAwayFromTheNotch) {
    RectTransform* panel = Rect("Safe", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* safe = panel->gameObject()->AddComponent<Veko::UI::SafeAreaRectTransform>();
    Engine::Screen::SetSafeArea({0, 100, 1125, 2236}); // 100 px bars at the bottom and the top
    // ApplySafeArea is not called for this change: by the end of the frame the component must have
    // taken up the new area by itself.
    Frames(1);
    Canvas::ForceUpdateCanvases();
    // The area becomes anchors as fractions of the screen: it starts at 100 / 2436 and ends at
    // (100 + 2236) / 2436. The panel's offsets are zero, so its edges land exactly on pixels 100
    // and 2336.
    EXPECT_NEAR(panel->anchorMin().y, 100.0f / 2436, 1e-5f);
    EXPECT_NEAR(panel->anchorMax().y, 2336.0f / 2436, 1e-5f);
    EXPECT_NEAR(panel->ScreenBounds().min.y, 100.0f, 0.01f);
    EXPECT_NEAR(panel->ScreenBounds().max.y, 2336.0f, 0.01f);
    // A broken safe area (negative) is not applied.
    safe->ApplySafeArea({-10, 0, 100, 100});
    // The rejected area has y = 0, so applying it would have moved this anchor to 0. The old value
    // shows that the whole rectangle was ignored, not just its negative x.
    EXPECT_NEAR(panel->anchorMin().y, 100.0f / 2436, 1e-5f);
}

TEST_F(LayoutTest, AVerticalGroupStacksItsChildrenAndTheFitterGrowsWithThem) {
    // The pivot is on the top edge, so the list grows downwards as the fitter adds height. Its own
    // height is zero, which means that all of the measured height comes from the fitter.
    RectTransform* list = Rect("List", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the checks below expect 20 above the first item, 30
    // under the last and 10 + 10 off the width.
    group->m_padding = {10, 10, 20, 30};
    group->m_spacing = 15;
    group->m_childControlWidth = true;
    group->m_childForceExpandWidth = true;
    auto* fit = list->gameObject()->AddComponent<ContentSizeFitter>();
    fit->m_verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    RectTransform* items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = Rect("Item", list->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                        {100, 100.0f + float(i) * 50});
    Canvas::ForceUpdateCanvases();
    // Padding, items and the two gaps add up to 530. Only the width is controlled by the group, so
    // the items keep their own heights of 100, 150 and 200.
    EXPECT_NEAR(list->size().y, 20 + 100 + 15 + 150 + 15 + 200 + 30, 1e-3f);
    UIRect l = list->ScreenBounds();
    EXPECT_NEAR(items[0]->ScreenBounds().max.y, l.max.y - 20, 1e-3f);
    EXPECT_NEAR(items[1]->ScreenBounds().max.y, l.max.y - 20 - 100 - 15, 1e-3f);
    EXPECT_NEAR(items[2]->ScreenBounds().min.y, l.min.y + 30, 1e-3f);
    EXPECT_NEAR(items[1]->size().x, 1125 - 20, 1e-3f) << "widths follow the group";
    items[1]->gameObject()->SetActive(false); // hidden children take no room
    Canvas::ForceUpdateCanvases();
    // Hiding the middle item removes its 150 and also one gap of 15, so the height falls from 530
    // to 365.
    EXPECT_NEAR(list->size().y, 20 + 100 + 15 + 200 + 30, 1e-3f);
}

TEST_F(LayoutTest, AHorizontalRowCentresAndAGridWrapsIntoRows) {
    RectTransform* row = Rect("Row", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 200});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->m_spacing = 20;
    h->m_childAlignment = TextAnchor::MiddleCenter;
    RectTransform* a = Rect("A", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    RectTransform* b = Rect("B", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 50});
    RectTransform* grid = Rect("Grid", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -600}, {700, 0});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->m_cellSize = {200, 100};
    g->m_spacing = {10, 10};
    auto* fit = grid->gameObject()->AddComponent<ContentSizeFitter>();
    fit->m_verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> cells;
    cells.reserve(7);
    for (int i = 0; i < 7; ++i)
        cells.push_back(Rect("Cell", grid->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1}));
    Canvas::ForceUpdateCanvases();
    // Row: 100 + 20 + 200 = 320 wide, centred in 1000; children centred vertically.
    UIRect r = row->ScreenBounds();
    EXPECT_NEAR(a->ScreenBounds().min.x, r.min.x + 340, 1e-3f);
    EXPECT_NEAR(b->ScreenBounds().min.x, r.min.x + 460, 1e-3f);
    EXPECT_NEAR(b->ScreenBounds().center().y, r.center().y, 1e-3f);
    // Grid: three 200-wide cells fit in 700 per row: 7 cells make 3 rows.
    EXPECT_EQ(g->GridSize(7, 700), glm::ivec2(3, 3));
    EXPECT_NEAR(grid->size().y, 3 * 100 + 2 * 10, 1e-3f);
    UIRect gr = grid->ScreenBounds();
    EXPECT_NEAR(cells[4]->ScreenBounds().min.x, gr.min.x + 210, 1e-3f);
    EXPECT_NEAR(cells[4]->ScreenBounds().max.y, gr.max.y - 110, 1e-3f);
    EXPECT_EQ(cells[6]->size(), glm::vec2(200, 100));
}

// A run that draws nothing drops sprite pixels, made before or after, and keeps their sizes.
TEST(SpriteLibraryTest, WithoutPixelsSpritesKeepTheirSizes) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::SpriteLibrary::Clear();
    Engine::SpritePtr before = Engine::SpriteLibrary::Get("fa:plus");
    ASSERT_TRUE(before && before->texture);
    const glm::vec2 size = before->size;
    // An icon keeps only its glyph's coverage until its pixels are first asked for.
    EXPECT_TRUE(before->texture->pixels.empty());
    EXPECT_FALSE(before->texture->Pixels().empty());
    Engine::SpriteLibrary::SetKeepPixels(false);
    EXPECT_TRUE(before->texture->pixels.empty());
    EXPECT_EQ(before->size, size);
    Engine::SpritePtr after = Engine::SpriteLibrary::Get("fa:arrow-left");
    ASSERT_TRUE(after && after->texture);
    EXPECT_TRUE(after->texture->Pixels().empty());
    EXPECT_GT(after->size.x, 0.0f);
    Engine::SpriteLibrary::SetKeepPixels(true);
    Engine::SpriteLibrary::Clear();
}
