/*
 * Fans analytics calls out to a list of engines, each of which turns a call into its own record
 * format. The Analytics facade owns the engines and loops over them; an engine checks whether it
 * may collect, builds a JSON payload and hands it to Send. Send stamps the payload, keeps it in a
 * bounded queue shared by the engines and appends it to the engine's own file. Setup has to come
 * first, because with an empty list the logging calls reach nobody. The list and the queue are
 * shared without locks, so calls are expected from one thread.
 */
#include "game/analytics/Analytics.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/core/DateHelper.h"

namespace Quasar::Analytics {
namespace {
// A function-local static is built on first use, so code running during static initialisation can
// reach the list in any order.
std::vector<std::unique_ptr<AnalyticsEngine>>& Engines() {
    static std::vector<std::unique_ptr<AnalyticsEngine>> e;
    return e;
}
// One queue for all engines: records stay in sending order across them, and a busy engine can push
// out another's older records.
std::deque<Engine::Json>& Kept() {
    static std::deque<Engine::Json> r;
    return r;
}

// Adds the strings that are not empty, under their names.
void PutIfSet(Engine::Json& o, const char* name, const std::string& value) {
    if (!value.empty()) o[name] = value;
}

// The game-analytics service carries a float value only: text and out-of-range numbers do
// not convert.
std::optional<double> AsFloatValue(const Engine::Json& v) {
    if (v.IsBool()) return v.AsBool() ? 1.0 : 0.0;
    if (!v.IsNumber()) return std::nullopt;
    const double d = v.AsDouble();
    // The limit is checked in double precision, so 1e39 is refused. A value within the range is
    // returned as the double it was, not rounded to float.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return d;
}

// Typed parameters of the remote-services engine: integers as 64-bit integers, reals as
// doubles, anything else as its text.
Engine::Json Typed(const Engine::Json& v) {
    // Integers are tested first so that a count such as 5 keeps its integer type instead of going
    // through the real-number branch.
    if (v.IsInt()) return Engine::Json(static_cast<long long>(v.AsInt64()));
    if (v.IsNumber()) return Engine::Json(v.AsDouble());
    if (v.IsString()) return v;
    if (v.IsBool()) return Engine::Json(v.AsBool() ? "true" : "false");
    // Arrays, objects and null end up here as their serialised text.
    return Engine::Json(v.Dump());
}
} // namespace

// Any number other than 1 or 2, negatives included, becomes Unknown, so an unexpected value never
// counts as agreement.
Consent ConsentFromInt(int value) {
    if (value == 1) return Consent::Disagree;
    if (value == 2) return Consent::Agree;
    return Consent::Unknown;
}

// The engine's name becomes the file name unchanged, so it must be valid as one, and two engines
// with the same name would write to the same file.
std::string AnalyticsEngine::SinkPath() const {
    return Engine::Application::ProfileDir() + "/analytics/" + m_name + ".jsonl";
}

// Does not test consent itself; callers must do that first.
void AnalyticsEngine::Send(const std::string& kind, Engine::Json payload) const {
    Engine::Json line = Engine::Json::MakeObject();
    line["time"] = static_cast<long long>(Veko::Core::DateHelper::NowUnix());
    line["engine"] = m_name;
    line["kind"] = kind;
    line["data"] = std::move(payload);
    // Kept before the file is touched, so the record stays available in memory even when the disk
    // write fails.
    Kept().push_back(line);
    while (Kept().size() > Analytics::c_KeptRecords) Kept().pop_front();
    std::error_code ec;
    // The error_code form does not throw for a file system error. If the directory cannot be made,
    // the open below fails and the method returns.
    std::filesystem::create_directories(std::filesystem::path(SinkPath()).parent_path(), ec);
    // Append mode preserves lines from earlier sessions, and closing after each record flushes it
    // without waiting for the game to exit.
    FILE* f = std::fopen(SinkPath().c_str(), "a");
    if (!f) return; // a sink that cannot be written loses its events, never the game
    const std::string s = line.Dump();
    // The text is passed as an argument, not as the format, so a percent sign in an event name is
    // written literally.
    std::fprintf(f, "%s\n", s.c_str());
    std::fclose(f);
}

// ------------------------------------------------------------------ game analytics

void GameEventsEngine::Setup(Consent, ReadyCallback done) {
    // Consent is not read here; the callback from Analytics::Setup applies it. That callback runs
    // before this method returns.
    if (done) done(m_name);
}

void GameEventsEngine::LogEvent(const std::string& eventName) {
    if (Collecting()) Send("design", Engine::Json::MakeObject({{"event", eventName}}));
}

// The parameter name is dropped and only the number is recorded. A value of true is sent as 1.0,
// while a text value such as "forest" discards the whole event.
void GameEventsEngine::LogEvent(const std::string& eventName, const std::string&, const Engine::Json& value) {
    if (!Collecting()) return;
    std::optional<double> v = AsFloatValue(value);
    if (!v) return;
    Send("design", Engine::Json::MakeObject({{"event", eventName}, {"value", *v}}));
}

namespace {
// Empty parts are skipped, not kept as blanks: world "w1", no level and sublevel "s2" give
// ["w1","s2"].
Engine::Json Progression(const char* status, const std::string& world, const std::string& level,
                         const std::string& sublevel) {
    Engine::Json levels = Engine::Json::MakeArray();
    for (const std::string* s : {&world, &level, &sublevel})
        if (!s->empty()) levels.push_back(*s);
    Engine::Json o = Engine::Json::MakeObject({{"status", status}});
    o["levels"] = levels;
    return o;
}
} // namespace

void GameEventsEngine::LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) {
    // With all three parts empty there would be nothing to identify the progression, so no record
    // is sent.
    if (!Collecting() || (world.empty() && level.empty() && sublevel.empty())) return;
    Send("progression", Progression("start", world, level, sublevel));
}

