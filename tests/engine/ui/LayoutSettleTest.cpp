// The canvas skips its layout pass while nothing the pass reads has changed. After each kind
// of change made between frames, the next frames must give exactly what a full pass gives,
// and the change must show (so a skipped pass cannot pass for a right one).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/core/Transform.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"

using namespace Engine;

namespace {

// Rectangles and positions of the fixture's elements; a destroyed one is left out.
struct Snapshot {
    // The three lists run in step with m_all: index i is the same element in each of them and in
    // every snapshot.
    std::vector<bool> alive;
    std::vector<UIRect> rects;
    std::vector<glm::vec3> local;
};

// Builds one scene with each kind of dependency a pass has to follow: a row sized by its children,
// a stretched child with an element hung on its corner, and a column. The tests change one thing
// and compare snapshots.
class LayoutSettleTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // This test checks the skipping itself: no full pass behind its back.
        Canvas::SetCheckSettledLayout(false);
        // A row that hugs its children: a box, a measured label and another box.
        row = Rect("Row", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 400}, {10, 120});
        auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        h->m_spacing = 10;
        h->m_childControlWidth = true;
        auto* fit = row->gameObject()->AddComponent<ContentSizeFitter>();
        // Only the width is fitted. The row's own width of 10 is just a starting value that the
        // children's widths and the two gaps of 10 replace, while its height stays at 120.
        fit->m_horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        a = Rect("A", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
        label = Rect("Label", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 50});
        text = label->gameObject()->AddComponent<Text>();
        text->SetText("Score");
        // Without wrapping the label is as wide as its whole string, so a longer text or a larger
        // font must widen the row and move its neighbours.
        text->m_wrap = false;
        b = Rect("B", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 50});
        // A panel with a stretched child and a dot in the child's top-right corner.
        panel = Rect("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {400, 300});
        // Anchored to all four sides with -20, it is the panel's size less 20 each way: 400 x 300
        // gives 380 x 280.
        fill = Rect("Fill", panel->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
        // Hangs on the fill's corner, two levels below the panel, so a pass that stops at the
        // panel's direct child leaves it in the wrong place.
        dot = Rect("Dot", fill->transform(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10});
        // A column to move elements into.
        column = Rect("Column", nullptr, {0, 0}, {0, 0}, {0, 0}, {50, 50}, {300, 600});
        column->gameObject()->AddComponent<VerticalLayoutGroup>()->m_spacing = 5;
        c1 = Rect("C1", column->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 40});
        // SetUp also runs again inside a test, so the handles of the scene before must go first.
        m_all.clear();
        // This order gives the numbers in a failure message: #0 is the row, #2 the label, #8 the
        // column's child.
        for (RectTransform* rt : {row, a, label, b, panel, fill, dot, column, c1}) m_all.emplace_back(rt);
        // Lets the new scene come to rest; the tests start by checking that the canvas is settled.
        Frames(3);
    }
    // Only reads what is there and asks for no layout, so it can record the state between a change
    // and the next frame.
    Snapshot Take() const {
        Snapshot s;
        for (const Handle<RectTransform>& h : m_all) {
            RectTransform* rt = h.Get();
            s.alive.push_back(rt != nullptr);
            // A destroyed element still adds a placeholder, which keeps the later indices aligned.
            s.rects.push_back(rt ? rt->rect() : UIRect{});
            s.local.push_back(rt ? rt->transform()->localPosition() : glm::vec3(0.0f));
        }
        return s;
    }
    // Compares the x and y of rectangles and local positions to within 0.001. It goes on after a
    // mismatch, so diff names each element that differs; diff may be null.
    static bool Same(const Snapshot& x, const Snapshot& y, std::string* diff) {
        bool same = true;
        for (size_t i = 0; i < x.rects.size(); ++i) {
            // An element missing on either side counts as no difference. When b is destroyed, the
            // change therefore has to show in the elements that remain.
            if (!x.alive[i] || !y.alive[i]) continue;
            auto near = [](glm::vec2 p, glm::vec2 q) {
                return glm::all(glm::lessThanEqual(glm::abs(p - q), glm::vec2(1e-3f)));
            };
            if (near(x.rects[i].min, y.rects[i].min) && near(x.rects[i].max, y.rects[i].max) &&
                near(glm::vec2(x.local[i]), glm::vec2(y.local[i])))
                continue;
            same = false;
            if (diff) *diff += " #" + std::to_string(i);
        }
        return same;
    }
    RectTransform *row = nullptr, *a = nullptr, *label = nullptr, *b = nullptr;
    RectTransform *panel = nullptr, *fill = nullptr, *dot = nullptr, *column = nullptr, *c1 = nullptr;
    Text* text = nullptr;
    // Handles rather than the plain pointers above, because a case destroys b and Take must be
    // able to tell.
    std::vector<Handle<RectTransform>> m_all;
};

