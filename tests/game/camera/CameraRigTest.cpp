// Camera rig: priorities, state links, shakes, cut timings, the photo booth.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestUtil.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/core/StateManager.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraIntro.h"
#include "engine/camera/CutCamera.h"
#include "game/camera/PhotoBooth.h"
#include "engine/input/Input.h"
#include "game/camera/Rotationator.h"
#include "game/camera/Skybox.h"

using namespace Engine;

namespace {
// Each test builds the objects it needs from JSON or by hand in m_world, then steps the world with
// Frames and Seconds. A frame is 1/60 s, so expected values can be worked out from frame counts.
class CameraRigTest : public TestSupport::WorldFixture {
protected:
    // A rig like the game's: main camera with a brain, three virtual cameras, a manager with
    // links (two for "menu", the second wins).
    CameraManager* BuildRig(bool withBrain = true) {
        // The fragment starts with a comma because it is appended after the Camera entry in the
        // same component array. Left empty, the manager has no brain, which is the case the
        // position shake test needs.
        std::string brain = withBrain ? R"(, {"type": "CameraBrain", "defaultBlend": 0.5})" : "";
        // The three cameras differ on purpose: MenuCamera has noise with its own amplitude,
        // GameCamera has noise with default values, and RaceCamera has no noise and starts
        // inactive. The manager finds its targets by path from the root, so renaming "CameraRig"
        // means changing both paths too.
        std::string text = R"({"name": "CameraRig", "children": [
            {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "Camera"})" +
                           brain + R"(]},
            {"name": "VirtualCameras", "children": [
                {"name": "MenuCamera", "components": [{"type": "VirtualCamera", "noise": {"amplitude": 0.5}}]},
                {"name": "GameCamera", "position": [0, 10, -10], "components": [{"type": "VirtualCamera", "noise": {}}]},
                {"name": "RaceCamera", "active": false, "components": [{"type": "VirtualCamera"}]}]},
            {"name": "Manager", "components": [{"type": "CameraManager",
                "targetCamera": "CameraRig/MainCamera", "virtualCameras": "CameraRig/VirtualCameras",
                "autolinkedCameras": [{"StateId": "menu", "VirtualCamera": "GameCamera"},
                                        {"StateId": "menu", "VirtualCamera": "MenuCamera"},
                                        {"StateId": "game", "VirtualCamera": "GameCamera"}]}]}]})";
        Json j;
        EXPECT_TRUE(Json::Parse(text, j));
        Templates::Instantiate(j, "test rig", nullptr);
        // One frame lets the new components start before a test uses the manager.
        Frames(1);
        return CameraManager::Instance();
    }
    // The name must be one of the rig's cameras: the lookup gives null for an unknown one, and the
    // result is dereferenced here.
    int Priority(CameraManager* cm, const char* name) { return cm->GetVirtualCamera(name)->priority; }
};
} // namespace