void GameEventsEngine::LogLevelEnd(bool success, const std::string& world, const std::string& level,
                                   const std::string& sublevel, std::optional<int> score) {
    if (!Collecting() || (world.empty() && level.empty() && sublevel.empty())) return;
    Engine::Json o = Progression(success ? "complete" : "fail", world, level, sublevel);
    // Tests whether a score was given, not its value, so a score of 0 is still recorded.
    if (score) o["score"] = *score;
    Send("progression", o);
}

void GameEventsEngine::LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                              const std::string& itemId) {
    if (!Collecting()) return;
    Send("resource", Engine::Json::MakeObject({{"flow", "source"},
                                               {"currency", currency},
                                               {"amount", amount},
                                               {"item_type", itemType},
                                               {"item_id", itemId}}));
}

void GameEventsEngine::LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                               const std::string& itemId) {
    if (!Collecting()) return;
    // The amount keeps its sign, and the flow field alone tells spending from earning: spending 50
    // is recorded as 50 with "sink".
    Send("resource", Engine::Json::MakeObject({{"flow", "sink"},
                                               {"currency", currency},
                                               {"amount", amount},
                                               {"item_type", itemType},
                                               {"item_id", itemId}}));
}

// ------------------------------------------------------------------ social app events

void SocialEventsEngine::ActivateApp() const {
    // Uses its own pair of flags instead of Collecting(), so tracking of activations can be turned
    // off separately from consent.
    if (m_shouldTrackActivateApp && m_userConsent)
        Send("app_event", Engine::Json::MakeObject({{"event", "activate_app"}}));
}

void SocialEventsEngine::Setup(Consent consent, ReadyCallback done) {
    // The desktop stand-in of the SDK initialises at once.
    m_initialized = true;
    // Consent is set before ActivateApp, which tests the consent flag and would otherwise decide
    // on the old value.
    SetAnalyticsConsent(consent);
    ActivateApp();
    if (done) done(m_name);
}

// A resume that arrives before Setup only marks the engine as initialised. After that, each resume
// tries to record an activation.
void SocialEventsEngine::OnResume() {
    if (!m_initialized)
        m_initialized = true;
    else
        ActivateApp();
}

void SocialEventsEngine::LogEvent(const std::string& eventName) {
    if (Collecting()) Send("app_event", Engine::Json::MakeObject({{"event", eventName}}));
}

// The value keeps its JSON type here, unlike in the remote services engine, which converts it
// through Typed.
void SocialEventsEngine::LogEvent(const std::string& eventName, const std::string& parameterName,
                                  const Engine::Json& value) {
    if (!Collecting()) return;
    Engine::Json params = Engine::Json::MakeObject();
    params[parameterName] = value;
    Engine::Json o = Engine::Json::MakeObject({{"event", eventName}});
    o["params"] = params;
    Send("app_event", o);
}

void SocialEventsEngine::LogEvent(const std::string& eventName, const Engine::Json& parameters) {
    if (!Collecting()) return;
    Engine::Json o = Engine::Json::MakeObject({{"event", eventName}});
    o["params"] = parameters;
    Send("app_event", o);
}