TEST_F(LayoutSettleTest, ASettledCanvasSkipsItsPass) {
    EXPECT_TRUE(m_canvas->LayoutSettled());
    // Moving a free element (a tween) or changing a text nothing measures leaves it settled.
    dot->SetAnchoredPosition({30, 0});
    // This text sits on the dot, which is in no layout group and has no fitter, so its size
    // matters to nobody. The label in the row is the opposite case.
    Text* free = dot->gameObject()->AddComponent<Text>();
    Frames(2);
    EXPECT_TRUE(m_canvas->LayoutSettled());
    free->SetText("free");
    fill->transform()->SetLocalPosition(fill->transform()->localPosition() + glm::vec3(5, 0, 0));
    // No frame runs between the two changes and this check, so a pass cannot have settled the
    // canvas again in the meantime.
    EXPECT_TRUE(m_canvas->LayoutSettled());
}

TEST_F(LayoutSettleTest, EveryChangeAfterALayoutShowsInTheNextOne) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // Frames to run before the result is compared; one unless the case says otherwise.
        int frames = 1;
    };
    const Case cases[] =
        {
            {"a row child's size",
             [this] {
        a->SetSizeDelta({150, 50});
             }},
            {"a measured text", [this] { text->SetText("Score: 12345"); }},
            {"a measured text's size", [this] { text->SetFontSize(80); }},
            {"a row child hidden", [this] { a->gameObject()->SetActive(false); }},
            {"a child added to the row",
             [this] {
        Rect("New", row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {70, 50});
             }},
               {"a child destroyed", [this] { Component::Destroy(b->gameObject()); }, 2},
               {"a child moved into the column", [this] { a->transform()->SetParent(column->transform(), false); }},
               {"the row's order", [this] { b->transform()->SetAsFirstSibling(); }},
               {"a placed child moved by a tween",
                [this] { c1->transform()->SetLocalPosition(c1->transform()->localPosition() + glm::vec3(40, 0, 0)); }},
               {"a layout element's preferred width",
                [this] {
        b->gameObject()->AddComponent<LayoutElement>()->preferredSize = {200, -1};
                }},
        {"a child left out of the row",
         [this] { a->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true; }},
        {"a parent's size",
         [this] {
        // The fill must become 580 x 180 and take the dot along with its corner.
        panel->SetSizeDelta({600, 200});
         }},
        {"a parent's pivot",
         [this] {
        fill->SetPivot({0, 0});
         }},
        {"a parent's anchors",
         [this] {
        fill->SetAnchors({0, 0}, {0.5f, 1});
         }},
        {"the screen size", [] { Engine::Screen::SetVirtualSize(1536, 2048); }},
        {"the canvas's reference",
         [this] {
        // A plain field is written here, with no call that could tell the canvas, so the change
        // has to be noticed from the value itself.
        m_canvas->m_referenceResolution = {1000, 2000};
         }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already called SetUp once and will call TearDown after the body.
        // Tearing down first and setting up second keeps the pairs matched and gives each case a
        // fresh scene.
        TearDown();
        SetUp();
        // On an unsettled canvas a pass would be due anyway, and the case would say nothing about
        // noticing the change.
        ASSERT_TRUE(m_canvas->LayoutSettled());
        c.change();
        const Snapshot changed = Take();
        Frames(c.frames);
        // Must be taken before the forced pass below, which would put right whatever the frames
        // had missed.
        const Snapshot framed = Take();
        Canvas::ForceUpdateCanvases();
        const Snapshot full = Take();
        std::string diff;
        EXPECT_TRUE(Same(framed, full, &diff)) << "the frames missed the change at" << diff;
        EXPECT_FALSE(Same(changed, full, nullptr)) << "the change needs no pass: the case checks nothing";
        EXPECT_TRUE(m_canvas->LayoutSettled()) << "the canvas settles again";
    }
}

} // namespace
