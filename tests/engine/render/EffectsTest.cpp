// Effect geometry (skid marks, trails, particles, lines), letterboxing and render content checks.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestUtil.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/platform/Window.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/TrailRenderer.h"
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;

namespace {
class EffectsTest : public TestSupport::WorldFixture {};
} // namespace

TEST_F(EffectsTest, SkidMarksContinueStripsStartNewOnesAndClear) {
    auto* sm = m_world->CreateObject("Skids")->AddComponent<SkidMarks>();
    sm->maxMarks = 8;
    int last = -1;
    // The returned index is handed back as the point to continue from, and -1 starts a strip. Four
    // points linked this way make three segments.
    for (int i = 0; i < 4; ++i) last = sm->AddSkidMark({0, 0, float(i)}, {0, 1, 0}, 1.0f, last);
    int other = sm->AddSkidMark({5, 0, 0}, {0, 1, 0}, 1.0f, -1); // a second wheel starts its own strip
    sm->AddSkidMark({5, 0, 1}, {0, 1, 0}, 0.5f, other);
    DynamicGeometry g;
    sm->AppendTo(g);
    EXPECT_EQ(g.vertices().size(), (3u + 1u) * 6u); // 3 + 1 segments of two triangles
    ASSERT_EQ(g.batches().size(), 1u);
    EXPECT_TRUE(g.batches()[0].ground);
    // Ring buffer: after overwriting, a strip does not join a point that was replaced.
    for (int i = 0; i < 20; ++i) last = sm->AddSkidMark({0, 0, float(10 + i)}, {0, 1, 0}, 1.0f, last);
    EXPECT_EQ(sm->MarkCount(), 8u);
    // The buffer holds 8 points and 20 were just added, so the one that "other" named has been
    // overwritten. The new point must stand alone and not join whatever now fills that slot.
    int stale = sm->AddSkidMark({9, 0, 9}, {0, 1, 0}, 1.0f, other);
    DynamicGeometry g2;
    sm->AppendTo(g2);
    // The lone point took one of the 8 slots, which leaves 7 of the long strip. The oldest has
    // lost its predecessor, so 7 points give 6 segments of 6 vertices.
    EXPECT_EQ(g2.vertices().size(), 6u * 6u); // 7 linked points of the long strip minus the new lone one
    (void)stale;
    sm->Clear();
    EXPECT_EQ(sm->MarkCount(), 0u);
    DynamicGeometry g3;
    sm->AppendTo(g3);
    EXPECT_TRUE(g3.vertices().empty());
}

TEST_F(EffectsTest, SkidMarkSegmentsLieAcrossTheirStripAtTheWidthOfTheFrameTheyAreDrawnIn) {
    // Each segment is worked out when its point is laid; the width is the one drawn with.
    auto* sm = m_world->CreateObject("Skids")->AddComponent<SkidMarks>();
    sm->groundOffset = 0.0f;
    int last = sm->AddSkidMark({1, 0, 0}, {0, 1, 0}, 1.0f, -1);
    last = sm->AddSkidMark({1, 0, 0}, {0, 1, 0}, 1.0f, last); // on the same spot: nothing to draw
    last = sm->AddSkidMark({1, 0, 2}, {0, 1, 0}, 1.0f, last);
    for (float width : {0.4f, 1.0f}) {
        sm->width = width;
        DynamicGeometry g;
        sm->AppendTo(g);
        ASSERT_EQ(g.vertices().size(), 6u) << width;
        for (const DynamicVertex& v : g.vertices()) {
            EXPECT_NEAR(std::abs(v.position.x - 1.0f), width * 0.5f, 1e-6f) << width;
            EXPECT_EQ(v.position.y, 0.0f);
            EXPECT_TRUE(v.position.z == 0.0f || v.position.z == 2.0f) << v.position.z;
        }
    }
}

TEST_F(EffectsTest, TrailDropsOldPointsAndLineFollowsItsObject) {
    GameObject* o = m_world->CreateObject("Rocket");
    auto* tr = o->AddComponent<TrailRenderer>();
    tr->time = 0.5f;
    tr->minVertexDistance = 0.1f;
    for (int i = 0; i < 30; ++i) {
        o->transform()->SetPosition({0, 0, float(i) * 0.5f});
        Frames(1);
    }
    // 0.5 s at 60 frames per second: about 30 points at most, and not fewer than 25.
    EXPECT_LE(tr->PointCount(), 31u);
    EXPECT_GE(tr->PointCount(), 25u);
    tr->emitting = false;
    Seconds(0.6f);
    EXPECT_EQ(tr->PointCount(), 0u);

    GameObject* ball = m_world->CreateObject("Ball");
    ball->transform()->SetPosition({10, 0, 0});
    auto* line = ball->AddComponent<LineRenderer>();
    line->worldSpace = false;
    line->points = {{0, 0, 0}, {0, 5, 0}};
    DynamicGeometry g;
    line->AppendTo(g);
    ASSERT_EQ(g.vertices().size(), 6u);
    for (auto& v : g.vertices()) EXPECT_NEAR(v.position.x, 10.0f, 0.1f);

    // Ribbons share the geometry's working lists: a long one before a short one must not
    // leave its points in the short one, whichever order they come in.
    auto* longLine = m_world->CreateObject("Long")->AddComponent<LineRenderer>();
    longLine->points = {{-5, 0, 0}, {-5, 1, 0}, {-5, 2, 0}, {-5, 3, 0}};
    DynamicGeometry alone;
    longLine->AppendTo(alone);
    DynamicGeometry both;
    longLine->AppendTo(both);
    line->AppendTo(both);
    longLine->AppendTo(both);
    ASSERT_EQ(both.vertices().size(), alone.vertices().size() * 2 + 6u);
    for (size_t i = 0; i < alone.vertices().size(); ++i) {
        EXPECT_EQ(both.vertices()[i].position, alone.vertices()[i].position);
        EXPECT_EQ(both.vertices()[alone.vertices().size() + 6 + i].position, alone.vertices()[i].position);
    }
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(both.vertices()[alone.vertices().size() + i].position, g.vertices()[i].position);
}