// Switching works through priorities: the chosen camera gets 10 and the others 0, and the brain
// picks up the change on its next frame.
TEST_F(CameraRigTest, SwitchingRaisesOneCameraAndTheBrainFollows) {
    CameraManager* cm = BuildRig();
    ASSERT_TRUE(cm);
    EXPECT_EQ(cm->VirtualCameras().size(), 3u); // the inactive race camera too
    EXPECT_TRUE(cm->UsesCameraBrain());
    cm->SwitchToVirtualCamera("RaceCamera");
    EXPECT_EQ(Priority(cm, "RaceCamera"), 10);
    EXPECT_EQ(Priority(cm, "MenuCamera"), 0);
    // RaceCamera was built inactive, so the switch has to activate the object as well as raise its
    // priority.
    EXPECT_TRUE(cm->GetVirtualCamera("RaceCamera")->gameObject()->activeSelf());
    EXPECT_EQ(cm->GetCurrentCamera(), cm->GetVirtualCamera("RaceCamera"));
    cm->SwitchToVirtualCamera("RaceCamera"); // twice: nothing else changes
    EXPECT_EQ(Priority(cm, "RaceCamera"), 10);
    EXPECT_EQ(Priority(cm, "GameCamera"), 0);
    // The manager's own answer changes at once, but the brain needs a frame before it reports the
    // new camera.
    Frames(1);
    EXPECT_EQ(cm->GetBrain()->ActiveVirtualCamera(), cm->GetVirtualCamera("RaceCamera"));

    cm->SwitchToVirtualCamera("GameCamera");
    Frames(1);
    EXPECT_EQ(cm->GetBrain()->ActiveVirtualCamera(), cm->GetVirtualCamera("GameCamera"));
    EXPECT_TRUE(cm->GetBrain()->IsBlending());
    // The rig's blend lasts 0.5 s, so 0.6 s ends it with a little to spare. The main camera must
    // then stand exactly at GameCamera's authored position.
    Seconds(0.6f);
    EXPECT_FALSE(cm->GetBrain()->IsBlending());
    EXPECT_NEAR(glm::distance(cm->GetTargetCamera()->transform()->position(), glm::vec3(0, 10, -10)), 0.0f, 1e-3f);

    // An unknown name still lowers every camera, so after this call none of the three is at 10.
    cm->SwitchToVirtualCamera("NoSuchCamera");
    for (const char* n : {"MenuCamera", "GameCamera", "RaceCamera"}) EXPECT_EQ(Priority(cm, n), 0) << n;
    EXPECT_EQ(cm->GetVirtualCamera("NoSuchCamera"), nullptr);
}

// Links are applied in list order. For "menu", GameCamera is raised first, then the switch to
// MenuCamera puts it back to 0; swapping the two links in the rig would swap the winner.
TEST_F(CameraRigTest, AStateWithTwoLinksSwitchesToBothAndTheSecondWins) {
    CameraManager* cm = BuildRig();
    cm->ShowState(GameState::Menu);
    EXPECT_EQ(cm->GetCurrentCamera(), cm->GetVirtualCamera("MenuCamera"));
    EXPECT_EQ(Priority(cm, "MenuCamera"), 10);
    EXPECT_EQ(Priority(cm, "GameCamera"), 0);
    cm->ShowState(GameState::Game);
    EXPECT_EQ(cm->GetCurrentCamera(), cm->GetVirtualCamera("GameCamera"));
    cm->ShowState(GameState::Shop); // no link: nothing moves
    EXPECT_EQ(cm->GetCurrentCamera(), cm->GetVirtualCamera("GameCamera"));
}

TEST_F(CameraRigTest, WithoutARootEverySwitchWarns) {
    m_world->CreateObject("M")->AddComponent<CameraManager>();
    Frames(1);
    // The capture starts after the manager's first frame, so the count covers the two switches
    // alone. Two matches show that the warning is repeated for each call and not limited to the
    // first.
    LogCapture log;
    CameraManager::Instance()->SwitchToVirtualCamera("MenuCamera");
    CameraManager::Instance()->SwitchToVirtualCamera("GameCamera");
    EXPECT_EQ(log.Count("No Virtual Cameras root defined"), 2u);
}

TEST_F(CameraRigTest, VirtualShakeSetsNoiseAndWaitsInGameTime) {
    CameraManager* cm = BuildRig();
    VirtualCamera* menu = cm->GetVirtualCamera("MenuCamera");
    // The first argument is the duration in seconds and the second the strength. With a brain, the
    // strength goes to the frequency gain (0.3) while the amplitude gain is set to 1.
    cm->Shake(0.5f, 0.3f);
    EXPECT_FLOAT_EQ(menu->noise.amplitudeGain, 1.0f);
    EXPECT_FLOAT_EQ(menu->noise.frequencyGain, 0.3f);
    // A camera authored without noise is not given any by a shake.
    EXPECT_FALSE(cm->GetVirtualCamera("RaceCamera")->HasNoise());
    Time::timeScale = 0.0f; // paused: the shake lasts until the game resumes
    Seconds(2.0f);
    EXPECT_FLOAT_EQ(menu->noise.amplitudeGain, 1.0f);
    Time::timeScale = 1.0f;
    // None of the 0.5 s was used up during the pause, so the whole duration still has to pass; 0.6
    // s covers it and both gains return to 0.
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(menu->noise.amplitudeGain, 0.0f);
    EXPECT_FLOAT_EQ(menu->noise.frequencyGain, 0.0f);
}

