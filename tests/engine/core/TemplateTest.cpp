// Templates: building, strict fields, errors that name the file and the place.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <chrono>

#include "tests/support/TestUtil.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"

using namespace Engine;

namespace {
// Reads its fields by hand in Deserialize and declares no table, so the tests can check each kind
// of value (number, whole number, string, colour) on that path. A key Deserialize does not ask for
// is still refused: "sped" gives an unknown field error.
class Tuned : public ComponentT<Tuned> {
public:
    static constexpr const char* c_TypeName = "TestTuned";
    float speed = 1.0f;
    int count = 0;
    std::string label;
    glm::vec4 color{1.0f};
    void Deserialize(const Fields& f) override {
        f.Get("speed", speed);
        f.Get("count", count);
        f.Get("label", label);
        f.Get("color", color);
    }
};
// Content names the class by c_TypeName, so a node asks for "TestTuned", not "Tuned". Without the
// registration the tests' nodes would fail with an unknown component type.
REGISTER_COMPONENT(Tuned)

// Fields from a table, one renamed beyond its prefix, one read by the hook; and a class that
// adds a field to its base's table.
class Tabled : public ComponentT<Tabled> {
public:
    static constexpr const char* c_TypeName = "TestTabled";
    enum class Mode { Slow, Fast };
    static const FieldTable& FieldList() {
        // Built once, on the first call, and handed out by reference after that. The keys are the
        // new spellings; an old one is "m_" plus the key, except for "switchedOn", whose old key
        // is "m_enabled".
        static const FieldTable table{
            Field("speed", &Tabled::m_speed),
            EnumField("mode", &Tabled::m_mode, {{"Slow", Mode::Slow}, {"Fast", Mode::Fast}}),
            Renamed(Field("switchedOn", &Tabled::m_on), "m_enabled"),
        };
        return table;
    }
    // The label stays out of the table on purpose: a key read here must be accepted beside the
    // table's keys, and its old spelling "m_label" must work too. The list of fields in an unknown
    // field error holds the table's keys only.
    void Deserialize(const Fields& f) override { f.Get("label", m_label); }
    float m_speed = 1.0f;
    Mode m_mode = Mode::Slow;
    bool m_on = false;
    std::string m_label;
};
REGISTER_COMPONENT(Tabled)

class TabledMore : public ComponentT<TabledMore, Tabled> {
public:
    static constexpr const char* c_TypeName = "TestTabledMore";
    static const FieldTable& FieldList() {
        // With leaves the base's const table as it is and yields a longer one, with the base's
        // fields first: speed, mode, switchedOn, count. The unknown field case below expects
        // exactly that order. The label is still read, by the Deserialize inherited from Tabled.
        static const FieldTable table = Tabled::FieldList().With({Field("count", &TabledMore::m_count)});
        return table;
    }
    int m_count = 0;
};
REGISTER_COMPONENT(TabledMore)

class TemplateTest : public TestSupport::WorldFixture {};

// Gives the content error's text, or "" when the build succeeds. A text that is not even JSON
// comes back as "parse: ...", so a slip in a test's own text shows up in the failure instead of
// looking like a content error. Exceptions of other types are not caught and fail the test.
std::string ErrorOf(const std::string& text) {
    Json node;
    std::string err;
    if (!Json::Parse(text, node, &err)) return "parse: " + err;
    try {
        Templates::Instantiate(node, "test.json", nullptr);
    } catch (const ContentError& e) {
        return e.what();
    }
    return "";
}
} // namespace

