// The effects' generator: what only shows or sounds draws apart from the game's generator,
// so a run that leaves the effects out plays the same matches as one that shows them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Rng.h"

namespace {
std::vector<float> MainDraws(int effectDrawsBetween) {
    Engine::Rng::Seed(42);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        for (int k = 0; k < effectDrawsBetween; ++k) Engine::EffectRng::Range(0.0f, 1.0f);
        out.push_back(Engine::Rng::Range(-5.0f, 5.0f));
        out.push_back(static_cast<float>(Engine::Rng::Range(0, 1000)));
    }
    return out;
}
} // namespace

TEST(RngTest, EffectDrawsLeaveTheGameSequenceAlone) {
    const std::vector<float> alone = MainDraws(0);
    EXPECT_EQ(MainDraws(1), alone);
    EXPECT_EQ(MainDraws(7), alone);
}

TEST(RngTest, SeedReplaysBothGeneratorsAndTheyDiffer) {
    auto effects = [] {
        std::vector<int> out;
        out.reserve(20);
        for (int i = 0; i < 20; ++i) out.push_back(Engine::EffectRng::Range(0, 1 << 30));
        return out;
    };
    auto game = [] {
        std::vector<int> out;
        out.reserve(20);
        for (int i = 0; i < 20; ++i) out.push_back(Engine::Rng::Range(0, 1 << 30));
        return out;
    };
    Engine::Rng::Seed(9);
    const std::vector<int> e1 = effects();
    const std::vector<int> g1 = game();
    Engine::Rng::Seed(9);
    EXPECT_EQ(game(), g1); // the order of draws across the two does not matter
    EXPECT_EQ(effects(), e1);
    EXPECT_NE(e1, g1);
    Engine::Rng::Seed(10);
    EXPECT_NE(effects(), e1);
}

TEST(RngTest, EffectRangesKeepTheirBounds) {
    Engine::Rng::Seed(3);
    for (int i = 0; i < 2000; ++i) {
        const float f = Engine::EffectRng::Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
        const int n = Engine::EffectRng::Range(4, 9);
        EXPECT_GE(n, 4);
        EXPECT_LT(n, 9);
    }
    EXPECT_EQ(Engine::EffectRng::Range(5, 5), 5);
    EXPECT_EQ(Engine::EffectRng::Range(2.0f, 2.0f), 2.0f);
}
