// The fight camera of the game's own rig shows the way ahead: driving at full speed in any
// direction, a point 1.5 s of travel ahead is on a portrait screen, and a car at rest is
// framed as close as before.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/TestUtil.h"

using namespace Engine;

namespace {
constexpr float c_Portrait = 1125.0f / 2436.0f;
constexpr float c_FullSpeed = 28.0f; // m/s, a starter car flat out
constexpr float c_SecondsAhead = 1.5f;

// The component list of the rig's camera `name` in the main scene.
std::string RigCameraComponents(const std::string& name) {
    std::ifstream in(std::string(SKIDLARK_CONTENT_DIR) + "/templates/scenes/main.json");
    std::stringstream text;
    text << in.rdbuf();
    Json doc;
    EXPECT_TRUE(Json::Parse(text.str(), doc));
    std::string found;
    std::function<void(const Json&)> walk = [&](const Json& n) {
        if (!found.empty() || !n.IsObject()) return;
        if (n["name"].AsString("") == name && n.Contains("components")) {
            found = n["components"].Dump();
            return;
        }
        for (const Json& c : n["children"].items()) walk(c);
    };
    walk(doc);
    return found;
}

class MatchCameraLeadTest : public TestSupport::WorldFixture {
protected:
    void Build(const std::string& camera) {
        std::string components = RigCameraComponents(camera);
        ASSERT_FALSE(components.empty()) << camera << " is not in the main scene";
        std::string text = R"({"name": "Rig", "children": [
            {"name": "Car", "position": [0, 0, 0]},
            {"name": "MainCamera", "tag": "MainCamera", "components": [
                {"type": "Camera"}, {"type": "CameraBrain", "defaultBlend": 0}]},
            {"name": ")" + camera +
                           R"(", "components": )" + components + "}]}";
        Json j;
        ASSERT_TRUE(Json::Parse(text, j));
        Templates::Instantiate(j, "lead test rig", nullptr);
        m_car = m_world->Find("Rig/Car")->transform();
        m_vcam = m_world->Find("Rig/" + camera)->GetComponent<VirtualCamera>();
        m_camera = m_world->Find("Rig/MainCamera")->GetComponent<Camera>();
        ASSERT_TRUE(m_vcam && m_camera);
        m_vcam->SetPriority(10);
        m_vcam->SetFollow(m_car);
        m_vcam->SetLookAt(m_car);
        Frames(1);
    }
    // Drives the followed point at `velocity` for `seconds`, a frame at a time.
    void Drive(const glm::vec3& velocity, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            m_car->SetPosition(m_car->position() + velocity / 60.0f);
            Frames(1);
        }
    }
    // Inside the screen by `margin` (a share of its width and height).
    bool OnScreen(const glm::vec3& p, float margin = 0.0f) const {
        glm::vec3 v = m_camera->WorldToViewportPoint(p, c_Portrait);
        return v.z > 0.0f && v.x >= margin && v.x <= 1.0f - margin && v.y >= margin && v.y <= 1.0f - margin;
    }
    Transform* m_car = nullptr;
    VirtualCamera* m_vcam = nullptr;
    Camera* m_camera = nullptr;
};
} // namespace

TEST_F(MatchCameraLeadTest, FightCameraShowsTheWayAheadInEveryDirection) {
    Build("GameCamera");
    for (int d = 0; d < 8; ++d) {
        float a = glm::radians(45.0f * static_cast<float>(d));
        glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
        Drive(dir * c_FullSpeed, 2.5f);
        glm::vec3 ahead = m_car->position() + dir * (c_FullSpeed * c_SecondsAhead);
        EXPECT_TRUE(OnScreen(ahead)) << "heading " << 45 * d << " degrees: the point 1.5 s ahead is off screen";
        EXPECT_TRUE(OnScreen(m_car->position(), 0.1f)) << "heading " << 45 * d << " degrees: the car is at the edge";
    }
}

TEST_F(MatchCameraLeadTest, StillCarIsFramedCloseAndATeleportRestartsTheLead) {
    Build("GameCamera");
    Drive(glm::vec3(0.0f), 1.0f);
    EXPECT_NEAR(m_vcam->PullbackFactor(), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(m_vcam->LeadOffset()), 0.0f, 1e-4f);
    float restDistance = glm::distance(m_camera->transform()->position(), m_car->position());

    Drive(glm::vec3(c_FullSpeed, 0, 0), 2.0f);
    EXPECT_GT(m_vcam->PullbackFactor(), 1.5f);
    EXPECT_GT(glm::dot(m_vcam->LeadOffset(), glm::vec3(1, 0, 0)), 5.0f) << "the view leads along the motion";
    EXPECT_GT(glm::distance(m_camera->transform()->position(), m_car->position()), restDistance * 1.3f);

    // A respawn across the arena is no speed: the estimate starts again from rest.
    m_car->SetPosition(m_car->position() + glm::vec3(-200.0f, 0.0f, 0.0f));
    Frames(1);
    EXPECT_NEAR(glm::length(m_vcam->LeadOffset()), 0.0f, 1e-4f);
}

TEST_F(MatchCameraLeadTest, BadLeadValuesAreContentErrors) {
    struct Case {
        const char* lead;
        const char* field;
    } cases[] = {{R"({"seconds": -1})", "seconds"},
                 {R"({"pullbackSpeed": 0})", "pullbackSpeed"},
                 {R"({"maxDistance": -3})", "maxDistance"},
                 {R"({"sconds": 1})", "sconds"}};
    for (const Case& c : cases) {
        Json j;
        ASSERT_TRUE(Json::Parse(
            std::string(R"({"name": "Bad", "components": [{"type": "VirtualCamera", "lead": )") + c.lead + "}]}", j));
        try {
            Templates::Instantiate(j, "bad lead", nullptr);
            ADD_FAILURE() << c.lead << " was accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

// The boss fight keeps the boss and the player's car on screen together, wherever the car
// drives around it, and comes back to the car alone afterwards.
TEST_F(MatchCameraLeadTest, ASecondSubjectStaysInTheFrameWithTheCar) {
    Build("GameCamera");
    GameObject* boss = m_world->CreateObject("Boss");
    boss->transform()->SetPosition({0, 0, 0});
    m_vcam->SetFrameAlso(boss->transform(), 0.4f);
    for (glm::vec3 at : {glm::vec3(30, 0, 0), glm::vec3(-30, 0, 10), glm::vec3(0, 0, -35), glm::vec3(20, 0, 30)}) {
        m_car->SetPosition(at);
        Drive(glm::vec3(0.0f), 2.0f); // settled, at rest
        EXPECT_TRUE(OnScreen(m_car->position(), 0.05f)) << "car at " << at.x << "," << at.z;
        EXPECT_TRUE(OnScreen(boss->transform()->position(), 0.05f)) << "boss, car at " << at.x << "," << at.z;
    }
    m_vcam->SetFrameAlso(nullptr);
    Drive(glm::vec3(0.0f), 2.0f);
    EXPECT_LT(glm::distance(m_camera->transform()->position(), m_car->position()), 40.0f) << "close on the car again";
}
