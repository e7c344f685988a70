// The string files against what the game shows: every language has exactly the English keys
// in the house form, every template label the player reads is a key that exists, and the code
// that sets texts asks for keys that exist instead of writing English itself. A failure names
// the file and the key or label.
#include <gtest/gtest.h>

#include "engine/localize/Formats.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/localize/Localizer.h"
#include "game/services/MobileNotificationManager.h"
#include "game/ui/ContentText.h"
#include "tests/support/TestUtil.h"

namespace fs = std::filesystem;

namespace {

const std::string c_Content = SKIDLARK_CONTENT_DIR;
const std::string c_Source = fs::path(SKIDLARK_CONTENT_DIR).parent_path().string();

// Template labels with letters that are not words of any language.
const std::set<std::string> c_NotWords = {"v0.1"};

// Templates whose screens are being localised on their own (their labels are checked once
// they carry keys: an entry here that has no English label left makes the check fail, so the
// list only shrinks).
const std::set<std::string> c_PendingTemplates = {};

// Prefixes of the string keys: a code literal that looks like one must exist.
const std::regex c_KeyLiteral(
    R"(^(common|menu|garage|stage|trophy|hud|success|failed|reward|pause|ad|review|wallet|msg|notif|loading|career|lb|shop|refill|settings|survey|gdpr|name|lbl|url)\.[a-z0-9_.]+$)");

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Relative(const fs::path& p, const std::string& root) { return fs::relative(p, root).generic_string(); }

// Whether a label has letters once its markup (<size=..>, <sprite ..>, also a tag cut off by
// the end of a literal) is taken out.
bool HasLetters(const std::string& text) {
    static const std::regex tags("<[^>]*>?");
    const std::string plain = std::regex_replace(text, tags, "");
    for (size_t i = 0; i < plain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(plain[i]);
        if (std::isalpha(c) || c >= 0xC0) return true; // an ASCII letter or the start of an accented one
    }
    return false;
}

std::map<std::string, std::string> ReadStrings(const std::string& locale) {
    return Engine::Localizer::ReadStringFile(ReadFile(c_Content + "/Localizations/" + locale + ".json"),
                                             "Localizations/" + locale);
}

const std::map<std::string, std::string>& English() {
    static const std::map<std::string, std::string> strings = ReadStrings("English");
    return strings;
}

std::vector<fs::path> Files(const std::string& root, const std::vector<std::string>& exts) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && std::find(exts.begin(), exts.end(), e.path().extension().string()) != exts.end())
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A string value as the house formatter writes it (Python's json.dumps, non-ASCII kept):
// the engine's JSON writer escapes the same way.
std::string Quote(const std::string& s) { return Engine::Json(s).Dump(); }

std::vector<std::string> Locales() {
    std::vector<std::string> out;
    for (const fs::path& p : Files(c_Content + "/Localizations", {".json"})) out.push_back(p.stem().string());
    return out;
}

} // namespace

