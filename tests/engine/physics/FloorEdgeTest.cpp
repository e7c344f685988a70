// A floor laid from many boxes (a race road of pieces) must drive like one floor: a fast,
// spinning ball is not thrown up where two boxes meet, and still drops off the last one.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/physics/PhysicsTestWorld.h"

using namespace Engine;

namespace {
// Pieces along +z, each `length` long plus an overlap with the next, top at y = 0.
void Floor(PhysicsTestWorld& w, int pieces, float length, float overlap) {
    for (int k = 0; k < pieces; ++k) {
        auto* g = w.world.CreateObject("Piece");
        g->SetLayer(1);
        g->transform()->SetPosition({0.0f, -0.5f, length * (static_cast<float>(k) + 0.5f)});
        g->AddComponent<BoxCollider>()->size = {20.0f, 1.0f, length + overlap};
    }
}
} // namespace

TEST(FloorOfBoxes, AFastSpinningBallCrossesTheJoinsWithoutBeingThrownUpAndDropsOffTheEnd) {
    struct Case {
        const char* name;
        float overlap;
    };
    for (const Case& c : {Case{"overlapping pieces", 0.6f}, Case{"pieces end to end", 0.0f}}) {
        SCOPED_TRACE(c.name);
        PhysicsTestWorld w;
        Floor(w, 30, 3.0f, c.overlap); // 90 long
        auto* ball = w.Ball({0, 0.8f, 1.0f}, 0.8f);
        auto* rb = ball->GetComponent<Rigidbody>();
        w.Frames(1);
        rb->SetVelocity({0, 0, 30.0f});
        float fastestUp = 0.0f;
        bool dropped = false;
        for (int i = 0; i < 200 && !dropped; ++i) {
            // Driven like a car's sphere: spun forward harder than it rolls.
            rb->SetAngularVelocity({60.0f, 0.0f, 0.0f});
            rb->SetVelocity({0.0f, rb->velocity().y, 30.0f});
            w.Steps(1);
            const float z = ball->transform()->position().z;
            if (z < 88.0f) fastestUp = std::max(fastestUp, rb->velocity().y);
            dropped = ball->transform()->position().y < -2.0f;
        }
        EXPECT_LT(fastestUp, 0.5f);
        EXPECT_TRUE(dropped) << "the floor's real end is still an edge";
    }
}
