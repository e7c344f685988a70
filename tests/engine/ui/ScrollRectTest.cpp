// Scroll views: dragging moves the content, a fling coasts and slows, pulling past an end
// stretches less and springs back, and snapping centres the nearest item.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"

using namespace Engine;

namespace {
class ScrollRectTest : public UIFixture {
protected:
    // A 600 x 600 view over a 600 x 1800 column (vertical) or a row of five 600-wide pages.
    void Build(bool horizontal) {
        view = Rect("Scroll", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
        view->gameObject()->AddComponent<UIImage>();
        view->gameObject()->AddComponent<Mask>();
        if (horizontal) {
            content = Rect("Content", view->transform(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {3000, 0});
            auto* row = content->gameObject()->AddComponent<HorizontalLayoutGroup>();
            row->m_childControlHeight = true;
            row->m_childForceExpandHeight = true;
            for (int i = 0; i < 5; ++i)
                Rect("Page", content->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
        } else {
            content = Rect("Content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1800});
        }
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->m_horizontal = horizontal;
        scroll->m_vertical = !horizontal;
        scroll->SetContent(content);
        Frames(1);
    }
    glm::vec2 Centre() const { return Px({1125 * 0.5f, 2436 * 0.5f}); }
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};
} // namespace

TEST_F(ScrollRectTest, AFlingCoastsAndSlowsDown) {
    Build(false);
    Drag(Centre(), Centre() + glm::vec2(0, 300), 6); // fast upwards
    float released = content->anchoredPosition().y;
    EXPECT_NEAR(released, 300 - 10, 15.0f) << "the drag starts after the 10 px threshold";
    float v0 = scroll->velocity().y;
    EXPECT_GT(v0, 1000.0f);
    Seconds(0.25f);
    float later = content->anchoredPosition().y;
    EXPECT_GT(later, released + 100) << "inertia carries the content on";
    EXPECT_LT(scroll->velocity().y, v0 * 0.7f);
    Seconds(6.0f);
    EXPECT_FLOAT_EQ(scroll->velocity().y, 0.0f);
    EXPECT_LE(content->anchoredPosition().y, 1200.0f + 0.5f) << "stopped within the end";
}

TEST_F(ScrollRectTest, PullingPastTheEndStretchesLessAndSpringsBack) {
    Build(false);
    // At the top already: pulling down 400 px moves it less than 400.
    Input::PointerDown(0, Centre());
    Frames(1);
    for (int i = 1; i <= 20; ++i) {
        Input::PointerMove(0, Centre() - glm::vec2(0, 20.0f * float(i)));
        Frames(1);
    }
    float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -300.0f) << "rubber band";
    EXPECT_NE(scroll->Overshoot(content->anchoredPosition()).y, 0.0f);
    Input::PointerUp(0, Centre() - glm::vec2(0, 400));
    Frames(1);
    Seconds(0.6f);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);
}

TEST_F(ScrollRectTest, SnappingCentresTheNearestPageAndAFlingGoesOneFurther) {
    Build(true);
    scroll->m_snapToChildren = true;
    std::vector<int> snapped;
    auto sub = scroll->onSnapped.Subscribe([&](int i) { snapped.push_back(i); });
    scroll->SnapTo(0, true);
    // A slow drag of a little over half a page settles on the next page.
    Drag(Centre(), Centre() - glm::vec2(330, 0), 60);
    Seconds(1.0f);
    ASSERT_FALSE(snapped.empty());
    EXPECT_EQ(snapped.back(), 1);
    EXPECT_NEAR(content->anchoredPosition().x, -600.0f, 1.0f);
    // A quick short flick to the left moves one page on although it is short.
    Drag(Centre(), Centre() - glm::vec2(120, 0), 4);
    Seconds(1.0f);
    EXPECT_EQ(snapped.back(), 2);
    EXPECT_NEAR(content->anchoredPosition().x, -1200.0f, 1.0f);
    EXPECT_NEAR(scroll->normalizedPosition().x, 0.5f, 0.01f);
}

TEST_F(ScrollRectTest, TheMouseWheelScrollsTheListUnderItAndStopsAtTheEnd) {
    Build(false);
    Input::PointerMove(0, Centre()); // hovering, no press
    Frames(1);
    Input::Scroll({0, -2}); // wheel towards the player: further down the list
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition().y, 120.0f, 1e-3f);
    Input::Scroll({0, -100});
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition().y, 1200.0f, 1e-3f) << "the end of an 1800 list in a 600 view";
    Input::PointerMove(0, Px({20, 20})); // away from the list: the wheel does nothing
    Frames(1);
    Input::Scroll({0, 3});
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition().y, 1200.0f, 1e-3f);
}
