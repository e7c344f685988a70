/*
 * Keeps the strings of one locale in memory and answers key lookups from them. The first call to
 * Instance() builds the single object and loads its locale; Setup with reload and SelectLocale go
 * through the same LoadLocale, which reads the strings, then the fallback strings, then records
 * the choice and raises the change event. Locales are identified by English name, so a device's
 * language code is first turned into a name through c_Languages. The settings live beside the
 * instance, so Setup can store them before anything is loaded.
 */
#include "engine/localize/Localizer.h"

#include <memory>
#include <stdexcept>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/platform/Application.h"

namespace Engine {
namespace {
LocalizerSettings g_settings;
std::unique_ptr<Localizer> g_instance;
bool g_creating = false;

struct Language {
    const char* code;
    const char* name;
};
// The languages a device may report, by their English names (the names of the string files).
constexpr Language c_Languages[] = {
    {"en", "English"},    {"fr", "French"},    {"de", "German"},     {"es", "Spanish"},  {"it", "Italian"},
    {"pt", "Portuguese"}, {"nl", "Dutch"},     {"sv", "Swedish"},    {"da", "Danish"},   {"nb", "Norwegian"},
    {"no", "Norwegian"},  {"fi", "Finnish"},   {"pl", "Polish"},     {"cs", "Czech"},    {"hu", "Hungarian"},
    {"ro", "Romanian"},   {"el", "Greek"},     {"tr", "Turkish"},    {"ru", "Russian"},  {"uk", "Ukrainian"},
    {"ar", "Arabic"},     {"he", "Hebrew"},    {"hi", "Hindi"},      {"th", "Thai"},     {"vi", "Vietnamese"},
    {"id", "Indonesian"}, {"ms", "Malay"},     {"ja", "Japanese"},   {"ko", "Korean"},   {"zh", "Chinese"},
    {"ca", "Catalan"},    {"eu", "Basque"},    {"bg", "Bulgarian"},  {"hr", "Croatian"}, {"sk", "Slovak"},
    {"sl", "Slovenian"},  {"sr", "Serbian"},   {"lt", "Lithuanian"}, {"lv", "Latvian"},  {"et", "Estonian"},
    {"is", "Icelandic"},  {"af", "Afrikaans"},
};
} // namespace

// ASCII capitals are lowered first, so "FR" matches "fr". The whole code has to match: "fr-CA"
// gives "".
std::string Localizer::LanguageName(const std::string& isoCode) {
    std::string code;
    for (char c : isoCode) code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const Language& l : c_Languages)
        if (code == l.code) return l.name;
    return "";
}

// The first match wins, so "Norwegian" gives "nb" although "no" also reads as Norwegian.
std::string Localizer::LanguageCode(const std::string& name) {
    for (const Language& l : c_Languages)
        if (name == l.name) return l.code;
    return "";
}

Localizer& Localizer::Instance() {
    if (!g_instance) {
        if (g_creating) throw std::logic_error("[Localizer] used while it loads its first locale");
        g_creating = true;
        g_instance.reset(new Localizer());
        try {
            g_instance->LoadLocale(g_instance->CurrentLocale());
        } catch (...) {
            // Dropping the instance as well as the flag makes the next call load from scratch
            // instead of answering from an empty string table.
            g_creating = false;
            g_instance.reset();
            throw;
        }
        g_creating = false;
    }
    return *g_instance;
}

const LocalizerSettings& Localizer::Settings() { return g_settings; }

void Localizer::Setup(const LocalizerSettings& settings, bool reload) {
    // Stored before Instance() is called, because choosing and loading a locale both read
    // g_settings.
    g_settings = settings;
    if (!reload) return;
    Localizer& l = Instance();
    l.LoadLocale(l.CurrentLocale());
}

// References taken from Instance() earlier dangle after this. The locale stored in the preferences
// is kept.
void Localizer::Reset() {
    g_instance.reset();
    g_settings = LocalizerSettings{};
}

// Order of choice: the stored or loaded locale, the device language, the fallback. With nothing
// set, a device reporting "de" gives "German". Whether a string file exists is not checked here;
// LoadLocale deals with that.
std::string Localizer::CurrentLocale() const {
    std::string s = GetLocaleSetting();
    if (!s.empty()) return s;
    std::string name = LanguageName(Application::SystemLanguage());
    return name.empty() ? g_settings.FallbackLocale : name;
}

std::string Localizer::CurrentLanguageCode() const { return LanguageCode(CurrentLocale()); }

// With RestoreSelectedLocale off the stored locale is ignored, even though SetLocaleSetting still
// writes it.
std::string Localizer::GetLocaleSetting() const {
    if (g_settings.RestoreSelectedLocale) {
        std::string stored = Prefs::Current().GetString(LocaleSettingKey);
        if (!stored.empty()) return stored;
    }
    return m_currentLocale;
}

void Localizer::SetLocaleSetting(const std::string& locale) {
    m_currentLocale = locale;
    Prefs::Current().SetString(LocaleSettingKey, locale);
    Prefs::Current().Save();
    // Raised last, so a listener that asks for CurrentLocale() already gets the new one.
    OnLocaleDidChange.Invoke(locale);
}