TEST_F(TemplateTest, BuildsNodesWithTransformsFieldsAndPaths) {
    Json node;
    ASSERT_TRUE(Json::Parse(R"({"name":"Car","position":[1,2,3],"rotation":[0,90,0],
        "children":[{"name":"Model","children":[{"name":"Wheels","children":[{"name":"WheelFrontL","position":[1,0,0],
        "components":[{"type":"TestTuned","speed":2.5,"count":3,"label":"x","color":"#ff0000"}]}]}]}]})",
                            node));
    GameObject* car = Templates::Instantiate(node, "inline", nullptr);
    // The path starts below the object it is asked of, so "Car" is not part of it.
    Transform* wheel = car->transform()->Find("Model/Wheels/WheelFrontL");
    ASSERT_NE(wheel, nullptr);
    Tuned* t = wheel->gameObject()->GetComponent<Tuned>();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->speed, 2.5f);
    EXPECT_EQ(t->count, 3);
    // "#ff0000" has no alpha digits and gives full alpha.
    EXPECT_EQ(t->color, glm::vec4(1, 0, 0, 1));
    // Rotated 90 degrees to the right: the wheel's local +X is world -Z.
    glm::vec3 p = wheel->position();
    // The car stands at (1, 2, 3) and the wheel's own offset (1, 0, 0) turns into (0, 0, -1), so
    // the wheel ends at (1, 2, 2). The turn goes through rounded trigonometry, hence the
    // tolerance.
    EXPECT_NEAR(p.x, 1.0f, 1e-4);
    EXPECT_NEAR(p.z, 2.0f, 1e-4);
    // A path whose last name is missing gives null even though "Model" itself exists.
    EXPECT_EQ(car->transform()->Find("Model/Nope"), nullptr);
}

TEST_F(TemplateTest, ContentErrorsNameThePlace) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each text must fail. A place is written as a path through the JSON, counting array entries
    // from 0. For a missing template the error names the template's file, not the file that asks
    // for it. The whole number cases sit one past either end of a 32-bit int: 2147483648 and
    // -2147483649. The speed -2e7 would fit a float easily, so the limit on numbers is tighter
    // than the type's own range.
    const Case cases[] = {
        {R"({"name":"A","components":[{"type":"NoSuchType"}]})",
         "test.json: /components/0/type: unknown component type 'NoSuchType'"},
        {R"({"name":"A","components":[{"type":"TestTuned","sped":3}]})", "/components/0/sped: unknown field 'sped'"},
        {R"({"name":"A","components":[{"type":"TestTuned","count":1.5}]})",
         "/components/0/count: expected a whole number"},
        {R"({"name":"A","children":[{"name":"B","position":[1,2]}]})",
         "/children/0/position: expected an array of 3 numbers"},
        {R"({"name":"A","layer":"Nowhere"})", "/layer: unknown layer 'Nowhere'"},
        {R"({"name":"A","colour":"red"})", "/colour: unknown node key 'colour'"},
        {R"({"name":"A","template":"does/not/exist"})", "templates/does/not/exist.json: template not found"},
        {R"({"name":"A","components":[{"type":"TestTuned","color":"#12"}]})", "/components/0/color: expected a colour"},
        // Numbers are range checked before they are converted.
        {R"({"name":"A","components":[{"type":"TestTuned","count":1e300}]})",
         "/components/0/count: number out of range"},
        {R"({"name":"A","components":[{"type":"TestTuned","count":2147483648}]})",
         "/components/0/count: number out of range"},
        {R"({"name":"A","components":[{"type":"TestTuned","count":-2147483649.0}]})",
         "/components/0/count: number out of range"},
        {R"({"name":"A","components":[{"type":"TestTuned","speed":1e308}]})",
         "/components/0/speed: number out of range"},
        {R"({"name":"A","components":[{"type":"TestTuned","speed":-2e7}]})",
         "/components/0/speed: number out of range"},
        {R"({"name":"A","children":[{"name":"B","position":[1,1e39,2]}]})",
         "/children/0/position: number out of range"},
        {R"({"name":"A","scale":1e300})", "/scale: number out of range"},
        {R"({"name":"A","components":[{"type":"TestTuned","color":[1,1,1e300]}]})",
         "/components/0/color: number out of range"},
    };
    for (const Case& c : cases) {
        // Counted before the build because some cases fail late: with the bad position on child B,
        // parent A comes first in the node, and neither may stay in the world.
        size_t before = m_world->ObjectCount();
        std::string err = ErrorOf(c.text);
        // The expected text is only a part of the message, as most cases leave out the file name
        // in front of the place.
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.text << " gave: " << err;
        EXPECT_EQ(m_world->ObjectCount(), before) << "a failed template must leave nothing behind: " << c.text;
    }
}

