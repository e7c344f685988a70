/*
 * Checks that the economy data shipped in the content folder passes its validation.
 */
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "game/progression/EconomyContent.h"

TEST(EconomyContent, ShippedEconomyValidates) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    EXPECT_NO_THROW(EconomyContent::Validate());
}
