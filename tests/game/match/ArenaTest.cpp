// Track splines, checkpoints made from them, racing-line targets and the four spawn layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/match/Arena.h"
#include "game/match/BezierCheckpoint.h"
#include "game/match/BezierSpline.h"
#include "game/match/CircleSpawner.h"
#include "game/match/FixedSpawner.h"
#include "game/match/TwoLinesSpawner.h"

using Engine::Json;

namespace {
// Compares axis by axis, so eps bounds each coordinate and not the distance. The checks are
// EXPECTs: a mismatch is reported at these lines and the calling test goes on.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A node with children at the given positions; each child a spline point with c1 and c4.
Json SplineNode(const std::string& name, const std::vector<glm::vec3>& pts, const std::vector<glm::vec2>& extra = {}) {
    Json node = Json::MakeObject();
    node["name"] = name;
    Json comps = Json::MakeArray();
    Json sc = Json::MakeObject();
    sc["type"] = "BezierSpline";
    comps.push_back(sc);
    node["components"] = comps;
    Json children = Json::MakeArray();
    for (size_t i = 0; i < pts.size(); ++i) {
        Json c = Json::MakeObject();
        // Children are named P0, P1 and so on in track order. The checkpoint test finds a
        // checkpoint's parent by these names.
        c["name"] = "P" + std::to_string(i);
        c["position"] = Json::MakeArray({pts[i].x, pts[i].y, pts[i].z});
        Json pc = Json::MakeObject();
        pc["type"] = "BezierPoint";
        // extra may be shorter than pts. Points past its end get no c1 or c4 key at all, which
        // leaves them at whatever the component starts with.
        if (i < extra.size()) {
            pc["c1"] = extra[i].x;
            pc["c4"] = extra[i].y;
        }
        c["components"] = Json::MakeArray({pc});
        children.push_back(c);
    }
    node["children"] = children;
    return node;
}

// A square track of side 100 around the origin, driven clockwise seen from above.
std::vector<glm::vec3> Square(float y = 0.0f, float half = 50.0f) {
    // The order matters as much as the corners: point 0 to point 1 runs along +z, and the tangent
    // check depends on it. With half = 50 the straight perimeter is 400, the figure behind the
    // bounds in the length test.
    return {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
}

class ArenaTest : public TestSupport::WorldFixture {
protected:
    // Wraps the given nodes under a root holding an Arena component and instantiates it without a
    // parent. It doesn't call Init, so a test that needs checkpoints must do that itself. Each
    // call makes a separate root, so one test can build several arenas.
    Arena* BuildArena(const std::vector<Json>& children) {
        Json root = Json::MakeObject();
        root["name"] = "TestArena";
        Json ac = Json::MakeObject();
        ac["type"] = "Arena";
        root["components"] = Json::MakeArray({ac});
        Json ch = Json::MakeArray();
        for (auto& c : children) ch.push_back(c);
        root["children"] = ch;
        Engine::GameObject* go = Engine::Templates::Instantiate(root, "test", nullptr);
        return go->GetComponent<Arena>();
    }
};
} // namespace

TEST_F(ArenaTest, SplinePassesThroughItsPointsAndFindsTheNearest) {
    Arena* arena = BuildArena({SplineNode("BezierSpline", Square())});
    BezierSpline* s = arena->gameObject()->GetComponentInChildren<BezierSpline>();
    ASSERT_EQ(s->Count(), 4);
    // PointParameter turns a point's index into the spline parameter that GetPoint takes. On this
    // loop of four, point 1 sits at about 0.25.
    for (int i = 0; i < 4; ++i) ExpectNear(s->GetPoint(s->PointParameter(i)), Square()[static_cast<size_t>(i)]);
    // Looped: t = 1 is the first point again.
    ExpectNear(s->GetPoint(1.0f), Square()[0]);
    // Nearest point to a spot just outside point 1 is point 1's parameter.
    float t = s->FindNearestPoint({-55.0f, 0.0f, 55.0f});
    EXPECT_NEAR(t, 0.25f, 0.01f);
    // Leaving point 0 the track heads toward point 1 (+z).
    glm::vec3 tan = s->GetTangent(0.0f);
    EXPECT_NEAR(glm::length(tan), 1.0f, 1e-4f);
    // The bound is well under 1 because the curve may round the corner at an angle instead of
    // leaving it straight along +z.
    EXPECT_GT(tan.z, 0.5f);
}

TEST_F(ArenaTest, SplinePointsFollowChangesToTheChildren) {
    Arena* arena = BuildArena({SplineNode("BezierSpline", Square())});
    BezierSpline* s = arena->gameObject()->GetComponentInChildren<BezierSpline>();
    ASSERT_EQ(s->Count(), 4);
    // A child without a point is no point, until it is given one.
    Engine::GameObject* extra = m_world->CreateObject("Extra", s->transform());
    extra->transform()->SetPosition({0, 0, -80});
    // A bare child isn't counted. It becomes point 4, the last sibling, only once it has a
    // BezierPoint.
    EXPECT_EQ(s->Count(), 4);
    extra->AddComponent<BezierPoint>();
    ASSERT_EQ(s->Count(), 5);
    EXPECT_EQ(s->Point(4), extra->transform());
    ExpectNear(s->PointPosition(4), {0, 0, -80});
    // A point taken away, or moved to the front, is seen at once.
    m_world->DestroyImmediate(s->Point(1)->gameObject());
    // The removal closes the gap: the old point 2 is now point 1, and extra drops from index 4 to
    // 3. No frame runs in between, so a list refreshed only once per frame would fail here.
    ASSERT_EQ(s->Count(), 4);
    ExpectNear(s->PointPosition(1), Square()[2]);
    extra->transform()->SetAsFirstSibling();
    // Point order is sibling order, so moving the child to the front also moves the start of the
    // curve, parameter 0, to its position.
    EXPECT_EQ(s->Point(0), extra->transform());
    ExpectNear(s->GetPoint(0.0f), {0, 0, -80});
}

TEST_F(ArenaTest, MovingAlongTheSplineCoversTheDistanceAndWraps) {
    Arena* arena = BuildArena({SplineNode("BezierSpline", Square())});
    BezierSpline* s = arena->gameObject()->GetComponentInChildren<BezierSpline>();
    float length = s->Length();
    // The straight square measures 400. The wide bounds allow a curve that cuts or swells the
    // corners.
    EXPECT_GT(length, 300.0f);
    EXPECT_LT(length, 450.0f);
    float t = s->MoveAlongSpline(0.0f, 20.0f);
    // This measures the straight line between the two ends, which is a little shorter than the
    // path on a bend, hence the tolerance of 1.
    EXPECT_NEAR(glm::length(s->GetPoint(t) - s->GetPoint(0.0f)), 20.0f, 1.0f);
    // Past the end of the loop it comes round to the start again.
    float back = s->MoveAlongSpline(0.9f, length * 0.2f);
    // Starting at 0.9 and adding a fifth of the length gives about 1.1, which wraps to about 0.1.
    // The bound of 0.2 leaves room for parameter and distance not growing evenly.
    EXPECT_LT(back, 0.2f);
    // The arena's form: nearest point moved by a distance.
    glm::vec3 moved = arena->GetSplinePosition({-50.0f, 0.0f, -50.0f}, 0.0f);
    // A move by 0 leaves just the nearest-point search, so the result must be the corner itself,
    // within the looser 0.5.
    ExpectNear(moved, Square()[0], 0.5f);
}

TEST_F(ArenaTest, CheckpointsFollowTheTrackWithTheirWidthAndOffset) {
    Arena* arena = BuildArena({SplineNode("BezierSpline", Square(), {{0, 0}, {3, 50}, {0, 0}, {0, 0}})});
    // Init creates the checkpoints, one under each spline point, so everything below depends on
    // it.
    arena->Init();
    ASSERT_EQ(arena->CheckpointsCount(), 4);
    auto cps = arena->gameObject()->GetComponentsInChildren<BezierCheckpoint>();
    ASSERT_EQ(cps.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cps[static_cast<size_t>(i)]->Id(), i);
        EXPECT_EQ(cps[static_cast<size_t>(i)]->gameObject()->name(), "Checkpoint" + std::to_string(i));
        EXPECT_EQ(cps[static_cast<size_t>(i)]->transform()->parent()->gameObject()->name(), "P" + std::to_string(i));
    }
    // c4 = 0 falls back to the arena's width, c4 = 50 is taken; c1 is the offset.
    EXPECT_FLOAT_EQ(cps[0]->Width(), 200.0f);
    EXPECT_FLOAT_EQ(cps[1]->Width(), 50.0f);
    EXPECT_FLOAT_EQ(cps[1]->Offset(), 3.0f);
    // Each checkpoint looks along the track.
    BezierSpline* s = arena->Spline();
    glm::vec3 fwd = cps[0]->transform()->forward();
    // A dot product above 0.99 between unit vectors keeps the checkpoint within about 8 degrees of
    // the track's direction.
    EXPECT_GT(glm::dot(fwd, s->GetTangent(0.0f)), 0.99f);
    // After the last point comes point 0.
    EXPECT_EQ(arena->GetCheckpointAfter(3), s->Point(0));
    EXPECT_EQ(arena->GetCheckpointAfter(1), s->Point(2));
    // An index beyond the last checkpoint is accepted too: (7 + 1) mod 4 is 0, the point expected
    // here.
    EXPECT_EQ(arena->GetCheckpointAfter(7), s->Point(0));
}

