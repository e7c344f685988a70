// The small widgets: gauge easing and labels, the toggle switch, the bouncing scale, coins
// pulled to a counter, the pop-up's title, message and close button, and the grey-out.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIGreyOut.h"
#include "engine/ui/UIParticleSystem.h"
#include "game/ui/Gauge.h"
#include "game/ui/PopUp.h"
#include "game/ui/ToggleButton.h"
#include "game/ui/UIBouncingScale.h"
#include "game/ui/UIParticleTargetFollow.h"

using namespace Engine;

namespace {
class WidgetsTest : public UIFixture {
protected:
    // Builds a 100 by 50 text box centred on its parent. The widget under test gets no pointer to
    // it, so the tests create these children before they add the widget's component.
    Text* Label(const char* name, Transform* parent) {
        return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50})
            ->gameObject()
            ->AddComponent<Text>();
    }
};
} // namespace

// The target is clamped from 1.5 to 1.0 at once, while the shown value lags behind: the first
// frame covers 0.15 of the way, and 120 more bring it to 1.0 within float precision. The image's
// fill follows the eased value, not the target.
TEST_F(WidgetsTest, TheGaugeEasesToItsValueAndWritesTwoDigitLevels) {
    RectTransform* root = Rect("Gauge", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 60});
    Box("frontGauge", root->transform(), {0, 0}, {600, 60});
    UIImage* progress = Box("contentGauge", root->transform(), {0, 0}, {600, 60});
    Text* start = Label("startText", root->transform());
    Text* goal = Label("goalText", root->transform());
    auto* gauge = root->gameObject()->AddComponent<Veko::UI::Gauge>();
    gauge->SetValue(1.5f); // clamped
    EXPECT_FLOAT_EQ(gauge->DestinationValue(), 1.0f);
    Frames(1);
    EXPECT_NEAR(gauge->CurrentValue(), 0.15f, 1e-5f);
    EXPECT_NEAR(progress->fillAmount(), 0.15f, 1e-5f);
    Frames(120);
    EXPECT_FLOAT_EQ(gauge->CurrentValue(), 1.0f);
    // With true as second argument the fill jumps to the value. No frame runs between the call and
    // the check.
    gauge->SetValue(0.25f, true);
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.25f);
    // The start label shows the level and the goal label the next one, padded to two digits: 7
    // gives 07 and 08, and 12 gives 13 as the goal.
    gauge->SetLevel(7);
    EXPECT_EQ(start->text(), "07");
    EXPECT_EQ(goal->text(), "08");
    gauge->SetLevel(12);
    EXPECT_EQ(goal->text(), "13");
    gauge->Reset();
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.0f);
}

TEST_F(WidgetsTest, TheToggleSwitchSlidesOnRealTimeAndNotifies) {
    RectTransform* root = Rect("Toggle", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {250, 120});
    root->gameObject()->AddComponent<UIImage>();
    UIImage* bg = Box("Background", root->transform(), {0, 0}, {250, 120});
    RectTransform* cursor = Rect("Cursor", bg->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                 {110, 110});
    auto* t = root->gameObject()->AddComponent<Veko::UI::ToggleButton>();
    std::vector<bool> seen;
    auto sub = t->OnToggleChanged.Subscribe([&](bool b) { seen.push_back(b); });
    EXPECT_TRUE(t->Selected);
    EXPECT_TRUE(seen.empty()) << "created selected without a notification";
    EXPECT_EQ(bg->color(), t->m_colorEnabled);
    // With scaled time frozen, the slide can end within the 0.2 seconds only if it runs on real
    // time.
    Time::timeScale = 0.0f;
    // Half of the 1125 by 2436 canvas is its centre, where the toggle sits.
    Tap(Px({1125 * 0.5f, 2436 * 0.5f}));
    Seconds(0.2f);
    // The scale is a static shared by the whole process, so it must be put back before later code
    // relies on it.
    Time::timeScale = 1.0f;
    EXPECT_EQ(seen, std::vector<bool>({false}));
    EXPECT_NEAR(cursor->anchoredPosition().x, -122.0f, 0.01f);
    EXPECT_EQ(bg->color(), t->m_colorDisabled);
    // With false as second argument the cursor is back at 0 without a frame and without a
    // notification, so the list still holds just the false from the tap.
    t->SetSelected(true, false);
    EXPECT_EQ(cursor->anchoredPosition(), glm::vec2(0, 0));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WidgetsTest, BouncingSkipsWhileItsButtonIsOff) {
    UIImage* img = Box("Play", nullptr, {0, 0}, {300, 120});
    auto* b = img->gameObject()->AddComponent<Button>();
    // A press scale of 1 keeps the button's own scaling out of the measured peak.
    b->m_pressScale = 1.0f;
    auto* bounce = img->gameObject()->AddComponent<Veko::UI::UIBouncingScale>();
    (void)bounce;
    float peak = 1.0f;
    // The bounce is brief, so the scale is sampled after each frame and the largest value kept.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        peak = std::max(peak, img->transform()->localScale().x);
    }
    EXPECT_NEAR(peak, 1.1f, 0.01f);
    b->SetInteractable(false);
    Seconds(1.0f); // let the running round end
    peak = 1.0f;
    // 90 frames are more than the 60 that were enough to see a bounce above, so a flat 1.0 means
    // that no new round began.
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        peak = std::max(peak, img->transform()->localScale().x);
    }
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