std::map<std::string, std::string> Localizer::ReadStringFile(const std::string& text, const std::string& where) {
    Json doc;
    std::string error;
    if (!Json::Parse(text, doc, &error)) throw std::runtime_error("[Localizer] " + where + ": " + error);
    // A document that is not an object takes the same path as one without "strings" and gets the
    // same error.
    const Json* list = doc.IsObject() ? doc.Find("strings") : nullptr;
    if (!list || !list->IsArray())
        throw std::runtime_error("[Localizer] " + where + ": expected an object with a \"strings\" array");
    std::map<std::string, std::string> out;
    size_t i = 0;
    for (const Json& e : list->items()) {
        // Indices in messages count from 0: the third entry is strings[2].
        const std::string place = where + ": strings[" + std::to_string(i++) + "]";
        const Json* k = e.IsObject() ? e.Find("key") : nullptr;
        const Json* v = e.IsObject() ? e.Find("value") : nullptr;
        // An empty value is accepted, an empty key is not.
        if (!k || !k->IsString() || k->AsString().empty() || !v || !v->IsString())
            throw std::runtime_error("[Localizer] " + place +
                                     ": expected a non-empty string \"key\" and a string \"value\"");
        // emplace keeps the earlier entry and reports false for a repeated key, which would
        // otherwise go unnoticed.
        if (!out.emplace(k->AsString(), v->AsString()).second)
            throw std::runtime_error("[Localizer] " + place + ": the key '" + k->AsString() + "' is repeated");
    }
    return out;
}

void Localizer::LoadStrings(const std::string& locale) {
    const std::string name = g_settings.LocalizationFolder + locale;
    // A name that IsSafeName rejects is treated like a missing file and is never opened.
    std::optional<std::string> text = Resources::IsSafeName(name) ? Resources::LoadText(name, {".json"}) : std::nullopt;
    if (!text) throw std::runtime_error("[Localizer] No string file for locale '" + locale + "'.");
    // Parsed in full before the assignment, so a throw leaves m_strings and m_warned untouched.
    m_strings = ReadStringFile(*text, name);
    // A key already reported for the previous locale may be missing from this one too and should
    // be logged again.
    m_warned.clear();
}

// Nothing here stops the main locale from loading: a missing fallback file is passed over, a
// broken one is logged, and m_fallback stays empty. It is cleared first so that texts of an
// earlier fallback cannot linger.
void Localizer::LoadFallbackStrings() {
    m_fallback.clear();
    const std::string name = g_settings.LocalizationFolder + g_settings.FallbackLocale;
    if (!Resources::IsSafeName(name)) return;
    if (std::optional<std::string> text = Resources::LoadText(name, {".json"})) {
        try {
            m_fallback = ReadStringFile(*text, name);
        } catch (const std::exception& e) {
            Log::Error(e.what());
        }
    }
}

void Localizer::LoadLocale(const std::string& locale) {
    try {
        LoadStrings(locale);
        if (locale != g_settings.FallbackLocale)
            LoadFallbackStrings();
        else
            m_fallback.clear();
        // Recorded after the strings are in, so a locale that failed to load is not stored as the
        // selection.
        SetLocaleSetting(locale);
    } catch (const std::exception& e) {
        if (locale != g_settings.FallbackLocale)
            Log::Warning(std::string(e.what()) + " (" + g_settings.FallbackLocale + " is used instead)");
        LoadStrings(g_settings.FallbackLocale); // a failure here is a broken install: it propagates
        m_fallback.clear();
        // This also overwrites a stored selection whose file could not be loaded.
        SetLocaleSetting(g_settings.FallbackLocale);
    }
}

std::string Localizer::Localize(const std::string& key) {
    Localizer& l = Instance();
    auto it = l.m_strings.find(key);
    if (it != l.m_strings.end()) return it->second;
    // insert reports true the first time a key is seen, which limits the log to one warning per
    // key until the next load. The warning comes even when the fallback has the text.
    if (l.m_warned.insert(key).second)
        Log::Warning("[Localizer] String for key '" + key + "' cannot be localized for '" + l.CurrentLocale() +
                     "' locale.");
    auto fb = l.m_fallback.find(key);
    return fb != l.m_fallback.end() ? fb->second : key;
}

void Localizer::SelectLocale(const std::string& locale) {
    Localizer& l = Instance();
    // After a failed load the current locale is the fallback, so asking for the failed one again
    // retries its file.
    if (locale == l.CurrentLocale()) return;
    l.LoadLocale(locale);
}

// Looks at the current locale alone: a key found just in the fallback gives false, though Localize
// returns a text for it.
bool Localizer::Exists(const std::string& key) {
    const Localizer& l = Instance();
    return l.m_strings.count(key) != 0;
}

// One pass over the text, and inserted arguments are not scanned again, so an argument holding
// "{1}" appears as written. "{1} of {0}" with "5" and "2" gives "2 of 5".
std::string FormatText(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            size_t j = i + 1;
            size_t n = 0;
            // At most three digits are read, which keeps n at 999 or below; "{1000}" is therefore
            // left as text.
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 4)
                n = n * 10 + static_cast<size_t>(text[j++] - '0');
            if (j > i + 1 && j < text.size() && text[j] == '}' && n < args.size()) {
                out += args[n];
                // i now rests on the closing brace and the loop's ++i steps past it. When nothing
                // matches, just the '{' is copied and scanning goes on behind it, so "{{0}"
                // becomes "{" and the argument.
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string LocalizeFormat(const std::string& key, const std::vector<std::string>& args) {
    return FormatText(Localizer::Localize(key), args);
}

} // namespace Engine
