#pragma once
// Translates string keys into the texts of one locale. The locale is by default the device's
// language (from the locale settings), named in English ("English", "French", ...); each
// locale has one string file, LocalizationFolder + name (for example Localizations/French),
// holding { "strings": [ { "key": ..., "value": ... }, ... ] } with every key once.
// A locale without a file, or with a broken one, falls back to the fallback locale. A key the
// current locale lacks is logged once and shows the fallback locale's text (or the key itself
// when no file has it).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

struct LocalizerSettings {
    std::string FallbackLocale = "English";
    std::string LocalizationFolder = "Localizations/";
    // Start with the locale stored in the preferences instead of the device language.
    bool RestoreSelectedLocale = false;
};

class Localizer {
public:
    static constexpr const char* LocaleSettingKey = "localizer.locale.selected";

    // Created, with its locale loaded, on first use.
    static Localizer& Instance();
    static const LocalizerSettings& Settings();
    // Replaces the settings; with reload, loads CurrentLocale() again.
    static void Setup(const LocalizerSettings& settings, bool reload);
    static std::string Localize(const std::string& key);
    // Loads another locale (nothing when it is the current one).
    static void SelectLocale(const std::string& locale);
    static bool Exists(const std::string& key);

    // The stored or loaded locale when there is one, else the device language's name.
    std::string CurrentLocale() const;
    // The ISO code of the current locale ("fr" for French; "" when unknown).
    std::string CurrentLanguageCode() const;
    std::string GetLocaleSetting() const;
    void SetLocaleSetting(const std::string& locale);
    // LoadStrings then SetLocaleSetting; on failure the fallback locale instead.
    void LoadLocale(const std::string& locale);
    // Throws std::runtime_error for a missing or broken file or a repeated key; the strings
    // in use stay as they were then.
    void LoadStrings(const std::string& locale);
    const std::map<std::string, std::string>& Strings() const { return m_strings; }

    Event<const std::string&> OnLocaleDidChange;

    // "fr" -> "French"; an unknown code gives "" (so the fallback is used).
    static std::string LanguageName(const std::string& isoCode);
    static std::string LanguageCode(const std::string& name);
    // Reads a string file; throws std::runtime_error naming the problem.
    static std::map<std::string, std::string> ReadStringFile(const std::string& text, const std::string& where);
    // Forgets the loaded locale and the settings (tests start from a clean localizer).
    static void Reset();

private:
    Localizer() = default;
    void LoadFallbackStrings();
    std::string m_currentLocale;
    std::map<std::string, std::string> m_strings, m_fallback;
    std::set<std::string> m_warned;
};

// The same as Localizer::Localize, as a short call for code that sets texts.
inline std::string Localize(const std::string& key) { return Localizer::Localize(key); }
// The text of key with "{0}", "{1}", ... replaced by the arguments (translations may reorder
// them); a placeholder without an argument stays as it is.
std::string LocalizeFormat(const std::string& key, const std::vector<std::string>& args);
// The same replacement on a text that is already localised.
std::string FormatText(const std::string& text, const std::vector<std::string>& args);

} // namespace Engine