TEST_F(CameraRigTest, PositionShakeMovesTheCameraAndPutsItBack) {
    // With no brain to apply noise, the shake offsets the target camera's own transform.
    CameraManager* cm = BuildRig(false);
    ASSERT_FALSE(cm->UsesCameraBrain());
    Transform* cam = cm->GetTargetCamera()->transform();
    cam->SetLocalPosition({1, 2, 3});
    cm->Shake(0.25f, 0.5f);
    // Two frames are about 0.03 s, well inside the 0.25 s shake.
    Frames(2);
    // The offset may point anywhere, so its length is checked: it equals the strength, 0.5.
    EXPECT_NEAR(glm::distance(cam->localPosition(), glm::vec3(1, 2, 3)), 0.5f, 1e-4f);
    Seconds(0.5f);
    // The tight tolerance asks for the starting position itself to be restored, not a place near
    // it.
    EXPECT_NEAR(glm::distance(cam->localPosition(), glm::vec3(1, 2, 3)), 0.0f, 1e-6f);
}

TEST_F(CameraRigTest, CutRunsOnRealTimeUnderSlowMotion) {
    GameObject* o = m_world->CreateObject("Cut");
    o->transform()->SetPosition({0, 1, 0});
    auto* cut = o->AddComponent<CutCamera>();
    cut->m_positions = {{10, 0, 0}, {20, 0, 0}};
    cut->m_rotations = {{0, 90, 0}};
    // With no drift, each shot holds its exact position and x alone tells which shot is showing.
    cut->m_travelingSpeed = 0.0f;
    Frames(1);
    Time::timeScale = 0.1f;
    cut->StartCut(3.0f); // 2 shots: 1 s each, then 1 s back home
    // The first shot is in place as soon as StartCut returns, before any frame has run.
    EXPECT_NEAR(o->transform()->position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(o->transform()->eulerAngles().y, 90.0f, 1e-3f);
    // The checks at 0.95 s and 1.05 s straddle the change of shot at 1 s. On scaled time, 1.05 s
    // would count as 0.105 s and the first shot would still be showing.
    Seconds(0.95f);
    EXPECT_NEAR(o->transform()->position().x, 10.0f, 1e-4f);
    Seconds(0.1f);
    EXPECT_NEAR(o->transform()->position().x, 20.0f, 1e-4f);
    Seconds(1.0f);
    EXPECT_NEAR(o->transform()->position().x, 0.0f, 1e-4f);
    // At 2.05 s the object is home, but the cut counts as traveling until the full 3 s have
    // passed, which the check at 3.05 s confirms.
    EXPECT_TRUE(cut->IsTraveling());
    Seconds(1.0f);
    EXPECT_FALSE(cut->IsTraveling());

    // While traveling it drifts left by the speed in real seconds.
    cut->m_travelingSpeed = -0.5f;
    // One shot plus the return home share the 4 s, 2 s each, so after 1 s the shot is still
    // running and has drifted -0.5 * 1 = -0.5.
    cut->m_positions = {{0, 0, 0}};
    cut->m_rotations.clear();
    // The drift follows the object's own sideways axis; with no rotations listed, the identity
    // makes that axis world x.
    o->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    cut->StartCut(4.0f);
    Seconds(1.0f);
    EXPECT_NEAR(o->transform()->position().x, -0.5f, 0.02f);
    // The time scale is static and outlives this test's objects, so it is put back to normal.
    Time::timeScale = 1.0f;
}

TEST_F(CameraRigTest, BoothDragTurnsByTheScreenScaledValueAndSwingsWhenIdle) {
    // The booth works on the manager's MenuCamera, so the rig has to exist before Setup.
    CameraManager* cm = BuildRig();
    (void)cm;
    Json j;
    ASSERT_TRUE(
        Json::Parse(R"({"name": "Booth", "components": [{"type": "PhotoBooth", "carTemplate": "cars/car_rally"}],
        "children": [{"name": "CameraPivot", "children": [{"name": "CameraDummy", "position": [0, 3, -8],
                       "components": [{"type": "Camera"}]}]},
                     {"name": "CarDummy"}, {"name": "Crowd"}]})",
                    j));
    Templates::Instantiate(j, "test booth", nullptr);
    PhotoBooth* booth = m_world->FindObjectOfType<PhotoBooth>();
    ASSERT_TRUE(booth);
    booth->m_disabledContent = {"Crowd"};
    booth->Setup();
    EXPECT_TRUE(booth->Car());
    EXPECT_FALSE(m_world->Find("Booth/Crowd")->activeSelf());
    // Setup hands the view to the rig: MenuCamera gets the booth's field of view, and the dummy's
    // own Camera is switched off, leaving the dummy as a mount point.
    EXPECT_FLOAT_EQ(CameraManager::Instance()->GetVirtualCamera("MenuCamera")->fieldOfView, 70.0f);
    EXPECT_FALSE(booth->CameraDummy()->gameObject()->GetComponent<Camera>()->enabled());

    booth->OnHoldStart();
    ASSERT_TRUE(booth->IsRotating());
    float before = booth->PivotAngle();
    booth->OnHoldMove({1125.0f, 0.0f}); // no window: the canvas is 1125 pixels wide
    float turned = booth->PivotAngle() - before;
    // A drag turns the booth 0.1 degree for each canvas pixel: 1125 * 0.1 = 112.5.
    EXPECT_NEAR(turned, 112.5f, 1e-3f);
    booth->OnHoldStop();
    float released = booth->PivotAngle();
    // Idle: start + 2A sin(t s) - A, a slow swing that starts where the player let go and
    // spans 4A (20 degrees for the default 5).
    Frames(1);
    EXPECT_NEAR(booth->PivotAngle(), released, 0.05f);
    float lo = 1e9f, hi = -1e9f;
    // The 45 s must contain both ends of the swing for the low and high marks to be true extremes;
    // a slower swing would need a longer loop.
    for (int i = 0; i < 60 * 45; ++i) {
        Frames(1);
        lo = std::min(lo, booth->PivotAngle());
        hi = std::max(hi, booth->PivotAngle());
    }
    EXPECT_NEAR(hi - lo, 20.0f, 0.2f);
    // With A = 5 the swing is centred on the release angle and reaches 2A = 10 degrees to each
    // side.
    EXPECT_NEAR(hi, released + 10.0f, 0.2f);
    // The menu camera sits on the dummy and looks at the car plus the offset.
    VirtualCamera* menu = CameraManager::Instance()->GetVirtualCamera("MenuCamera");
    // The car stands at the origin and the look offset is 4 up. A dot product above 0.999 allows
    // about 2.5 degrees of error.
    glm::vec3 toTarget = glm::normalize(glm::vec3(0, 4, 0) - menu->transform()->position());
    EXPECT_GT(glm::dot(menu->transform()->forward(), toTarget), 0.999f);
}

