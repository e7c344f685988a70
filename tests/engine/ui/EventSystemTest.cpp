// Pointer routing: the topmost element takes the click, groups that do not block let it
// through, a faded-out view cannot be clicked, a drag is not a click, and over-UI answers.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/core/Json.h"
#include "engine/core/Template.h"

using namespace Engine;

namespace {
// Boxes given the same position overlap on purpose, and a later sibling lies over an earlier one,
// so the order in which a test makes its elements decides which one a pointer meets first.
class EventSystemTest : public UIFixture {
protected:
    // The click handler keeps the raw pointer to the counter, so the caller's int must outlive
    // every tap on the button. The subscription goes into m_subs, which lives as long as the
    // fixture.
    Button* MakeButton(const char* name, Transform* parent, glm::vec2 pos, glm::vec2 size, int* clicks) {
        UIImage* img = Box(name, parent, pos, size);
        auto* b = img->gameObject()->AddComponent<Button>();
        m_subs.Add(b->onClick.Subscribe([clicks] { ++*clicks; }));
        return b;
    }
    // Tests add Px offsets to this point to aim at a box, using the same numbers as the box's own
    // position: Centre() + Px({0, 500}) is the middle of a box placed at {0, 500}.
    glm::vec2 Centre() const { return Px({1125 * 0.5f, 2436 * 0.5f}); }
    SubscriptionSet m_subs;
};
} // namespace

TEST_F(EventSystemTest, TheTopmostElementTakesTheClick) {
    int below = 0, above = 0;
    MakeButton("Below", nullptr, {0, 0}, {400, 400}, &below);
    Button* top = MakeButton("Above", nullptr, {0, 0}, {200, 200}, &above);
    Tap(Centre());
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // The half-widths are 100 and 200, so 150 to the side is past the upper button and still on
    // the lower one.
    Tap(Centre() + glm::vec2(150, 0)); // only the lower one is there
    EXPECT_EQ(below, 1);
    // A label on top that is not a raycast target does not steal it.
    UIImage* label = Box("Label", top->transform(), {0, 0}, {100, 100});
    label->SetRaycastTarget(false);
    Tap(Centre());
    EXPECT_EQ(above, 2);
    // With no touch, the mouse's last position counts (it hovers over the button).
    EXPECT_TRUE(m_events->IsPointerOverGameObject());
    // Pointer input is acted on when a frame runs, so each change is followed by Frames(1) before
    // the answer is read.
    Input::PointerDown(0, Centre());
    Frames(1);
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    Input::PointerUp(0, Centre());
    Frames(1);
    // The 400-wide button spans about 362 to 762 across and 1018 to 1418 along the canvas, so a
    // press at 10, 10 meets no element.
    Input::PointerDown(0, Px({10, 10}));
    Frames(1);
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    Input::PointerUp(0, Px({10, 10}));
    Frames(1);
}

TEST_F(EventSystemTest, GroupsMasksAndInteractabilityDecideWhoGetsThePress) {
    int below = 0, above = 0;
    MakeButton("Below", nullptr, {0, 0}, {400, 400}, &below);
    // The panel is stretched over the whole canvas but has no image of its own, so only the button
    // inside it can be hit. It is made after Below and therefore lies over it.
    RectTransform* panel = Rect("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    Button* b = MakeButton("Above", panel->transform(), {0, 0}, {200, 200}, &above);
    group->blocksRaycasts = false; // the panel lets pointers through to what is below
    Tap(Centre());
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 0);
    group->blocksRaycasts = true;
    // Unlike blocksRaycasts, this leaves the button in the way: it swallows the press, which is
    // why the lower button's count also stays at 1.
    group->interactable = false; // hit, but not interactable: nothing clicks
    Tap(Centre());
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 1);
    EXPECT_FALSE(b->IsInteractable());
    group->interactable = true;
    // Clipped by a mask: outside the mask's rectangle the child cannot be hit.
    UIImage* maskImg = Box("Mask", nullptr, {0, 500}, {100, 100});
    maskImg->gameObject()->AddComponent<Mask>();
    int clipped = 0;
    // The child reaches 300 to each side but the mask only 50. The tap at 250 is inside the child
    // and outside the mask; the tap at 0 is inside both.
    MakeButton("Clipped", maskImg->transform(), {0, 0}, {600, 100}, &clipped);
    Tap(Centre() + Px({250, 500}));
    EXPECT_EQ(clipped, 0);
    Tap(Centre() + Px({0, 500}));
    EXPECT_EQ(clipped, 1);
}