// Empty parts are left out of the parameters. With all of them empty the event is still sent,
// unlike in the game analytics engine.
void SocialEventsEngine::LogLevelStart(const std::string& world, const std::string& level,
                                       const std::string& sublevel) {
    if (!Collecting()) return;
    Engine::Json p = Engine::Json::MakeObject();
    PutIfSet(p, "world", world);
    PutIfSet(p, "fb_level", level);
    PutIfSet(p, "sublevel", sublevel);
    LogEvent("level_start", p);
}

void SocialEventsEngine::LogLevelEnd(bool success, const std::string& world, const std::string& level,
                                     const std::string& sublevel, std::optional<int> score) {
    if (!Collecting()) return;
    // Success is a real boolean in this format; the remote services engine writes it as text.
    Engine::Json p = Engine::Json::MakeObject({{"fb_success", success}});
    PutIfSet(p, "world", world);
    PutIfSet(p, "fb_level", level);
    PutIfSet(p, "sublevel", sublevel);
    if (score) p["score"] = *score;
    LogEvent("fb_mobile_level_achieved", p);
}

// Only the amount survives: currency and item are dropped, so earnings in different currencies
// cannot be told apart in these records.
void SocialEventsEngine::LogEarnVirtualCurrency(const std::string&, double amount, const std::string&,
                                                const std::string&) {
    if (Collecting())
        Send("app_event", Engine::Json::MakeObject({{"event", "earn_credits"}, {"value_to_sum", amount}}));
}

void SocialEventsEngine::LogSpendVirtualCurrency(const std::string&, double amount, const std::string&,
                                                 const std::string&) {
    if (Collecting())
        Send("app_event", Engine::Json::MakeObject({{"event", "fb_mobile_spent_credits"}, {"value_to_sum", amount}}));
}

// ------------------------------------------------------------------ remote services analytics

void RemoteServicesEventsEngine::Setup(Consent, ReadyCallback done) {
    // On this path done is never called, so the facade neither applies its consent to this engine
    // nor reports it as ready.
    if (!m_dependenciesAvailable) {
        Engine::Log::Error("[Analytics] Could not resolve the remote services dependencies: unavailable");
        return;
    }
    // Set before the callback, which may log an event at once and needs the engine to be ready by
    // then.
    m_isReadyToUse = true;
    // The service answers on its own thread on a phone; here the answer is already on ours.
    if (done) done(m_name);
}

void RemoteServicesEventsEngine::LogEvent(const std::string& eventName) {
    if (Collecting()) Send("event", Engine::Json::MakeObject({{"event", eventName}}));
}

void RemoteServicesEventsEngine::LogEvent(const std::string& eventName, const std::string& parameterName,
                                          const Engine::Json& value) {
    if (!Collecting()) return;
    Engine::Json params = Engine::Json::MakeObject();
    params[parameterName] = Typed(value);
    Engine::Json o = Engine::Json::MakeObject({{"event", eventName}});
    o["params"] = params;
    Send("event", o);
}

void RemoteServicesEventsEngine::LogEvent(const std::string& eventName, const Engine::Json& parameters) {
    if (!Collecting()) return;
    Engine::Json params = Engine::Json::MakeObject();
    // Each member is converted by Typed: {"n":3,"ok":true} becomes 3 and "true". Parameters that
    // are not an object give an empty params object, and the event is still sent.
    if (parameters.IsObject())
        for (const auto& [k, v] : parameters.members()) params[k] = Typed(v);
    Engine::Json o = Engine::Json::MakeObject({{"event", eventName}});
    o["params"] = params;
    Send("event", o);
}

void RemoteServicesEventsEngine::LogLevelStart(const std::string& world, const std::string& level,
                                               const std::string& sublevel) {
    if (!Collecting()) return;
    Engine::Json p = Engine::Json::MakeObject();
    PutIfSet(p, "world", world);
    PutIfSet(p, "level_name", level);
    PutIfSet(p, "sublevel", sublevel);
    LogEvent("level_start", p);
}

void RemoteServicesEventsEngine::LogLevelEnd(bool success, const std::string& world, const std::string& level,
                                             const std::string& sublevel, std::optional<int> score) {
    if (!Collecting()) return;
    // Written as text, the same form Typed gives a boolean.
    Engine::Json p = Engine::Json::MakeObject({{"success", success ? "true" : "false"}});
    PutIfSet(p, "world", world);
    PutIfSet(p, "level_name", level);
    PutIfSet(p, "sublevel", sublevel);
    if (score) p["score"] = static_cast<long long>(*score);
    LogEvent("level_end", p);
}