// Keys are read as written now, by the old "m_" spelling with one warning line per file, and
// refused when a node gives both spellings, an unknown key or a value of the wrong type.
TEST_F(TemplateTest, FieldTablesReadNewAndOldKeysAndRefuseTheRest) {
    struct Case {
        const char* fields; // the component entry's fields
        const char* error;  // part of the content error, or "" for none
        const char* warned; // the old keys the warning names, or "" for no warning
    };
    const Case cases[] = {
        {R"("speed":2,"mode":"Fast","switchedOn":true,"label":"x","count":3)", "", ""},
        {R"("m_speed":2,"m_mode":"Fast","m_enabled":true,"m_label":"x","m_count":3)", "",
         "(m_count, m_enabled, m_label, m_mode, m_speed)"},
        {R"("speed":2,"m_mode":"Fast","switchedOn":true,"label":"x","count":3)", "", "(m_mode)"},
        {R"("speed":2,"m_speed":3)", "/components/0/m_speed: both 'm_speed' and 'speed' are given", ""},
        {R"("switchedOn":true,"m_enabled":false)", "/components/0/m_enabled: both 'm_enabled' and 'switchedOn'", ""},
        {R"("label":"x","m_label":"y")", "/components/0/m_label: both 'm_label' and 'label'", ""},
        {R"("sped":2)", "/components/0/sped: unknown field 'sped' (the fields here: speed, mode, switchedOn, count)",
         ""},
        // The renamed field's old key is the one it had, not "m_" + its new name.
        {R"("m_switchedOn":true)", "/components/0/m_switchedOn: unknown field", ""},
        // Nor is "m_enabled" the component's own switch.
        {R"("m_enabled":true,"enabled":false,"speed":2,"mode":"Fast","label":"x","count":3)", "", "(m_enabled)"},
        {R"("speed":"fast")", "/components/0/speed: expected a number", ""},
        {R"("m_count":1.5)", "/components/0/m_count: expected a whole number", ""},
        {R"("mode":"Medium")", "/components/0/mode: unknown value 'Medium'", ""},
        {R"("m_label":4)", "/components/0/m_label: expected a string", ""},
    };
    // The old key warning comes once per file name, so each case gets a name of its own; with a
    // shared one the first warning would silence those of the later cases.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = "tabled_" + std::to_string(n++) + ".json";
        const std::string text = std::string(R"({"name":"A","components":[{"type":"TestTabledMore",)") + c.fields +
                                 "}]}";
        Json node;
        ASSERT_TRUE(Json::Parse(text, node)) << text;
        // Only lines logged from here on are counted, so warnings of earlier cases do not mix in.
        const uint64_t mark = Log::NextIndex();
        std::string error;
        GameObject* built = nullptr;
        // Built twice: the second build of a file warns no more.
        for (int round = 0; round < 2; ++round) try {
                // A refused node throws in both rounds and leaves built null. An error from either
                // round is kept, so a node that builds only once does not pass.
                built = Templates::Instantiate(node, file, nullptr);
            } catch (const ContentError& e) {
                error = e.what();
            }
        std::vector<std::string> warnings;
        for (const LogLine& line : Log::Since(mark))
            if (line.level == LogLevel::Warning) warnings.push_back(line.text);
        // Cases that expect an error end here: there is no object to look at, and their warnings
        // are not checked.
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << " gave: " << error;
            EXPECT_EQ(error.find(file), 0u) << error;
            continue;
        }
        // Asserted, not just expected, because built is dereferenced next.
        ASSERT_EQ(error, "") << c.fields;
        auto* t = built->GetComponent<TabledMore>();
        EXPECT_FLOAT_EQ(t->m_speed, 2.0f) << c.fields;
        EXPECT_EQ(t->m_mode, Tabled::Mode::Fast) << c.fields;
        EXPECT_TRUE(t->m_on) << c.fields;
        EXPECT_EQ(t->m_label, "x") << c.fields;
        EXPECT_EQ(t->m_count, 3) << c.fields;
        // One case alone switches the component off: its "m_enabled":true goes to m_on while its
        // "enabled":false is the component's own switch. The two must not be mixed up, so m_on is
        // true and enabled() false there.
        EXPECT_EQ(t->enabled(), !std::string(c.fields).starts_with(R"("m_enabled":true,"enabled":false)")) << c.fields;
        if (!*c.warned) {
            EXPECT_TRUE(warnings.empty()) << c.fields << " warned: " << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.fields;
        // The warning lists the old keys sorted by name, not in the order the node has them:
        // m_speed is written first and named last.
        EXPECT_NE(warnings[0].find(file + " uses old field keys " + c.warned), std::string::npos) << warnings[0];
    }
}