TEST_F(EventSystemTest, ADragIsNotAClickAndAScrollListTakesIt) {
    RectTransform* view = Rect("Scroll", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
    view->gameObject()->AddComponent<UIImage>();
    view->gameObject()->AddComponent<Mask>();
    RectTransform* content = Rect("Content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1800});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    int clicks = 0;
    // The content hangs from the view's top edge and is 1800 tall, so its centre is 900 below that
    // edge. Moving the item up by 600 puts it 300 below, the middle of the 600-tall view.
    Button* item = MakeButton("Item", content->transform(), {0, 600}, {500, 200}, &clicks); // in the view's middle
    (void)item;
    Frames(1);
    glm::vec2 itemPos = Centre() + Px({0, 0});
    // This tap proves that the item is clickable at the spot where the drag will start; otherwise
    // an unchanged count after the drag would show nothing.
    Tap(itemPos);
    EXPECT_EQ(clicks, 1);
    float before = content->anchoredPosition().y;
    Drag(itemPos, itemPos + glm::vec2(0, 200), 10);
    EXPECT_EQ(clicks, 1) << "the drag took the press away";
    EXPECT_GT(content->anchoredPosition().y, before + 150);
}

TEST_F(EventSystemTest, TogglesFlipAndTheTextFieldTakesTypedTextUpToItsLimit) {
    UIImage* tImg = Box("Toggle", nullptr, {-300, 0}, {100, 100});
    auto* toggle = tImg->gameObject()->AddComponent<Toggle>();
    std::vector<bool> seen;
    m_subs.Add(toggle->onValueChanged.Subscribe([&](bool on) { seen.push_back(on); }));
    Tap(Centre() + Px({-300, 0}));
    Tap(Centre() + Px({-300, 0}));
    // The first tap reports false because a new toggle starts switched on.
    EXPECT_EQ(seen, std::vector<bool>({false, true}));

    UIImage* fieldImg = Box("Field", nullptr, {200, 0}, {400, 100});
    auto* fieldText = Rect("Text", fieldImg->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                          ->gameObject()
                          ->AddComponent<Text>();
    (void)fieldText;
    auto* field = fieldImg->gameObject()->AddComponent<InputField>();
    field->m_characterLimit = 5;
    field->m_contentType = InputField::ContentType::Name;
    std::string ended;
    m_subs.Add(field->onEndEdit.Subscribe([&](const std::string& s) { ended = s; }));
    Tap(Centre() + Px({200, 0}));
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(Input::IsTextInputActive());
    // Characters are filtered before they are counted: A, c, e, b and D fill the five places and
    // "rift" is cut. Counting the raw input instead would stop at "Ace<b" and leave only "Aceb".
    Input::TypeText("Ace<b>!Drift");
    Frames(1);
    EXPECT_EQ(field->text(), "AcebD") << "tag marks and symbols dropped, cut at five";
    Input::TapKey(Key::Backspace);
    Frames(1);
    EXPECT_EQ(field->text(), "Aceb");
    Tap(Px({50, 50})); // a press elsewhere ends the edit
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, "Aceb");
    EXPECT_FALSE(Input::IsTextInputActive());
}

TEST_F(EventSystemTest, AHoveringMouseHighlightsTheButtonUnderIt) {
    int clicks = 0;
    Button* b = MakeButton("Play", nullptr, {0, 0}, {300, 120}, &clicks);
    // The highlight is worked out from this colour: 0.5 * 1.08 = 0.54 in red while hovered, and
    // exactly 0.5 again once the pointer has left.
    b->targetGraphic()->SetColor({0.5f, 0.25f, 0.5f, 1});
    Input::PointerMove(0, Centre()); // no button held
    Frames(2);
    EXPECT_TRUE(b->IsHovered());
    EXPECT_NEAR(b->targetGraphic()->color().r, 0.54f, 1e-3f) << "a little brighter";
    Input::PointerMove(0, Px({20, 20}));
    Frames(2);
    EXPECT_FALSE(b->IsHovered());
    EXPECT_NEAR(b->targetGraphic()->color().r, 0.5f, 1e-3f);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, ATintedButtonKeepsItsColourUnderTheMouseAndWhenPressed) {
    // A white face tinted green by the button: hovered it is a lighter green and pressed a
    // darker one, never white (its white label would vanish); given colours are kept.
    struct Case {
        const char* json;
        glm::vec3 hovered, pressed;
    };
    const glm::vec3 green(0x2f / 255.0f, 0xc2 / 255.0f, 0x6b / 255.0f);
    // A tint is multiplied by 1.12 when hovered and 0.82 when pressed, so green's 0.761 becomes
    // 0.852 and 0.624. An explicit pressedColor is used unscaled. Without a tint the white face
    // goes to 1.08, above 1, so the result must not be clamped there.
    const Case cases[] = {
        {R"({"type":"Button","normalColor":"#2fc26b"})", glm::min(green * 1.12f, glm::vec3(1.0f)), green * 0.82f},
        {R"({"type":"Button","normalColor":"#2fc26b","pressedColor":"#2fc26b"})",
         glm::min(green * 1.12f, glm::vec3(1.0f)), green},
        {R"({"type":"Button"})", glm::vec3(1.08f), glm::vec3(0.82f)},
    };
    int n = 0;
    for (const Case& c : cases) {
        Json node;
        // The case's Button node is spliced in as the last component, after the white Image that
        // it tints.
        ASSERT_TRUE(Json::Parse(std::string(R"({"name":"B","components":[{"type":"RectTransform","preset":"center",)") +
                                    R"("size":[300,300]},{"type":"Image","color":"#ffffff"},)" + c.json + "]}",
                                node));
        GameObject* go = Templates::Instantiate(node, "templates/ui/test.json", m_canvas->transform());
        auto* img = go->GetComponent<UIImage>();
        Input::PointerMove(0, Centre());
        Frames(2);
        // The tolerance of 0.02 is tight enough to tell the two hover factors apart: for this
        // green, 1.12 and 1.08 lie about 0.036 from each other.
        EXPECT_NEAR(glm::distance(glm::vec3(img->color()), c.hovered), 0.0f, 0.02f) << "hovered, case " << n;
        Input::PointerDown(0, Centre());
        Frames(30);
        EXPECT_NEAR(glm::distance(glm::vec3(img->color()), c.pressed), 0.0f, 0.02f) << "pressed, case " << n;
        Input::PointerUp(0, Centre());
        Frames(2);
        // Every case puts its button in the same place, so the old one is destroyed and a frame
        // run before the next is built; otherwise two buttons would share the pointer's position.
        Component::Destroy(go);
        Frames(1);
        ++n;
    }
}
