// The race tracks' turn signs, checked against each track's own spline: every sign stands
// before a bend that turns the way it says, and every sharp bend has a sign before it.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"
#include "game/flow/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/Rng.h"
#include "engine/physics/Physics.h"
#include "game/core/StateManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/BezierSpline.h"
#include "game/match/CarsManager.h"
#include "game/match/Indicator.h"
#include "tests/support/TestUtil.h"

namespace {
class TurnSignsTest : public TestSupport::WorldFixture {
protected:
    // Signed heading change (degrees, positive to the right) from t over the next `metres`;
    // `widest` gets the largest change on the way, either way round (a chicane's).
    static float TurnAhead(const BezierSpline& s, float t, float metres, float* widest = nullptr) {
        float total = 0.0f, most = 0.0f;
        glm::vec3 prev = s.GetTangent(t);
        for (float d = 2.0f; d <= metres; d += 2.0f) {
            glm::vec3 next = s.GetTangent(s.MoveAlongSpline(t, d));
            float a = std::atan2(next.x, next.z) - std::atan2(prev.x, prev.z);
            while (a > 3.14159265f) a -= 6.2831853f;
            while (a < -3.14159265f) a += 6.2831853f;
            total += a;
            most = std::max(most, std::abs(total));
            prev = next;
        }
        if (widest) *widest = most * 57.29578f;
        return total * 57.29578f;
    }
};
} // namespace

TEST_F(TurnSignsTest, EverySignWarnsOfABendTheWayItTurnsAndSharpBendsAreSigned) {
    for (const char* track : {"arenas/loop", "arenas/canyon", "arenas/harbour"}) {
        Engine::GameObject* arena = Engine::Templates::Instantiate(track);
        ASSERT_TRUE(arena) << track;
        auto* spline = arena->transform()->Find("BezierSpline")->gameObject()->GetComponent<BezierSpline>();
        ASSERT_TRUE(spline) << track;
        std::vector<float> signed_;
        int signs = 0;
        for (Indicator* ind : arena->GetComponentsInChildren<Indicator>()) {
            ++signs;
            float t = spline->FindNearestPoint(ind->transform()->position());
            signed_.push_back(t);
            // The bend starts some 45 m on; look from 20 to 140 m ahead of the sign.
            float widest = 0.0f;
            float turn = TurnAhead(*spline, spline->MoveAlongSpline(t, 20.0f), 120.0f, &widest);
            const std::string where = std::string(track) + " " + ind->gameObject()->name();
            EXPECT_GT(widest, 25.0f) << where << ": no bend ahead";
            switch (ind->m_message) {
            case IndicatorMessageType::Left:
            case IndicatorMessageType::ULeft: EXPECT_LT(turn, 0.0f) << where << " says left"; break;
            case IndicatorMessageType::Right:
            case IndicatorMessageType::URight: EXPECT_GT(turn, 0.0f) << where << " says right"; break;
            default: break; // a chicane turns both ways
            }
        }
        EXPECT_GE(signs, 3) << track;
        // Every point of the lap where the road turns hard within 40 m has a sign at most
        // 140 m before it.
        const float length = spline->Length();
        for (float d = 0.0f; d < length; d += 10.0f) {
            float t = spline->MoveAlongSpline(0.0f, d);
            if (std::abs(TurnAhead(*spline, t, 40.0f)) < 45.0f) continue;
            bool warned = false;
            for (float s : signed_)
                for (float back = 0.0f; back <= 140.0f && !warned; back += 5.0f)
                    warned = std::abs(spline->MoveAlongSpline(s, back) - t) < 0.004f;
            EXPECT_TRUE(warned) << track << ": a hard bend " << d << " m into the lap has no sign before it";
        }
        Engine::Component::Destroy(arena);
        Frames(1);
    }
}

// In a race of the real game the player's car drives through the signs and the HUD is told,
// once a lap each.
TEST_F(TurnSignsTest, ARaceShowsTheSignsToThePlayer) {
    Engine::Physics::LoadSettings();
    GameBoot::BuildScene();
    for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu" &&
                    StateManager::Instance()->CurrentState() != "gdpr";
         ++i)
        Frames(1);
    std::vector<IndicatorMessageType> shown;
    auto sub = Indicator::OnShowIndicator.Subscribe([&](IndicatorMessageType m, bool) { shown.push_back(m); });
    ASSERT_TRUE(LevelManager::Instance()->SelectLevelId("race_loop"));
    CarsManager::Instance()->m_autopilot = true;
    CarsManager::Instance()->m_autoStart = true;
    Engine::Rng::Seed(3);
    GameManager::Instance()->ChangeState(GameState::Game);
    Seconds(30.0f); // more than a lap
    int signs = static_cast<int>(Engine::World::Current()->FindObjectsOfType<Indicator>().size());
    EXPECT_GE(static_cast<int>(shown.size()), signs) << "every sign once in the first lap";
    EXPECT_LE(static_cast<int>(shown.size()), 2 * signs) << "at most once a lap";
}