// No class's table has a key twice, one spelt the old way, or one of a component entry's own
// keys (a field "enabled" would be read as the component's switch).
TEST(FieldTableTest, EveryRegisteredTableHasPlainDistinctKeys) {
    // Walks what is registered in this test program, so a newly registered class is checked
    // without being added here.
    for (const std::string& type : ComponentRegistry::Names()) {
        std::unique_ptr<Component> c = ComponentRegistry::Create(type);
        const FieldTable* table = c->DeclaredFields();
        // Classes that read their fields by hand have no table to check.
        if (!table) continue;
        std::set<std::string> keys;
        for (const FieldTable::Entry& e : table->entries()) {
            EXPECT_TRUE(keys.insert(e.key).second) << type << " lists '" << e.key << "' twice";
            // The search is pinned to position 0, so only a leading "m_" counts; one further
            // inside a key is allowed.
            EXPECT_NE(e.key.rfind("m_", 0), 0u) << type << ": " << e.key;
            EXPECT_TRUE(e.key != "type" && e.key != "enabled" && e.key != "comment") << type << ": " << e.key;
        }
    }
}

TEST_F(TemplateTest, CloneCopiesComponentsAndInactiveChildren) {
    Json node;
    ASSERT_TRUE(Json::Parse(R"({"name":"A","components":[{"type":"TestTuned","speed":4}],
        "children":[{"name":"Hidden","active":false}]})",
                            node));
    GameObject* a = Templates::Instantiate(node, "inline", nullptr);
    // Changed after the build, so the clone shows whether it copies the live component (7) or
    // builds again from the node (4).
    a->GetComponent<Tuned>()->speed = 7.0f;
    GameObject* b = Instantiate(a);
    EXPECT_FLOAT_EQ(b->GetComponent<Tuned>()->speed, 7.0f);
    ASSERT_NE(b->transform()->Find("Hidden"), nullptr);
    EXPECT_FALSE(b->transform()->Find("Hidden")->gameObject()->activeSelf());
}

// A content file nested past the reader's depth is a content error naming the file and the
// place (it crashed the game before); one of many keys loads in linear time.
TEST(ResourcesTest, ContentFilesNestedTooDeepAreRefusedAndManyKeysLoadQuickly) {
    const TestSupport::TempDir tmp("deep");
    std::filesystem::create_directories(tmp.File("templates"));
    {
        std::ofstream out(tmp.File("templates/deep.json"));
        // The text before the first bracket takes 19 columns and the object is level 1, so the
        // bracket in column 19 + k opens level k + 1. Level 257, the first one refused, is k =
        // 256: column 275, as the error below says.
        out << "{\"name\":\"deep\",\"x\":" << std::string(30000, '[') << std::string(30000, ']') << "}";
    }
    {
        std::ofstream out(tmp.File("templates/wide.json"));
        out << "{\"name\":\"wide\"";
        for (int i = 0; i < 200000; ++i) out << ",\"k" << i << "\":" << i;
        out << "}";
    }
    // The roots are shared by the whole program, so the real content folder is set again at the
    // end.
    Resources::SetRoots({tmp.path()});
    try {
        Resources::LoadJson("templates/deep");
        ADD_FAILURE() << "a file 30,000 levels deep loaded";
    } catch (const ContentError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("templates/deep.json: line 1, column 275: nested deeper than 256 levels"),
                  std::string::npos)
            << what;
    }
    const auto start = std::chrono::steady_clock::now();
    auto wide = Resources::LoadJson("templates/wide");
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->GetInt("k199999"), 199999);
    // A generous limit meant to catch growth, not slowness: comparing each new key with all
    // earlier ones would take about 20 billion comparisons for 200,000 keys.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
}