TEST_F(WidgetsTest, CoinsArePulledToTheCounterAndEndPastIt) {
    RectTransform* fx = Rect("Coins", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    auto* ps = fx->gameObject()->AddComponent<UIParticleSystem>();
    ps->m_burst = 30;
    ps->m_gravity = {0, 0};
    // The lifetime is fixed at 5 seconds but the test runs for about 4.5, so a particle missing at
    // the end was ended early and did not die of age.
    ps->m_lifetime = {5, 5};
    ps->m_speed = {100, 100};
    RectTransform* counter = Rect("Counter", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 800}, {100, 100});
    auto* follow = fx->gameObject()->AddComponent<Veko::UI::UIParticleTargetFollow>();
    follow->SetGoal(counter);
    // The pull starts at birth. With gravity at zero and the counter 800 units straight above, an
    // upward velocity after 1.5 seconds comes from the pull.
    follow->m_startLifeRatio = 0.0f;
    follow->m_magnetMultiplier = 60.0f;
    ps->Play();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 30u);
    Seconds(1.5f);
    std::vector<UIParticle> buf(30);
    // The buffer has room for all 30, but just the first n entries are filled in, as some coins
    // may already have ended.
    size_t n = ps->GetParticles(buf);
    for (size_t i = 0; i < n; ++i) EXPECT_GT(buf[i].velocity.y, 0.0f) << "heading up to the counter";
    Seconds(3.0f);
    EXPECT_LT(ps->particleCount(), 30u) << "the ones that passed the goal ended early";
}

TEST_F(WidgetsTest, APopUpSetsItsTextsAnimatesAndClosesFromItsButton) {
    RectTransform* root = Rect("PopUp", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 600});
    Text* title = Label("Title", root->transform());
    Text* body = Label("Text", root->transform());
    UIImage* close = Box("Close", root->transform(), {350, 250}, {100, 100});
    close->gameObject()->AddComponent<Button>();
    auto* pop = root->gameObject()->AddComponent<Veko::UI::PopUp>();
    int opened = 0, closed = 0;
    auto s1 = pop->OnOpenComplete.Subscribe([&] { ++opened; });
    auto s2 = pop->OnCloseComplete.Subscribe([&] { ++closed; });
    pop->SetTitle("Settings");
    // The colour tag is markup: the plain text leaves it out and reads Sound ON.
    pop->SetMessage("Sound <color=#4cd964>ON</color>");
    EXPECT_EQ(title->text(), "Settings");
    EXPECT_EQ(body->plainText(), "Sound ON");
    pop->Open();
    EXPECT_EQ(opened, 1) << "raised at once";
    EXPECT_EQ(pop->LastAnimation(), "appearPopUp");
    Seconds(0.5f);
    EXPECT_NEAR(root->transform()->localScale().x, 1.0f, 1e-4f);
    // The close button sits 350 right of and 250 above the pop-up's centre, so the same offset is
    // added to the canvas centre.
    Tap(Px({1125 * 0.5f + 350, 2436 * 0.5f + 250}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pop->LastAnimation(), "disappearPopUp");
}

TEST_F(WidgetsTest, GreyOutReachesEveryGraphicBelowAndComesBack) {
    RectTransform* card = Rect("Card", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300});
    UIImage* bg = card->gameObject()->AddComponent<UIImage>();
    Text* t = Label("Name", card->transform());
    auto* grey = card->gameObject()->AddComponent<UIGreyOut>();
    Frames(1);
    EXPECT_TRUE(bg->greyscale());
    EXPECT_TRUE(t->greyscale());
    // This label joins after the grey-out has already run, so the component has to look at its
    // children again on a later frame. Switching grey off needs no frame.
    Text* late = Label("Late", card->transform()); // added afterwards
    Frames(1);
    EXPECT_TRUE(late->greyscale());
    grey->SetGrey(false);
    EXPECT_FALSE(bg->greyscale());
    EXPECT_FALSE(late->greyscale());
}
