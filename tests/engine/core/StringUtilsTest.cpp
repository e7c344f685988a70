// Trim: the one blank-stripping rule the settings file, the remote defaults, the backend
// client and the pilot names all read their text with.
#include <gtest/gtest.h>

#include "engine/core/StringUtils.h"

TEST(StringUtilsTest, TrimStripsBlanksAtBothEndsOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"abc", "abc"},
        {"  abc", "abc"},
        {"abc\r\n", "abc"},
        {"\t a b \t", "a b"},
        {"key = value", "key = value"},
    };
    for (const auto& c : cases) EXPECT_EQ(Engine::Trim(c.in), c.out) << "input '" << c.in << "'";
}