TEST_F(ArenaTest, RacingLineTargetsInterpolateByClampedSkill) {
    // The best line is the square with half side 40 and the worst has 60, so a target's
    // coordinates show the blend directly: skill 0.5 gives 60 + (40 - 60) * 0.5 = 50.
    Arena* arena = BuildArena({SplineNode("BezierSpline", Square()), SplineNode("BestSpline", Square(0, 40)),
                               SplineNode("WorstSpline", Square(0, 60))});
    arena->Init();
    // Current 0 aims at point 1 and current 3 wraps to point 0. Skills 2 and -1 must give the same
    // lines as 1 and 0; unclamped, skill 2 would land at 20 instead of 40.
    struct Case {
        int current;
        float skill;
        glm::vec3 expected;
    } cases[] = {
        {0, 1.0f, {-40, 0, 40}},  {0, 0.0f, {-60, 0, 60}},   {0, 0.5f, {-50, 0, 50}},
        {3, 2.0f, {-40, 0, -40}}, {3, -1.0f, {-60, 0, -60}},
    };
    for (auto& c : cases) ExpectNear(arena->GetInterpolatedPositionAfter(c.current, c.skill), c.expected);

    // Without racing lines the target is the next checkpoint.
    Arena* plain = BuildArena({SplineNode("BezierSpline", Square())});
    plain->Init();
    ExpectNear(plain->GetInterpolatedPositionAfter(1, 0.3f), Square()[2]);
    // An arena with no spline still goes through Init. It ends with no checkpoints, and asking for
    // the next one gives null.
    Arena* none = BuildArena({});
    none->Init();
    EXPECT_EQ(none->CheckpointsCount(), 0);
    EXPECT_EQ(none->GetCheckpointAfter(0), nullptr);
}

