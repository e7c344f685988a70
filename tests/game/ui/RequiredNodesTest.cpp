// The nodes a view or widget needs from its template: a renamed node stops the start-up
// check of that template with a content error naming the template and the path, instead of
// leaving a null (a dead button) for the middle of a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ToggleButton.h"

namespace {

// Puts a content folder of the test's own in front of the game's, so that a template written there
// is found first and the others still come from the game.
class RequiredNodesTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_content = m_dir + "/content";
        Engine::Resources::SetRoots({m_content, SKIDLARK_CONTENT_DIR});
        // The cache outlives a change of roots, so a template loaded earlier could be returned in
        // place of the test's copy.
        Engine::Templates::ClearCache();
    }
    void TearDown() override {
        // The roots are global: left as they were, later tests would look in this test's folder.
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
        Engine::Templates::ClearCache();
        WorldFixture::TearDown();
    }
    // A copy of the game's template with one node renamed, shadowing the real one.
    void WriteRenamed(const std::string& name, const std::string& from, const std::string& to) {
        std::ifstream in(std::string(SKIDLARK_CONTENT_DIR) + "/templates/" + name + ".json");
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // The closing quote keeps "Tip" from matching a longer name that starts with it. The match
        // also relies on the single space after the colon in the template files.
        const std::string key = "\"name\": \"" + from + "\"";
        size_t at = text.find(key);
        // On failure this leaves the helper before a copy is written, but the calling test goes
        // on.
        ASSERT_NE(at, std::string::npos) << name << " has no node " << from;
        text.replace(at, key.size(), "\"name\": \"" + to + "\"");
        std::filesystem::path out = m_content + "/templates/" + name + ".json";
        // Names such as "ui/views/wallet" hold folders, which opening an output file does not
        // create.
        std::filesystem::create_directories(out.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the template is read again.
        std::ofstream(out) << text;
    }
    std::string m_content;
};

TEST_F(RequiredNodesTest, ARenamedNodeFailsTheStartUpCheckNamingTemplateAndPath) {
    struct Case {
        const char* templ;
        const char* node;
        const char* path; // as the component asks for it
    };
    const Case cases[] = {
        {"ui/views/wallet", "Coins", "SafeArea/Header/Coins"}, {"ui/views/wallet", "Chrono", "Chrono"},
        {"ui/views/loading", "Tip", "SafeArea/Tip"},           {"ui/fade", "Black", "Mask/Black"},
        {"ui/widgets/virtual_stick", "Stick", "Stick"},        {"arenas/canyon", "CarDummy", "CarDummy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        Engine::Templates::ClearCache();
        // The unchanged template must pass first, so that the error below can only come from the
        // renamed node.
        EXPECT_NO_THROW(Engine::Templates::Validate(c.templ)) << "the game's own template passes";
        WriteRenamed(c.templ, c.node, std::string(c.node) + "Renamed");
        // The check above may have cached the game's template, which would hide the renamed copy.
        Engine::Templates::ClearCache();
        try {
            Engine::Templates::Validate(c.templ);
            ADD_FAILURE() << "a renamed node passed the check";
        } catch (const Engine::ContentError& e) {
            EXPECT_EQ(e.file(), "templates/" + std::string(c.templ) + ".json");
            // The quotes make the whole path match: 'Chrono' would not be satisfied by a longer
            // path ending in it.
            EXPECT_NE(std::string(e.what()).find("'" + std::string(c.path) + "'"), std::string::npos) << e.what();
        }
        // The wallet has two rows: if the copy with Coins renamed stayed, the second row's first
        // check would read it and fail.
        std::filesystem::remove(m_content + "/templates/" + c.templ + ".json");
    }
}

TEST_F(RequiredNodesTest, ATemplateBuiltInAPlayingSceneLeavesNothingHalfBuilt) {
    Engine::Json j;
    ASSERT_TRUE(Engine::Json::Parse(R"({"name": "Pad", "components": [{"type": "VirtualStick"}],
                                        "children": [{"name": "Knob"}]})",
                                    j));
    try {
        // The tree is passed in already parsed; the path given here is the name the error reports
        // as its file.
        Engine::Templates::Instantiate(j, "templates/test_pad.json", nullptr);
        ADD_FAILURE() << "a stick without its Stick node was built";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.file(), "templates/test_pad.json");
        // The place points into the JSON: the first entry of the root's component list, the stick
        // that asked for the node.
        EXPECT_EQ(e.place(), "/components/0");
        EXPECT_NE(std::string(e.what()).find("'Stick'"), std::string::npos) << e.what();
    }
    Engine::GameObject* pad = m_world->Find("Pad");
    // Two outcomes are accepted: the object is gone, or it can still be found but is inactive.
    EXPECT_TRUE(!pad || !pad->activeInHierarchy()) << "the broken tree stays in the scene";
}

TEST_F(RequiredNodesTest, ANodeWithoutTheComponentAskedForIsRefusedToo) {
    // Built by code: the error names the object, as there is no template file.
    Engine::GameObject* root = m_world->CreateObject("Toggle");
    root->AddComponent<Engine::RectTransform>();
    Engine::GameObject* bg = m_world->CreateObject("Background", root->transform());
    bg->AddComponent<Engine::RectTransform>();
    m_world->CreateObject("Cursor", bg->transform())->AddComponent<Engine::RectTransform>();
    try {
        // Added last, because the nodes are looked up during this call. Background and Cursor both
        // exist by now, so what is refused is the missing Image and not a missing node.
        root->AddComponent<Veko::UI::ToggleButton>();
        ADD_FAILURE() << "a track without its image passed";
    } catch (const Engine::ContentError& e) {
        std::string what = e.what();
        EXPECT_EQ(e.file(), "object 'Toggle'");
        EXPECT_NE(what.find("ToggleButton"), std::string::npos) << what;
        EXPECT_NE(what.find("'Background'"), std::string::npos) << what;
        EXPECT_NE(what.find("has no Image"), std::string::npos) << what;
    }
}

} // namespace
