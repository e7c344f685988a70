/*
 * Checks that clips move transforms and fire events, that Animator transitions choose the state,
 * and that a camera intro carries its target along a path. The tests write their objects as JSON,
 * turn them into live GameObjects through Build, and read results from transforms, state names and
 * callbacks. Clip and state tests call Advance themselves, which keeps the arithmetic exact enough
 * to predict; the intro test lets world time pass with Seconds.
 */
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/camera/CameraIntro.h"

using namespace Engine;

namespace {
class AnimationTest : public TestSupport::WorldFixture {
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A ContentError
    // passes through to the caller, which the test of bad clips relies on.
    GameObject* Build(const std::string& text) {
        Json j;
        EXPECT_TRUE(Json::Parse(text, j)) << text;
        return Templates::Instantiate(j, "test", nullptr);
    }
};
// In each key the first number is the time and the rest is the value. An empty path means the
// object itself, "Arm" its child. No length is given: 2 s follows from the last key.
const char* c_Clip = R"({"name": "move", "curves": [
    {"path": "", "property": "position", "keys": [[0, 0,0,0], [2, 10,0,0]]},
    {"path": "Arm", "property": "rotation", "keys": [[0, 0,0,0], [2, 0,90,0]]}],
    "events": [{"time": 0, "name": "Start"}, {"time": 1.0, "name": "Half"}, {"time": 2.0, "name": "End"}]})";
} // namespace

TEST_F(AnimationTest, ClipMovesCurvesAndFiresEachEventOnceAtItsTime) {
    GameObject* o = Build(std::string(R"({"name": "A", "components": [{"type": "Animation", "clips": [)") + c_Clip +
                          R"(]}], "children": [{"name": "Arm"}]})");
    auto* a = o->GetComponent<Animation>();
    std::vector<std::pair<std::string, float>> fired;
    auto sub = a->OnEvent.Subscribe([&](const std::string& e) { fired.push_back({e, a->time()}); });
    int finished = 0;
    auto sub2 = a->OnFinished.Subscribe([&](const std::string&) { ++finished; });
    ASSERT_TRUE(a->Play("move"));
    EXPECT_FLOAT_EQ(a->CurrentClip()->length, 2.0f);
    // Ten steps make 2.5 s, past the 2 s end, so End, the finish callback and the final pose are
    // covered. 0.25 is exact in binary, so the fourth step lands right on Half at 1.0.
    for (int i = 0; i < 10; ++i) a->Advance(0.25f);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, "Start");
    EXPECT_EQ(fired[1].first, "Half");
    EXPECT_NEAR(fired[1].second, 1.0f, 1e-5f);
    EXPECT_EQ(fired[2].first, "End");
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(o->transform()->localPosition().x, 10.0f, 1e-5f);
    EXPECT_NEAR(o->transform()->Find("Arm")->localEulerAngles().y, 90.0f, 1e-3f);
    a->Play("move");
    // Play starts again from zero: 0.5 s of 2 s is a quarter of the way to 10, so x is 2.5.
    a->Advance(0.5f);
    EXPECT_NEAR(o->transform()->localPosition().x, 2.5f, 1e-5f);
    EXPECT_FALSE(a->Play("nothing"));
}

TEST_F(AnimationTest, LoopingClipFiresItsEventsEveryLap) {
    GameObject* o = Build(R"({"name": "L", "components": [{"type": "Animation", "clips": [
        {"name": "spin", "loop": true, "length": 1, "events": [{"time": 0.5, "name": "Tick"}]}]}]})");
    auto* a = o->GetComponent<Animation>();
    int ticks = 0;
    auto sub = a->OnEvent.Subscribe([&](const std::string&) { ++ticks; });
    a->Play();
    // Ticks fall due at 0.5, 1.5, 2.5 and 3.5 s, the last on the final step, hence four.
    for (int i = 0; i < 35; ++i) a->Advance(0.1f); // 3.5 s
    EXPECT_EQ(ticks, 4);
    // Runs from 3.5 to 6.0 s and passes 4.5 and 5.5, so two more ticks.
    a->Advance(2.5f); // one long frame still fires each lap's event
    EXPECT_EQ(ticks, 6);
}