TEST(LocalizationContent, EveryLanguageHasExactlyTheEnglishKeysInTheHouseForm) {
    const std::vector<std::string> locales = Locales();
    for (const char* wanted : {"English", "French", "German", "Spanish"})
        EXPECT_NE(std::find(locales.begin(), locales.end(), wanted), locales.end()) << "no string file for " << wanted;
    ASSERT_FALSE(English().empty());
    for (const std::string& locale : locales) {
        SCOPED_TRACE("Localizations/" + locale + ".json");
        std::map<std::string, std::string> strings;
        try {
            strings = ReadStrings(locale);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        for (const auto& [key, value] : English())
            if (!strings.count(key)) ADD_FAILURE() << locale << " lacks the key '" << key << "'";
        for (const auto& [key, value] : strings) {
            if (!English().count(key)) ADD_FAILURE() << locale << " has the key '" << key << "' that English lacks";
            if (value.empty()) ADD_FAILURE() << locale << ": the key '" << key << "' is empty";
        }
        // The translation keeps every placeholder of the English text.
        for (const auto& [key, value] : strings) {
            auto en = English().find(key);
            if (en == English().end()) continue;
            for (int i = 0; i < 4; ++i) {
                const std::string ph = "{" + std::to_string(i) + "}";
                if ((en->second.find(ph) != std::string::npos) != (value.find(ph) != std::string::npos))
                    ADD_FAILURE() << locale << ": '" << key << "' and English differ in " << ph;
            }
        }
        std::string house = "{\"strings\": [\n";
        size_t n = 0;
        for (const auto& [key, value] : strings)
            house += "{\"key\": " + Quote(key) + ", \"value\": " + Quote(value) + "}" +
                     (++n < strings.size() ? ",\n" : "\n");
        house += "]}\n";
        EXPECT_TRUE(ReadFile(std::string(c_Content).append("/Localizations/").append(locale).append(".json")) == house)
            << locale << ".json is not in the house form: run tools/localization/format_strings.py";
    }
}

namespace {
// Every string value under v that looks like a string key is one English has.
void CheckKeyLikeValues(const Engine::Json& v, const std::string& rel) {
    if (v.IsString()) {
        const std::string& s = v.AsString();
        if (std::regex_match(s, c_KeyLiteral) && !English().count(s) && !English().count(s + ".other"))
            ADD_FAILURE() << rel << ": the value '" << s << "' looks like a string key but English lacks it";
    } else if (v.IsArray()) {
        for (const Engine::Json& i : v.items()) CheckKeyLikeValues(i, rel);
    } else if (v.IsObject()) {
        for (const auto& [k, i] : v.members()) CheckKeyLikeValues(i, rel);
    }
}

// The labels of one template file (rel): a label with a TextStaticLocalizer names a key
// English has and is authored with its English words; one without shows no words, unless
// its file is one still pending (noted in pendingWithWords).
struct TemplateLabels {
    std::string rel;
    std::set<std::string>& pendingWithWords;
    int labels = 0;

    void Node(const Engine::Json& n, const std::string& path) {
        if (!n.IsObject()) return;
        const Engine::Json* text = nullptr;
        const Engine::Json* localizer = nullptr;
        for (const Engine::Json& c : n["components"].items()) {
            const std::string type = c["type"].AsString("");
            if (type == "Text") text = &c;
            if (type == "TextStaticLocalizer") localizer = &c;
        }
        if (localizer)
            Localized(*localizer, text, path);
        else if (text)
            Unlocalized(*text, path);
        for (const Engine::Json& ch : n["children"].items()) Node(ch, path + "/" + ch["name"].AsString("?"));
    }
    void Localized(const Engine::Json& localizer, const Engine::Json* text, const std::string& path) {
        ++labels;
        const std::string key = localizer["stringKey"].AsString("");
        if (key.empty())
            ADD_FAILURE() << rel << " " << path << ": a TextStaticLocalizer without stringKey";
        else if (!English().count(key))
            ADD_FAILURE() << rel << " " << path << ": no English text for '" << key << "'";
        else if (text && (*text)["text"].AsString("") != English().at(key))
            ADD_FAILURE() << rel << " " << path << ": the authored text is not the English one of '" << key << "'";
        if (!text) ADD_FAILURE() << rel << " " << path << ": a TextStaticLocalizer without a Text";
    }
    void Unlocalized(const Engine::Json& text, const std::string& path) {
        const std::string t = text["text"].AsString("");
        if (!HasLetters(t) || c_NotWords.count(t)) return;
        if (c_PendingTemplates.count(rel))
            pendingWithWords.insert(rel);
        else
            ADD_FAILURE() << rel << " " << path << ": the label '" << t
                          << "' has no TextStaticLocalizer (a label set from code has no authored words)";
    }
};
} // namespace

TEST(LocalizationContent, TemplateLabelsThatShowWordsAreKeysThatExist) {
    int labels = 0;
    std::set<std::string> pendingWithWords;
    for (const fs::path& file : Files(c_Content + "/templates", {".json"})) {
        const std::string rel = Relative(file, c_Content + "/templates");
        Engine::Json doc;
        std::string error;
        if (!Engine::Json::Parse(ReadFile(file), doc, &error)) {
            ADD_FAILURE() << rel << ": " << error;
            continue;
        }
        // Walks the node tree; other string values that look like keys (a list of tips, the
        // reminders) must exist too.
        TemplateLabels check{rel, pendingWithWords};
        check.Node(doc, doc["name"].AsString(""));
        labels += check.labels;
        CheckKeyLikeValues(doc, rel);
    }
    EXPECT_GT(labels, 50);
    for (const std::string& rel : c_PendingTemplates)
        EXPECT_TRUE(pendingWithWords.count(rel))
            << rel << " has no English label left: take it off c_PendingTemplates so its keys are checked";
}

TEST(LocalizationContent, TranslatedRemindersHaveEveryVariant) {
    auto doc = Engine::Json::ParseOrNull(ReadFile(c_Content + "/templates/scenes/main.json"));
    int checked = 0;
    std::function<void(const Engine::Json&)> find = [&](const Engine::Json& n) {
        if (n.IsArray()) {
            for (const Engine::Json& i : n.items()) find(i);
            return;
        }
        if (!n.IsObject()) return;
        if (n["type"].AsString("") == "MobileNotificationManager")
            for (const Engine::Json& c : n["notifications"].items()) {
                if (!c["translated"].AsBool(false)) {
                    ADD_FAILURE() << "main.json: the reminder '" << c["id"].AsString("") << "' is not translated";
                    continue;
                }
                for (int i = c["indexMin"].AsInt(1); i <= c["indexMax"].AsInt(1); ++i)
                    for (const char* field : {"title", "body"}) {
                        const std::string key = MobileNotificationManager::PrepareId(c[field].AsString(""), i);
                        ++checked;
                        EXPECT_TRUE(English().count(key))
                            << "main.json: reminder '" << c["id"].AsString("") << "' needs the key '" << key << "'";
                    }
            }
        for (const auto& [k, v] : n.members()) find(v);
    };
    find(doc);
    EXPECT_GE(checked, 2);
}

TEST(LocalizationContent, ContentShownByNameHasItsKeys) {
    struct Source {
        const char* file;
        const char* list; // "" for a file holding one item
        const char* idField;
        bool tagLine;
    };
    std::vector<Source> sources = {{"progression/cars.json", "cars", "Id", true},
                                   {"progression/stickers.json", "stickers", "Id", false}};
    std::vector<std::string> levels;
    for (const fs::path& p : Files(c_Content + "/levels", {".json"}))
        levels.push_back("levels/" + p.filename().string());
    int checked = 0;
    auto need = [&](const std::string& where, const std::string& key) {
        ++checked;
        EXPECT_TRUE(English().count(key)) << where << " needs the key '" << key << "'";
    };
    for (const Source& s : sources) {
        auto doc = Engine::Json::ParseOrNull(ReadFile(c_Content + "/" + s.file));
        ASSERT_TRUE(doc[s.list].IsArray()) << s.file;
        for (const Engine::Json& item : doc[s.list].items()) {
            const std::string id = item[s.idField].AsString("");
            need(s.file, ContentText::NameKey(id));
            if (s.tagLine) need(s.file, ContentText::TagLineKey(id));
        }
    }
    for (const std::string& file : levels) {
        auto doc = Engine::Json::ParseOrNull(ReadFile(std::string(c_Content).append("/").append(file)));
        const std::string id = doc["LevelId"].AsString("");
        need(file, ContentText::NameKey(id));
        need(file, ContentText::TagLineKey(id));
    }
    // Weapons are named by the reward screens from their bonus id.
    auto unlocks = ReadFile(c_Content + "/progression/unlocks.json");
    std::regex bonus("\"((bonus|malus)_[a-z_]+)\"");
    for (auto it = std::sregex_iterator(unlocks.begin(), unlocks.end(), bonus); it != std::sregex_iterator(); ++it)
        need("progression/unlocks.json", ContentText::NameKey((*it)[1]));
    EXPECT_GT(checked, 20);
}

namespace {

// The argument text of the call whose "(" is at open (up to its matching ")").
std::string Argument(const std::string& src, size_t open) {
    int depth = 0;
    bool str = false;
    for (size_t i = open; i < src.size(); ++i) {
        const char c = src[i];
        if (str) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                str = false;
            continue;
        }
        if (c == '"')
            str = true;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return src.substr(open + 1, i - open - 1);
    }
    return src.substr(open + 1);
}

// The string literals of a piece of code, with their escapes kept as written.
std::vector<std::string> Literals(const std::string& code) {
    std::vector<std::string> out;
    static const std::regex lit(R"re("((?:[^"\\\n]|\\.)*)")re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), lit); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The code without the arguments of the localisation calls inside it.
std::string WithoutLocalizeCalls(std::string code) {
    static const std::regex call(R"(\b(Localize|LocalizeFormat|LocalizePlural|FormatText)\s*\()");
    std::smatch m;
    std::string out;
    while (std::regex_search(code, m, call)) {
        const size_t open = static_cast<size_t>(m.position(0) + m.length(0) - 1);
        out += code.substr(0, static_cast<size_t>(m.position(0)));
        const std::string arg = Argument(code, open);
        code = code.substr(std::min(code.size(), open + arg.size() + 2));
    }
    return out + code;
}

std::string LineOf(const std::string& src, size_t pos) {
    return std::to_string(std::count(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(pos), '\n') + 1);
}

} // namespace

TEST(LocalizationContent, CodeAsksForKeysThatExistAndWritesNoEnglishItself) {
    static const std::regex localize(R"re(\b(Localize|LocalizeFormat|LocalizePlural)\s*\(\s*"([^"]*)")re");
    static const std::regex setter(R"(\b(SetText|MessageView::Show)\s*\()");
    int keys = 0, setters = 0;
    for (const char* dir : {"game", "engine"})
        for (const fs::path& file : Files(c_Source + "/" + dir, {".cpp", ".h"})) {
            const std::string rel = Relative(file, c_Source);
            const std::string src = ReadFile(file);
            for (auto it = std::sregex_iterator(src.begin(), src.end(), localize); it != std::sregex_iterator(); ++it) {
                ++keys;
                // A plural family is asked for by its stem: its "other" form must exist.
                const std::string key = (*it)[2].str() + ((*it)[1] == "LocalizePlural" ? ".other" : "");
                EXPECT_TRUE(English().count(key)) << rel << ":" << LineOf(src, static_cast<size_t>(it->position(0)))
                                                  << ": no English text for '" << key << "'";
            }
            // Keys kept in tables (the HUD's banners, the log lines).
            for (const std::string& lit : Literals(src))
                if (std::regex_match(lit, c_KeyLiteral)) {
                    ++keys;
                    EXPECT_TRUE(English().count(lit) || English().count(lit + ".other"))
                        << rel << ": the literal '" << lit << "' looks like a key English lacks";
                }
            for (auto it = std::sregex_iterator(src.begin(), src.end(), setter); it != std::sregex_iterator(); ++it) {
                const size_t open = static_cast<size_t>(it->position(0) + it->length(0) - 1);
                // Declarations and definitions of the setters themselves take no literal.
                const std::string arg = WithoutLocalizeCalls(Argument(src, open));
                ++setters;
                for (const std::string& lit : Literals(arg))
                    if (HasLetters(lit))
                        ADD_FAILURE() << rel << ":" << LineOf(src, open) << ": " << (*it)[1].str()
                                      << " is given the text \"" << lit << "\" (use a key with Engine::Localize)";
            }
        }
    EXPECT_GT(keys, 20);
    EXPECT_GT(setters, 20);
}

// The scan above in small: what it flags and what it lets through.
TEST(LocalizationContent, TheSetterScanTellsWordsFromMarkup) {
    struct Case {
        const char* code;
        bool flagged;
    } cases[] = {
        {R"(t->SetText("CARS LEFT"))", true},
        {R"(t->SetText(a ? "MAX" : std::to_string(n)))", true},
        {R"(t->SetText(Engine::Localize("hud.cars_left")))", false},
        {R"(t->SetText(std::to_string(n) + " <sprite name=\"bolt\">"))", false},
        {R"(t->SetText(Engine::FormatText(m, {"<color=#" + hex + ">" + name + "</color>"})))", false},
        {R"(t->SetText("--:--:--"))", false},
        {R"(t->SetText("RANK " + n))", true},
        {R"(t->SetText("Énergie"))", true},
    };
    for (const Case& c : cases) {
        const std::string code = c.code;
        const std::string arg = WithoutLocalizeCalls(Argument(code, code.find('(')));
        bool flagged = false;
        for (const std::string& lit : Literals(arg)) flagged = flagged || HasLetters(lit);
        EXPECT_EQ(flagged, c.flagged) << c.code;
    }
}

TEST(LocalizationContent, TextsSetFromCodeFollowTheLanguage) {
    TestSupport::UseLocale("German");
    ASSERT_EQ(Engine::Localizer::Instance().CurrentLocale(), "German");
    EXPECT_EQ(ContentText::Name("arena_moon"), "Mondbasis");
    EXPECT_EQ(ContentText::RankGauge(4), "RANG\n<size=250%>4</size>");
    EXPECT_EQ(Engine::LocalizeFormat("hud.out.2", {"Max"}), "Max ist explodiert");
    Engine::Localizer::SelectLocale("French");
    // French counts 0 and 1 as singular.
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 3), "DISPO DANS\n3 RANGS");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 1), "DISPO DANS\n1 RANG");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 0), "DISPO DANS\n0 RANG");
    EXPECT_EQ(Engine::Formats::RaceTime(83.456f), "1:23,46");
    EXPECT_EQ(ContentText::OrdinalSuffix(1), "er");
    Engine::Localizer::Reset();
}
