// The browser side of the platform layer; see WebPlatform.h. Empty outside the browser build.
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"

#include <emscripten.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/InstanceLink.h"

namespace Engine::Web {
namespace {

// 0: the storage keeps the saves; 1: it is full; 2: the browser refuses it.
int g_storageCode = 0;

// An empty text means no problem. Codes other than 0 and 1 all read as refused storage.
std::string StorageText(int code) {
    switch (code) {
    case 0: return "";
    case 1: return "the browser's storage is full: progress is kept only until the page is closed";
    default:
        return "the browser does not keep saved data here (storage refused): progress is kept only until the page is "
               "closed";
    }
}

// A string the page's script made (allocated with _malloc), taken over and freed.
std::string Take(char* p) {
    // The script returns 0 for "nothing", which becomes an empty string here, so callers see both
    // the same way.
    if (!p) return "";
    std::string s(p);
    std::free(p);
    return s;
}

// The page-side halves (JavaScript; clang-format would split its operators).
// clang-format off
EM_JS(char*, js_page_link, (), {
    // The raw query value, decoded here so that a value that is not UTF-8 is told apart.
    var q = (typeof location != "undefined" && location.search) ? location.search.substring(1) : "";
    var out = null;
    q.split("&").forEach(function(part) {
        // forEach cannot be stopped early, so later parts are skipped: with "link=a&link=b" the
        // first value wins.
        if (out != null) return;
        var eq = part.indexOf("=");
        var name = eq < 0 ? part : part.substring(0, eq);
        if (name != "link") return;
        var raw = eq < 0 ? "" : part.substring(eq + 1);
        if (raw.length > 8192) {
            out = "\u0001long";
            return;
        }
        try {
            // Plus signs become spaces before decoding. In the other order an encoded "%2B" would
            // turn into a space too instead of a plus.
            out = decodeURIComponent(raw.split("+").join(" "));
        } catch (e) {
            out = "\u0001utf8";
        }
    });
    if (out == null) return 0;
    var n = lengthBytesUTF8(out) + 1;
    var p = _malloc(n);
    stringToUTF8(out, p, n);
    return p;
});

EM_JS(char*, js_string_result, (int which), {
    var s = "";
    try {
        if (which == 0) s = location.origin || "";
        if (which == 1) {
            var langs = (navigator.languages && navigator.languages.length) ? navigator.languages
                                                                            : [navigator.language || ""];
            s = String(langs[0] || "");
        }
    } catch (e) {
        s = "";
    }
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

// Leaves parsing to the browser, so the address is checked in the form the fetch will use. Returns
// scheme, host and origin on three lines, or 0 when the text is not an absolute URL. IPv6 hosts
// keep their brackets.
EM_JS(char*, js_parse_url, (const char* text), {
    var u;
    try {
        u = new URL(UTF8ToString(text));
    } catch (e) {
        return 0;
    }
    var s = u.protocol.replace(":", "") + "\n" + u.hostname + "\n" + u.origin;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

EM_JS(int, js_vibrate, (int ms), {
    try {
        if (typeof navigator != "undefined" && navigator.vibrate) return navigator.vibrate(ms) ? 1 : 0;
    } catch (e) {}
    return 0;
});

EM_JS(void, js_open_url, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
    } catch (e) {}
});

// Scales the page's value to device pixels: 20 at a ratio of 3 gives 60. Without the insets object
// it returns 0.
EM_JS(double, js_inset, (int side), {
    var i = Module["skidlarkInsets"];
    var dpr = (typeof window != "undefined" && window.devicePixelRatio) ? window.devicePixelRatio : 1;
    return i ? (i[side] || 0) * dpr : 0;
});

// The "| 0" turns a missing value into 0, which counts as working storage.
EM_JS(int, js_storage_code, (), { return Module["skidlarkStorageCode"] | 0; });

EM_JS(void, js_sync_storage, (), {
    if (Module["skidlarkSyncStorage"]) Module["skidlarkSyncStorage"]();
});

EM_JS(void, js_ended, (int restart), {
    if (Module["skidlarkEnded"]) Module["skidlarkEnded"](!!restart);
});

// clang-format on

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length, 0 for a byte that cannot start one.
        // 0xE2 >> 4 is 14, so E2 82 AC is three bytes, and both followers must begin with the bits
        // 10. A sequence cut off by the end of the text is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

} // namespace

void Start() {
    // Picks up the state the page has recorded so far; later changes arrive through
    // skidlark_web_storage.
    g_storageCode = js_storage_code();
    if (g_storageCode != 0) Log::Warning("[Web] " + StorageText(g_storageCode));
}

std::string SyncStorage() {
    js_sync_storage();
    // The text reflects the last code reported to the game. A copy that ends later updates it
    // through skidlark_web_storage.
    return StorageText(g_storageCode);
}

void Ended(bool restart) {
    if (restart) Log::Info("[Web] Starting again: the page reloads once the saves are stored");
    js_ended(restart ? 1 : 0);
}

std::string StorageProblem() { return StorageText(g_storageCode); }

// While storage has a problem, asks the page for another copy after every 10 seconds of
// accumulated realDt. The timer returns to 0 once storage works, so a new problem waits the full
// time again.
void Tick(float realDt) {
    static float s_sinceRetry = 0.0f;
    if (g_storageCode == 0) {
        s_sinceRetry = 0.0f;
        return;
    }
    s_sinceRetry += realDt;
    if (s_sinceRetry < 10.0f) return;
    s_sinceRetry = 0.0f;
    js_sync_storage();
}

// Returns the page address's link only after all checks pass, and an empty string otherwise. Each
// refusal is logged; a missing link is not.
std::string PageLink() {
    const std::string link = Take(js_page_link());
    if (link.empty()) return "";
    if (link == "\001long") {
        Log::Warning("[Web] The page address's link is too long; ignored");
        return "";
    }
    if (link == "\001utf8" || !ValidUtf8(link)) {
        Log::Warning("[Web] The page address's link is not UTF-8 text; ignored");
        return "";
    }
    // This limit counts UTF-8 bytes after decoding, unlike the script's, which counts characters
    // of the raw value.
    if (link.size() > InstanceLink::c_MaxLink) {
        Log::Warning("[Web] The page address's link is too long (" + std::to_string(link.size()) + " bytes); ignored");
        return "";
    }
    for (char ch : link)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
            Log::Warning("[Web] The page address's link holds control characters; ignored");
            return "";
        }
    // rfind from position 0 can match only at the start, so this tests the prefix. The logged part
    // is cut to 120 bytes, and control characters have been ruled out by now.
    if (link.rfind("skidlark://", 0) != 0) {
        Log::Warning("[Web] The page address's link is not a skidlark:// link; ignored: " + link.substr(0, 120));
        return "";
    }
    return link;
}

std::string PageOrigin() { return Take(js_string_result(0)); }

std::string LocaleString() {
    // "fr-FR" -> "fr_FR"; anything that is not letters and one dash is not a language tag.
    std::string tag = Take(js_string_result(1));
    std::string lang, country;
    size_t i = 0;
    // Reads up to 8 letters, so an overlong first part is seen as such below instead of being cut
    // to a plausible code.
    while (i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i])) && lang.size() < 8)
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++])));
    if (i < tag.size() && tag[i] == '-') {
        ++i;
        while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])) && country.size() < 8)
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(tag[i++])));
    }
    // Language codes have two or three letters; an empty tag therefore gives "en_US".
    if (lang.size() < 2 || lang.size() > 3) return "en_US";
    // Only a two-character second part counts as a country: "zh-Hans-CN" stops at "HANS" and gives
    // "zh", and "es-419" gives "es".
    return country.size() == 2 ? lang + "_" + country : lang;
}