TEST_F(AnimationTest, BadClipsAreContentErrorsWithTheirPlace) {
    struct Case {
        const char* json;
        const char* place;
    };
    // In order: key times running backwards, an unknown property, a scale key with one number
    // instead of three, and an event without a name. place is the word the message must contain.
    const Case cases[] = {
        {R"({"name": "x", "curves": [{"property": "position", "keys": [[1, 0,0,0], [0, 0,0,0]]}]})", "keys"},
        {R"({"name": "x", "curves": [{"property": "colour", "keys": [[0, 0,0,0]]}]})", "property"},
        {R"({"name": "x", "curves": [{"property": "scale", "keys": [[0, 1]]}]})", "keys"},
        {R"({"name": "x", "events": [{"time": 1}]})", "name"},
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({"name": "B", "components": [{"type": "Animation", "clips": [)") + c.json +
                           "]}]}";
        try {
            Build(text);
            // Reached only when Build accepted the bad clip.
            ADD_FAILURE() << c.json;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << e.what();
        }
    }
}

TEST_F(AnimationTest, AnimatorTriggersMoveStatesWithHooksSpeedAndClipEvents) {
    GameObject* o = Build(std::string(R"({"name": "Boss", "components": [{"type": "Animator", "floats": {"Speed": 1},
        "clips": [{"name": "idle", "loop": true, "length": 1},
                  {"name": "punch", "length": 1, "events": [{"time": 0.5, "name": "Hit"}]}],
        "states": [{"name": "Idle", "clip": "idle"}, {"name": "Punch", "clip": "punch", "speedParameter": "Speed"},
                   {"name": "Die"}],
        "transitions": [{"from": "Idle", "to": "Punch", "trigger": "Punch"},
                        {"from": "Punch", "to": "Idle", "onEnd": true},
                        {"from": "*", "to": "Die", "trigger": "Die"}]}]})"));
    auto* an = o->GetComponent<Animator>();
    // The JSON names no start state; after one frame the animator stands in Idle, the first one
    // listed.
    Frames(1);
    EXPECT_EQ(an->CurrentState(), "Idle");
    std::vector<std::string> log;
    an->SetStateHooks("Punch", {[&] { log.push_back("enter"); }, [&](float) {}, [&] { log.push_back("exit"); }});
    int hits = 0;
    auto sub = an->OnEvent.Subscribe([&](const std::string& e) { hits += e == "Hit"; });
    an->SetFloat("Speed", 2.0f); // the punch plays twice as fast
    an->SetTrigger("Punch");
    an->Advance(0.1f);
    EXPECT_EQ(an->CurrentState(), "Punch");
    EXPECT_FALSE(an->IsTriggerSet("Punch"));
    // The step that made the transition adds nothing to the punch: 0.2 s at double speed is 0.4 s
    // of clip, still before the Hit at 0.5 s.
    an->Advance(0.2f);
    EXPECT_EQ(hits, 0);
    an->Advance(0.06f); // 0.72 s of clip
    EXPECT_EQ(hits, 1);
    an->Advance(0.3f); // clip ends at 1 s of clip time: back to idle
    EXPECT_EQ(an->CurrentState(), "Idle");
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(hits, 1);
    an->SetTrigger("Die");
    an->Advance(0.01f);
    EXPECT_EQ(an->CurrentState(), "Die");
    an->SetTrigger("Die"); // any-state does not re-enter the state it leads to
    an->Advance(0.01f);
    // With no transition taken, nothing uses the trigger up, so it stays set.
    EXPECT_TRUE(an->IsTriggerSet("Die"));
}

TEST_F(AnimationTest, CameraIntroDrivesItsTargetAlongThePath) {
    GameObject* path = Build(
        R"({"name": "IntroPath", "components": [{"type": "Camera"}, {"type": "Animation", "clips": [
        {"name": "fly", "curves": [{"property": "position", "keys": [[0, 0,20,-30], [3, 0,8,-12]]}]}]},
        {"type": "CameraIntro"}]})");
    GameObject* vcam = m_world->CreateObject("IntroCamera");
    Frames(1);
    // CameraIntro switches off the Camera on its own object; the path only supplies a pose for the
    // target.
    EXPECT_FALSE(path->GetComponent<Camera>()->enabled());
    auto* intro = path->GetComponent<CameraIntro>();
    // Play returns the clip length and places the target at the first key at once, so y is 20
    // before a frame has run.
    EXPECT_FLOAT_EQ(intro->Play(vcam->transform()), 3.0f);
    EXPECT_NEAR(vcam->transform()->position().y, 20.0f, 1e-4f);
    Seconds(1.5f);
    // Half of 3 s puts y midway between 20 and 8. It falls 4 units a second, so 0.25 allows about
    // 0.06 s of frame timing.
    EXPECT_NEAR(vcam->transform()->position().y, 14.0f, 0.25f);
    Seconds(2.0f);
    EXPECT_FALSE(intro->IsPlaying());
    EXPECT_NEAR(vcam->transform()->position().z, -12.0f, 1e-3f);
}
