// Key and pad navigation: the first arrow shows the focus, arrows and the d-pad move it to the
// nearest element in their direction, Enter, Space and the pad's A click it; a pop-up's
// backdrop keeps it on the pop-up, a pointer hides it, a scrolled-out item is scrolled to.
#include <gtest/gtest.h>

#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UITestUtil.h"

using namespace Engine;

namespace {
class FocusNavigationTest : public UIFixture {
protected:
    Button* MakeButton(const char* name, Transform* parent, glm::vec2 pos, glm::vec2 size, int* clicks) {
        UIImage* img = Box(name, parent, pos, size);
        auto* b = img->gameObject()->AddComponent<Button>();
        if (clicks) m_subs.Add(b->onClick.Subscribe([clicks] { ++*clicks; }));
        return b;
    }
    void Press(Key k) {
        Input::TapKey(k);
        Frames(2);
    }
    void PressPad(GamepadButton b) {
        Input::SetGamepadButton(b, true);
        Frames(1);
        Input::SetGamepadButton(b, false);
        Frames(1);
    }
    GameObject* Focused() const { return m_events->focused(); }
    SubscriptionSet m_subs;
};
} // namespace

TEST_F(FocusNavigationTest, ArrowsMoveToTheNearestButtonAndEnterSpaceAndPadAClickIt) {
    int a = 0, b = 0, c = 0, d = 0;
    Button* ba = MakeButton("A", nullptr, {-300, 300}, {300, 150}, &a);
    Button* bb = MakeButton("B", nullptr, {300, 300}, {300, 150}, &b);
    Button* bc = MakeButton("C", nullptr, {-300, -300}, {300, 150}, &c);
    Button* bd = MakeButton("D", nullptr, {0, -700}, {900, 150}, &d);
    Frames(1);
    EXPECT_EQ(Focused(), nullptr) << "no focus before a key is pressed";
    EXPECT_EQ(m_events->focusFrame(), nullptr);

    Press(Key::Down); // the first press only shows the focus, on the first in reading order
    ASSERT_EQ(Focused(), ba->gameObject());
    ASSERT_NE(m_events->focusFrame(), nullptr);
    EXPECT_TRUE(m_events->focusFrame()->activeInHierarchy());
    EXPECT_EQ(m_events->focusFrame()->transform()->parent(), ba->transform());

    struct Step {
        Key key;
        Button* to;
    };
    // Down from B: the wide D straight below beats C far to the side.
    for (const Step& s : {Step{Key::Right, bb}, Step{Key::Down, bd}, Step{Key::Left, bc}, Step{Key::Up, ba},
                          Step{Key::Up, ba} /* nothing above: stays */}) {
        Press(s.key);
        EXPECT_EQ(Focused(), s.to->gameObject()) << Input::KeyName(s.key);
    }
    EXPECT_EQ(m_events->focusFrame()->transform()->parent(), ba->transform()) << "the frame follows the focus";
    Press(Key::Return);
    Press(Key::Space);
    EXPECT_EQ(a, 2);
    PressPad(GamepadButton::DPadRight);
    EXPECT_EQ(Focused(), bb->gameObject());
    PressPad(GamepadButton::A);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c + d, 0);

    // A button that cannot be pressed is skipped, and a focused one that turns off loses it.
    bd->SetInteractable(false);
    PressPad(GamepadButton::DPadDown);
    EXPECT_EQ(Focused(), bc->gameObject()) << "D is off: C is the one below";
    bc->gameObject()->SetActive(false);
    Seconds(0.4f); // what is left settles first
    EXPECT_EQ(Focused(), ba->gameObject()) << "back to the first element";
    Press(Key::Return);
    EXPECT_EQ(a, 3);
}

TEST_F(FocusNavigationTest, APopUpKeepsTheFocusAndAPointerOrASuspensionHidesIt) {
    int below = 0, onTop = 0;
    Button* under = MakeButton("Under", nullptr, {0, 600}, {400, 150}, &below);
    Press(Key::Down);
    ASSERT_EQ(Focused(), under->gameObject());
    // A pop-up opens: its backdrop covers the screen, its buttons take the focus.
    UIImage* dim = Box("Dim", nullptr, {0, 0}, {1125, 2436});
    Button* ok = MakeButton("Ok", dim->transform(), {0, -200}, {400, 150}, &onTop);
    Seconds(0.4f);
    EXPECT_EQ(Focused(), ok->gameObject()) << "the covered button lost the focus to the pop-up's";
    Press(Key::Up);
    EXPECT_EQ(Focused(), ok->gameObject()) << "nothing under the backdrop is reachable";
    Press(Key::Return);
    EXPECT_EQ(onTop, 1);
    EXPECT_EQ(below, 0);

    // A finger on the screen hides the focus; the next arrow shows it again where it was.
    Tap(Px({50, 50}));
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_FALSE(m_events->focusFrame()->activeSelf());
    Press(Key::Return);
    EXPECT_EQ(onTop, 1) << "Enter clicks nothing while the focus is hidden";
    Press(Key::Left);
    EXPECT_EQ(Focused(), ok->gameObject());
    // The pop-up closes: the focus goes back to the button it had covered.
    dim->gameObject()->SetActive(false);
    Seconds(0.4f);
    EXPECT_EQ(Focused(), under->gameObject());

    // Suspended (a match steers with the arrows): no focus, no clicks.
    m_events->SetNavigationSuspended(true);
    EXPECT_EQ(Focused(), nullptr);
    Press(Key::Down);
    Press(Key::Return);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(below, 0);
    m_events->SetNavigationSuspended(false);
    // A button that opts out is never focused.
    dim->gameObject()->SetActive(true);
    ok->m_navigable = false;
    Seconds(0.2f);
    Press(Key::Down);
    EXPECT_EQ(Focused(), nullptr) << "nothing on the pop-up may take it";
}

TEST_F(FocusNavigationTest, AnItemOutOfTheListsViewIsReachedAndScrolledIntoView) {
    RectTransform* view = Rect("Scroll", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
    view->gameObject()->AddComponent<UIImage>();
    view->gameObject()->AddComponent<Mask>();
    RectTransform* content = Rect("Content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1800});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    std::vector<Button*> items;
    items.reserve(6);
    int clicks = 0;
    for (int i = 0; i < 6; ++i) // 300 apart from the content's top: two and a bit in view
        items.push_back(MakeButton(("Item" + std::to_string(i)).c_str(), content->transform(), {0, 900 - 150 - 300 * i},
                                   {500, 200}, &clicks));
    // Something below the list, outside it: reached after the last item, not before.
    Button* after = MakeButton("After", nullptr, {0, -600}, {400, 150}, nullptr);
    Frames(1);
    Press(Key::Down);
    ASSERT_EQ(Focused(), items[0]->gameObject());
    for (int i = 1; i < 6; ++i) {
        Press(Key::Down);
        ASSERT_EQ(Focused(), items[size_t(i)]->gameObject()) << i;
        // In view: its rectangle inside the viewport's.
        const UIRect v = view->ScreenBounds();
        const UIRect r = items[size_t(i)]->gameObject()->GetComponent<RectTransform>()->ScreenBounds();
        EXPECT_GE(r.min.y, v.min.y - 0.5f) << i;
        EXPECT_LE(r.max.y, v.max.y + 0.5f) << i;
    }
    EXPECT_GT(content->anchoredPosition().y, 800.0f) << "the list scrolled down to its last item";
    Press(Key::Return);
    EXPECT_EQ(clicks, 1);
    Press(Key::Down);
    EXPECT_EQ(Focused(), after->gameObject());
}