// A run that draws nothing keeps only the particles' ages and lives: each frame has as many
// particles as a shown run, the play ends on the same frame, and the effects' generator is
// left where a shown run leaves it (a narrow cone draws no height, as when shown).
TEST_F(EffectsTest, UnshownParticlesLiveAndDieAsShownOnes) {
    struct Trace {
        std::vector<size_t> counts;
        int finishedAt = -1;
        float nextDraw = 0.0f;
    };
    auto run = [this](bool shown, float spread) {
        ParticleSystem::SetShown(shown);
        Rng::Seed(17);
        auto* ps = m_world->CreateObject("Fx")->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->rate = 90.0f;
        ps->burst = 5;
        ps->lifetime = 0.4f;
        ps->duration = 0.5f;
        ps->maxParticles = 30;
        ps->spread = spread;
        Trace t;
        int frame = 0;
        auto sub = ps->OnFinished.Subscribe([&t, &frame] { t.finishedAt = frame; });
        ps->Play(false);
        ps->Emit(40); // over the cap: the cap counts the same particles either way
        for (frame = 0; frame < 90; ++frame) {
            Frames(1);
            t.counts.push_back(ps->particles().size());
        }
        t.nextDraw = EffectRng::Value();
        m_world->Destroy(ps->gameObject());
        Frames(1);
        ParticleSystem::SetShown(true);
        return t;
    };
    for (float spread : {0.0f, 35.0f, 180.0f}) {
        const Trace shown = run(true, spread), unshown = run(false, spread);
        EXPECT_EQ(unshown.counts, shown.counts) << spread;
        EXPECT_GE(shown.finishedAt, 30) << spread;
        EXPECT_EQ(unshown.finishedAt, shown.finishedAt) << spread;
        EXPECT_EQ(unshown.nextDraw, shown.nextDraw) << spread;
    }
}

TEST_F(EffectsTest, LetterboxKeepsTheCanvasProportions) {
    struct Case {
        int w, h;
        Window::Rect expect;
    };
    // The canvas has the proportions 1125 to 2436, and sizes are rounded down. At height 1080 the
    // width is 1080 * 1125 / 2436 = 498.8, so 498, with (1920 - 498) / 2 = 711 on the left. At
    // width 1080 the height is 2338.6, so 2338.
    const Case cases[] = {
        {1125, 2436, {0, 0, 1125, 2436}},
        {1920, 1080, {(1920 - 498) / 2, 0, 498, 1080}},   // landscape: side bars
        {1080, 3000, {0, (3000 - 2338) / 2, 1080, 2338}}, // taller phone: top and bottom bars
    };
    for (const Case& c : cases) {
        Window::Rect r = Window::CanvasRect(c.w, c.h);
        EXPECT_EQ(r.x, c.expect.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expect.y);
        EXPECT_EQ(r.width, c.expect.width);
        EXPECT_EQ(r.height, c.expect.height);
    }
}

TEST_F(EffectsTest, RenderContentErrorsNameThePlace) {
    // In order: an unknown texture, an unknown shape, too few segments for a sphere, a path that
    // leads out of the content folder, a near plane of 0, and fog that ends before it starts.
    const char* cases[] = {
        R"({"components": [{"type": "MeshRenderer", "materials": [{"texture": "no_such_texture"}]}]})",
        R"({"components": [{"type": "MeshRenderer", "mesh": {"shape": "pyramid"}}]})",
        R"({"components": [{"type": "MeshRenderer", "mesh": {"shape": "sphere", "segments": 1}}]})",
        R"({"components": [{"type": "ParticleSystem", "texture": "../etc/passwd"}]})",
        R"({"components": [{"type": "Camera", "nearClipPlane": 0}]})",
        R"({"components": [{"type": "RenderEnvironment", "fogStart": 100, "fogEnd": 50}]})",
    };
    for (const char* text : cases) {
        Json j;
        // The text must be valid JSON, so that the ContentError below comes from the values and
        // not from the syntax.
        ASSERT_TRUE(Json::Parse(text, j));
        EXPECT_THROW(Templates::Instantiate(j, "bad.json", nullptr), ContentError) << text;
    }
}

TEST_F(RenderFixture, ParticlesAndStickersDrawInTheirColour) {
    RenderSettings::SetShadowsEnabled(false);
    MakeCamera({0, 0, -6}, {0, 0, 0});
    GameObject* fx = world->CreateObject("Fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    // No speed, a constant size and a long life keep the burst of 20 in front of the camera, where
    // it covers the pixel in the middle of the picture.
    ps->speed = 0.0f;
    ps->burst = 20;
    ps->size = 3.0f;
    ps->endSize = 3.0f;
    ps->lifetime = 10.0f;
    ps->color = ps->endColor = {1, 0.1f, 0.1f, 1};
    // Automatic start is switched off so that the explicit Play is what sends out the burst.
    ps->playOnAwake = false;
    ps->Play();
    Draw();
    glm::vec3 c = At(c_W / 2, c_H / 2);
    // The limits are loose around the set colour (red 1, green 0.1), so blending and lighting may
    // shift it a little, but another colour would fail.
    EXPECT_GT(c.r, 0.6f);
    EXPECT_LT(c.g, 0.4f);
    // Particles are drawn through the dynamic geometry, so its vertex count shows that they were
    // really submitted.
    EXPECT_GT(renderer->stats().dynamicVertices, 0);
}