TEST_F(CameraRigTest, SkyTurnsPerSecondAndDecorationsPerFrame) {
    GameObject* sky = m_world->CreateObject("Sky");
    auto* s = sky->AddComponent<Skybox>();
    s->m_turnSpeeed = 10.0f;
    GameObject* deco = m_world->CreateObject("Deco");
    deco->AddComponent<Rotationator>()->m_rotationSpeed = {0, 2, 0};
    Frames(1); // Start puts the sky at 180, then one frame turns both
    Frames(29);
    // Thirty frames are half a second, so the sky has gone 5 degrees, from 180 to 185. The
    // decoration adds 2 degrees a frame whatever the frame length, hence 60.
    EXPECT_NEAR(sky->transform()->eulerAngles().y, 180.0f + 10.0f * 30.0f / 60.0f, 0.05f);
    EXPECT_NEAR(deco->transform()->eulerAngles().y, 60.0f, 1e-2f);
}

// A hold drag of the touch recogniser turns the booth, 300 pixels to the right by about 30
// degrees; one that starts on a button of the garage's screen works the button, not the
// turntable.
TEST_F(CameraRigTest, AHoldDragTurnsTheBoothUnlessItStartsOnTheInterface) {
    BuildRig();
    const char* booth = R"({"name": "Booth", "components": [{"type": "PhotoBooth", "carTemplate": "cars/car_rally"}],
        "children": [{"name": "CameraPivot", "children": [{"name": "CameraDummy", "position": [0, 3, -8]}]},
                     {"name": "CarDummy"}]})";
    // The button stretches over the whole canvas, so the press lands on it wherever the booth is.
    // The text ends with a comma because the booth follows it in the children array.
    const char* button =
        R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Button", "components": [{"type": "RectTransform", "preset": "stretch"},
                                          {"type": "Image", "sprite": "circle"}]}]},)";
    struct Case {
        bool overButton;
        float turn; // degrees
    } cases[] = {{false, 30.0f}, {true, 0.0f}};
    for (const Case& c : cases) {
        std::string text = std::string(R"({"name": "Root", "children": [
            {"name": "Input", "components": [{"type": "EventSystem"}, {"type": "InputManager", "holdEnabled": true}]},)") +
                           (c.overButton ? button : "") + booth + "]}";
        Json j;
        ASSERT_TRUE(Json::Parse(text, j));
        GameObject* root = Templates::Instantiate(j, "test booth", nullptr);
        Frames(1);
        PhotoBooth* b = root->GetComponentInChildren<PhotoBooth>();
        ASSERT_TRUE(b);
        b->Setup();
        float before = b->PivotAngle();
        Engine::Input::PointerDown(0, {400.0f, 1200.0f});
        // The press is given frames of its own before the pointer moves, so the recogniser sees a
        // hold and then a drag.
        Frames(2);
        // Ten steps of 30 pixels take the pointer from 400 to 700, where it is lifted: 300 pixels
        // at 0.1 degree each make the expected 30.
        for (int i = 1; i <= 10; ++i) {
            Engine::Input::PointerMove(0, {400.0f + 30.0f * static_cast<float>(i), 1200.0f});
            Frames(1);
        }
        EXPECT_EQ(b->IsRotating(), !c.overButton) << "over a button: " << c.overButton;
        Engine::Input::PointerUp(0, {700.0f, 1200.0f});
        Frames(1);
        EXPECT_FALSE(b->IsRotating());
        EXPECT_NEAR(b->PivotAngle() - before, c.turn, c.overButton ? 0.5f : 3.0f) << "over a button: " << c.overButton;
        // The root goes before the next case builds its own, so two sets of EventSystem and
        // InputManager never share the pointer.
        Component::Destroy(root);
        Frames(1);
    }
}