// Both item fields are dropped here; the spending event below keeps the item id, under item_name.
// Going through LogEvent means the parameters are converted by Typed.
void RemoteServicesEventsEngine::LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string&,
                                                        const std::string&) {
    if (!Collecting()) return;
    LogEvent("earn_virtual_currency",
             Engine::Json::MakeObject({{"virtual_currency_name", currency}, {"value", amount}}));
}

void RemoteServicesEventsEngine::LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string&,
                                                         const std::string& itemId) {
    if (!Collecting()) return;
    LogEvent("spend_virtual_currency",
             Engine::Json::MakeObject({{"item_name", itemId}, {"virtual_currency_name", currency}, {"value", amount}}));
}

// ------------------------------------------------------------------ facade

void Analytics::Setup(Consent consent, std::vector<std::unique_ptr<AnalyticsEngine>> engines,
                      const ReadyCallback& onReady, const std::function<Consent()>& consentNow) {
    // Setting up again destroys the previous engines, so pointers obtained earlier from Find
    // become invalid.
    Engines().clear();
    for (auto& e : engines) Engines().push_back(std::move(e));
    // Setup starts only once the whole list is filled. An engine may answer at once, and its ready
    // callback can then log to all engines, though later ones may not be set up yet.
    for (auto& e : Engines()) {
        // The callback captures a bare pointer, so an engine that answers late must do so while it
        // is still in the list.
        AnalyticsEngine* engine = e.get();
        engine->Setup(consent, [engine, onReady, consent, consentNow](const std::string& id) {
            // Consent is asked for again when the engine answers, so a choice made in the meantime
            // wins over the one passed in. It is applied before onReady, which may log events.
            engine->SetAnalyticsConsent(consentNow ? consentNow() : consent);
            if (onReady) onReady(id);
        });
    }
}

// Tells that engines are installed, not that they have reported ready.
bool Analytics::IsSetup() { return !Engines().empty(); }

// Reaches only the engines installed at this moment; later ones get their consent through Setup.
void Analytics::SetAnalyticsConsent(Consent consent) {
    for (auto& e : Engines()) e->SetAnalyticsConsent(consent);
}
void Analytics::OnResume() {
    for (auto& e : Engines()) e->OnResume();
}
// Each engine decides for itself whether to record, so one call can produce records in some
// engines and none in others.
void Analytics::LogEvent(const std::string& eventName) {
    for (auto& e : Engines()) e->LogEvent(eventName);
}
void Analytics::LogEvent(const std::string& eventName, const std::string& parameterName, const Engine::Json& value) {
    for (auto& e : Engines()) e->LogEvent(eventName, parameterName, value);
}
void Analytics::LogEvent(const std::string& eventName, const Engine::Json& parameters) {
    for (auto& e : Engines()) e->LogEvent(eventName, parameters);
}
void Analytics::LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) {
    for (auto& e : Engines()) e->LogLevelStart(world, level, sublevel);
}
void Analytics::LogLevelEnd(bool success, const std::string& world, const std::string& level,
                            const std::string& sublevel, std::optional<int> score) {
    for (auto& e : Engines()) e->LogLevelEnd(success, world, level, sublevel, score);
}
void Analytics::LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                       const std::string& itemId) {
    for (auto& e : Engines()) e->LogEarnVirtualCurrency(currency, amount, itemType, itemId);
}
void Analytics::LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                        const std::string& itemId) {
    for (auto& e : Engines()) e->LogSpendVirtualCurrency(currency, amount, itemType, itemId);
}

// Clears memory only; lines already written to the engines' files remain.
void Analytics::Reset() {
    Engines().clear();
    Kept().clear();
}

// A live reference, not a snapshot: each Send adds to it and may drop the oldest records, so copy
// whatever must last.
const std::deque<Engine::Json>& Analytics::Records() { return Kept(); }

// Returns the first engine with that name, or null. The list keeps ownership, and the pointer is
// valid until the next Setup or Reset.
AnalyticsEngine* Analytics::Find(const std::string& name) {
    for (auto& e : Engines())
        if (e->Name() == name) return e.get();
    return nullptr;
}

} // namespace Quasar::Analytics
