// The link opener only hands web addresses to the browser: addresses come from content, the
// remote configuration and translated texts, and must never start another program.
#include <gtest/gtest.h>

#include "engine/platform/Application.h"

using Engine::Application;

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    const bool wasHeadless = Application::IsHeadless();
    Application::SetHeadless(true); // logged, not handed to a browser
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://skidlark.invalid/support", true},
        {"http://skidlark.invalid/a?b=c&d=%20", true},
        {"HTTPS://SKIDLARK.INVALID/", true},
        {"", false},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"app-settings:", false},
        {"mailto:help@skidlark.invalid", false},
        {"--help https://skidlark.invalid", false},
        {" https://skidlark.invalid", false},
        {"https://skidlark.invalid/a b", false},
        {"https://skidlark.invalid/\n--new-window", false},
        {"httpsx://skidlark.invalid", false},
    };
    Application::OpenURL("https://skidlark.invalid/before");
    std::string last = Application::LastOpenedURL();
    for (const Case& c : cases) {
        EXPECT_EQ(Application::OpenURL(c.url), c.opened) << c.url;
        if (c.opened) last = c.url;
        EXPECT_EQ(Application::LastOpenedURL(), last) << "a refused address is not kept: " << c.url;
    }
    Application::SetHeadless(wasHeadless);
}