TEST_F(CameraRigTest, TheIntroFlightDrivesItsCameraAndSaysOnceWhenItIsOver) {
    // A two-second path from (0, 10, 0) to (20, 10, 0); the match's countdown waits for the end.
    Json j;
    ASSERT_TRUE(Json::Parse(R"({"name": "Intro", "components": [
        {"type": "Animation", "clip": "intro", "playAutomatically": false, "clips": [{"name": "intro", "length": 2,
         "loop": false, "curves": [{"path": "", "property": "position", "keys": [[0, 0, 10, 0], [2, 20, 10, 0]]}]}]},
        {"type": "CameraIntro"}]})",
                            j));
    auto* intro = Templates::Instantiate(j, "intro", nullptr)->GetComponent<CameraIntro>();
    // A plain object is enough here: the flight moves whatever transform is passed to Play, not
    // the object that carries the animation.
    GameObject* vcam = m_world->CreateObject("IntroCamera");
    Frames(1);
    int finished = 0;
    auto sub = intro->OnIntroFinished.Subscribe([&] { ++finished; });
    // Play returns the length of the flight in seconds, taken from the clip.
    EXPECT_NEAR(intro->Play(vcam->transform()), 2.0f, 1e-4f);
    Seconds(1.0f);
    // Halfway through, the camera is at x = 10. It covers 10 units a second on average, so the 0.5
    // tolerance is worth about three frames.
    EXPECT_NEAR(vcam->transform()->position().x, 10.0f, 0.5f);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(intro->IsPlaying());
    Seconds(1.2f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(intro->IsPlaying());
    // After the end the camera stays at the last key instead of going back to where it was.
    EXPECT_NEAR(vcam->transform()->position().x, 20.0f, 0.5f);
    Seconds(1.0f);
    EXPECT_EQ(finished, 1) << "said once";
}