TEST_F(ArenaTest, CircleSpawnerPutsThePlayerSouthAndTurnsCounterClockwise) {
    auto* go = m_world->CreateObject("Spawner");
    auto* sp = go->AddComponent<CircleSpawner>();
    sp->m_spawnRadius = 10.0f;
    // The count passed to Init sets the step round the circle: four cars stand 90 degrees apart at
    // radius 10.
    sp->Init(4);
    glm::vec3 expected[] = {{0, 0, -10}, {10, 0, 0}, {0, 0, 10}, {-10, 0, 0}};
    for (auto& e : expected) {
        glm::vec3 look;
        ExpectNear(sp->NextPosition(look), e);
        // look is a point to face, not a direction. Here it is the centre, so all four cars face
        // inward.
        ExpectNear(look, glm::vec3(0.0f));
    }
}

TEST_F(ArenaTest, TwoLinesSpawnerGridAndPlayerPoint) {
    auto* go = m_world->CreateObject("Grid");
    auto* sp = go->AddComponent<TwoLinesSpawner>();
    sp->m_spaceX = 9;
    sp->m_spaceY = 15;
    sp->m_playerIndex = 10;
    sp->m_startLeft = true;
    sp->Init(22);
    // 22 cars are announced but 20 points exist, the player's among them. The points are children
    // of the spawner's own object.
    ASSERT_EQ(go->transform()->childCount(), 20u);
    EXPECT_EQ(go->transform()->GetChild(0)->gameObject()->name(), "PlayerSpawn");
    glm::vec3 look;
    // The player's point is handed out first, though it lies far down the grid. Index 10 counted
    // from one is row 9: 9 * 15 = 135 back, on the right because rows alternate and row 0 is on
    // the left.
    ExpectNear(sp->NextPosition(look), {9, 0, -135});
    ExpectNear(look, {9, 0, -134});
    ExpectNear(sp->NextPosition(look), {-9, 0, 0});
    ExpectNear(sp->NextPosition(look), {9, 0, -15});
    // Three points are taken already. These 17 calls use up the rest of the 20.
    for (int i = 3; i < 20; ++i) sp->NextPosition(look);
    // Car 21 reuses the first point: the player's.
    ExpectNear(sp->NextPosition(look), {9, 0, -135});
    // A new match on the same arena keeps the points and starts over.
    sp->Init(2);
    ExpectNear(sp->NextPosition(look), {9, 0, -135});
    EXPECT_EQ(go->transform()->childCount(), 20u);
    sp->m_startLeft = false;
    sp->RegenerateSpawns();
    m_world->Frame(0.0f);
    // The old points are replaced, not added to. The count is taken after a zero-length frame, so
    // it shows what is left once a frame has run.
    EXPECT_EQ(go->transform()->childCount(), 20u);
    sp->Init(1);
    // Init rewinds to the player's point, which has switched sides because row 0 now starts on the
    // right.
    ExpectNear(sp->NextPosition(look), {-9, 0, -135});
}