bool Vibrate(float seconds) {
    // Limited to 0 to 5 seconds: 0.5 gives 500 ms and 9 gives 5000. A result of 0 ms returns false
    // without asking the browser.
    const int ms = static_cast<int>(std::lround(std::fmax(0.0f, std::fmin(seconds, 5.0f)) * 1000.0f));
    return ms > 0 && js_vibrate(ms) != 0;
}

void OpenURL(const std::string& url) { js_open_url(url.c_str()); }

Insets SafeAreaInsets() {
    Insets i;
    i.top = static_cast<float>(js_inset(0));
    i.right = static_cast<float>(js_inset(1));
    i.bottom = static_cast<float>(js_inset(2));
    i.left = static_cast<float>(js_inset(3));
    return i;
}

// The three outputs are written only on success; after false they keep their old values.
bool ParseUrl(const std::string& url, std::string& scheme, std::string& host, std::string& origin) {
    const std::string parts = Take(js_parse_url(url.c_str()));
    if (parts.empty()) return false;
    const size_t a = parts.find('\n');
    // When there is no first newline the search starts at npos and finds nothing; a + 1 would wrap
    // round to 0 and search from the beginning.
    const size_t b = parts.find('\n', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    scheme = parts.substr(0, a);
    host = parts.substr(a + 1, b - a - 1);
    origin = parts.substr(b + 1);
    return true;
}

} // namespace Engine::Web

// Called by the page's script when a copy of the save folder into IndexedDB ended.
extern "C" EMSCRIPTEN_KEEPALIVE void skidlark_web_storage(int code) {
    using namespace Engine;
    // Repeated codes end here, so retries that fail the same way do not log or report again.
    if (code == Web::g_storageCode) return;
    const bool was = Web::g_storageCode != 0;
    Web::g_storageCode = code;
    if (code != 0)
        Log::Warning("[Web] " + Web::StorageText(code));
    else if (was)
        Log::Info("[Web] The browser's storage keeps the saves again");
    // Also runs on recovery, where the text is empty.
    Prefs::Current().ReportStorageProblem(Web::StorageText(code));
}

// Log lines of the page's script, in the game's log (level 0 info, 1 warning, 2 error).
extern "C" EMSCRIPTEN_KEEPALIVE void skidlark_web_log(int level, const char* text) {
    // A null text gives a line with the prefix alone, since building a string from null is
    // undefined.
    const std::string line = std::string("[Web] ") + (text ? text : "");
    if (level >= 2)
        Engine::Log::Error(line);
    else if (level == 1)
        Engine::Log::Warning(line);
    else
        Engine::Log::Info(line);
}
#endif