TEST(ResourcesTest, NamesCannotLeaveTheContentFolder) {
    // Refused are absolute paths, "." and ".." steps, empty steps, backslashes, the empty name and
    // characters such as ";". A space is fine, as "car 1" below shows.
    for (const char* bad : {"../etc/passwd", "/etc/passwd", "a/../../b", "a//b", "", "a\\b", "x/./y", "name;rm"})
        EXPECT_FALSE(Resources::IsSafeName(bad)) << bad;
    for (const char* good : {"StateIds", "ids/StateIds", "Localizations/English", "templates/cars/car 1"})
        EXPECT_TRUE(Resources::IsSafeName(good)) << good;
}

TEST(JsonTest, KeepsMemberOrderAndReportsWhereParsingFailed) {
    Json j = Json::MakeObject();
    // The keys go in out of alphabetical order, so a sorted container would show in the dump.
    j["zeta"] = 1;
    j["alpha"] = "two";
    j["mid"] = Json::MakeArray({1.5, true, nullptr});
    EXPECT_EQ(j.Dump(), R"({"zeta":1,"alpha":"two","mid":[1.5,true,null]})");
    Json back;
    ASSERT_TRUE(Json::Parse(j.Dump(2), back));
    EXPECT_EQ(back, j);
    std::string err;
    // The value of "b" is missing on the third line, and the error has to count the line breaks to
    // say so.
    EXPECT_FALSE(Json::Parse("{\n  \"a\": 1,\n  \"b\": }", back, &err));
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    ASSERT_TRUE(Json::Parse(R"("tab\tquote\"")", back));
    EXPECT_EQ(back.AsString(), "tab\tquote\"");
}

TEST(TransformTest, PositiveYawTurnsRightAndEulerRoundTrips) {
    World w;
    GameObject* go = w.CreateObject("X");
    go->transform()->SetEulerAngles({0, 90, 0});
    glm::vec3 f = go->transform()->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5); // clockwise seen from above: forward swings to +X (right)
    EXPECT_NEAR(f.z, 0.0f, 1e-5);
    // All three axes are turned at once: with a single one, setting and reading could disagree on
    // the order of the axes and still pass.
    go->transform()->SetEulerAngles({30, 45, 10});
    glm::vec3 e = go->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 10, 1e-3);
    go->transform()->SetEulerAngles({20, 0, 0});
    EXPECT_LT(go->transform()->forward().y, 0.0f); // positive pitch puts the nose down
}

// Start-up's check builds every template once; while transient, what a build parsed leaves
// the cache when the build ends (a changed file reads anew), what was cached before stays.
TEST(TemplatesTest, TransientBuildsKeepNothingTheyParsed) {
    const TestSupport::TempDir tmp("transient");
    std::filesystem::create_directories(tmp.File("templates"));
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next read.
    auto write = [&tmp](const std::string& name, const std::string& text) {
        std::ofstream(tmp.File("templates/" + name + ".json")) << text;
    };
    write("kept", R"({"name":"kept","tag":"old"})");
    write("inner", R"({"name":"inner","tag":"old"})");
    write("outer", R"({"name":"outer","children":[{"template":"inner"}]})");
    Resources::SetRoots({tmp.path()});
    // Templates cached by earlier tests came from other roots and must not answer for these names.
    Templates::ClearCache();
    // This read also puts "kept" into the cache before the transient part begins.
    EXPECT_EQ(Templates::Get("kept").GetString("tag"), "old");

    Templates::SetTransient(true);
    // The outer template pulls in "inner" by name, so this one build parses both.
    Templates::Validate("outer");
    write("kept", R"({"name":"kept","tag":"new"})");
    write("inner", R"({"name":"inner","tag":"new"})");
    EXPECT_EQ(Templates::Get("inner").GetString("tag"), "new"); // parsed again
    EXPECT_EQ(Templates::Get("kept").GetString("tag"), "old");  // still the cached one
    // Written while still transient, after "new" was parsed: had that parse outlived the switch
    // below, the next Get would return "new".
    write("inner", R"({"name":"inner","tag":"newer"})");
    Templates::SetTransient(false); // drops what was parsed while transient
    EXPECT_EQ(Templates::Get("inner").GetString("tag"), "newer");
    write("inner", R"({"name":"inner","tag":"newest"})");
    EXPECT_EQ(Templates::Get("inner").GetString("tag"), "newer"); // cached as usual again

    // Cleared so that later tests do not get templates from the temporary folder.
    Templates::ClearCache();
    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
}