TEST_F(ArenaTest, FixedSpawnerCyclesItsPointsAndBaseSpawnerUsesTheOrigin) {
    auto* go = m_world->CreateObject("Fixed");
    for (int i = 0; i < 3; ++i) {
        auto* p = m_world->CreateObject("S" + std::to_string(i), go->transform());
        p->transform()->SetLocalPosition({static_cast<float>(i) * 10.0f, 0, 0});
        p->transform()->SetLocalEulerAngles({0, 90, 0});
    }
    auto* sp = go->AddComponent<FixedSpawner>();
    // Five cars on three points: the fourth and fifth reuse the first two, in sibling order.
    sp->Init(5);
    float xs[] = {0, 10, 20, 0, 10};
    for (float x : xs) {
        glm::vec3 look;
        ExpectNear(sp->NextPosition(look), {x, 0, 0});
        ExpectNear(look, {x + 1, 0, 0}); // a quarter turn right faces +x
    }
    auto* base = m_world->CreateObject("Base")->AddComponent<CarSpawner>();
    base->Init(2);
    // Filled with 5 beforehand, so the check on look proves that the base spawner writes it and
    // doesn't leave it untouched.
    glm::vec3 look{5.0f};
    ExpectNear(base->NextPosition(look), glm::vec3(0.0f));
    ExpectNear(look, glm::vec3(0.0f));
}

TEST_F(ArenaTest, MissingSpawnerAndPhotoBoothAreLogged) {
    // The capture starts before the arena is built, so the counts of exactly one cover building as
    // well as the two calls below.
    Engine::LogCapture log;
    Arena* arena = BuildArena({});
    EXPECT_EQ(arena->GetCarSpawner(), nullptr);
    EXPECT_EQ(log.Count("No spawn found in arena"), 1u);
    arena->SetPhotoboothActive(true);
    EXPECT_EQ(log.Count("No photobooth in current arena"), 1u);
}
