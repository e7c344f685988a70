/*
 * Starts the remote configuration service, decides when the game may go on, and converts values to
 * the type a caller asks for. Init leads through the dependency check to InitializeService, which
 * starts a fetch and, beside it, RaceRoutine; whichever ends first, the answer or the time limit,
 * leads to NotifyReady. A successful fetch sets m_fetchedFromRemote and activates the new values a
 * frame later. The typed getters share one pattern: ask the service if that flag is set, and fall
 * back to m_defaultValues when the key is absent or its value does not convert.
 */
#include "game/services/RemoteConfigManager.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/services/BackendManager.h"

REGISTER_COMPONENT(RemoteConfigManager)

using Engine::Json;
using Engine::Log;
using Engine::Trim;

namespace {

// Accepts whole numbers in three forms: an integer, a double without a fraction, or a string that
// is a number from end to end. So 3.0 and " 12 " convert, while 3.5 and "12x" are refused.
bool ToInt64(const Json& v, int64_t& out) {
    if (v.IsInt()) {
        out = v.AsInt64();
        return true;
    }
    if (v.type() == Json::Type::Double) {
        double d = v.AsDouble();
        // The limit lies just below 2^63, about 9.22e18, so the cast that follows cannot overflow.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    if (v.IsString()) {
        std::string t = Trim(v.AsString());
        auto res = std::from_chars(t.data(), t.data() + t.size(), out);
        // from_chars stops at the first character it cannot use, so success alone is not enough:
        // the end pointer must also have reached the end of the text.
        return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
    }
    return false;
}

bool ToDouble(const Json& v, double& out) {
    if (v.IsNumber()) {
        out = v.AsDouble();
        return true;
    }
    if (v.IsString()) {
        std::string t = Trim(v.AsString());
        if (t.empty()) return false;
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        // strtod also reads "inf" and "nan" and returns infinity on overflow; the finite check
        // refuses them all, and the end check refuses trailing text.
        return end && *end == '\0' && std::isfinite(out);
    }
    return false;
}

// Integers are compared through their decimal text, so 1 and 0 convert but 2 does not. A blank
// string counts as false, and a double is refused.
bool ToBool(const Json& v, bool& out) {
    if (v.IsBool()) {
        out = v.AsBool();
        return true;
    }
    std::string t;
    if (v.IsInt())
        t = std::to_string(v.AsInt64());
    else if (v.IsString())
        t = Trim(v.AsString());
    else
        return false;
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on") {
        out = true;
        return true;
    }
    if (t == "0" || t == "false" || t == "f" || t == "no" || t == "n" || t == "off" || t.empty()) {
        out = false;
        return true;
    }
    return false;
}

Json Boxed(const RemoteValue& v) {
    if (auto* i = std::get_if<int>(&v)) return Json(*i);
    if (auto* f = std::get_if<float>(&v)) return Json(static_cast<double>(*f));
    return Json(std::get<std::string>(v));
}

} // namespace

const Engine::FieldTable& RemoteConfigManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("timeOut", &RemoteConfigManager::m_timeOut),
    };
    return table;
}

void RemoteConfigManager::Awake() {
    if (!RegisterSingleton()) return;
}

std::map<std::string, RemoteValue> RemoteConfigManager::DefaultTable() {
    using K = ConstantKeys;
    // The literal's type picks the stored alternative, so 7200 is kept as an int even though
    // ScheduleEnergyFull reads that key as a float; the getters convert between the types.
    return {
        {K::RC_EnergyArenaCost, 1},
        {K::RC_EnergyMaxCapacity, 10},
        {K::RC_EnergyFirstCapacity, 20},
        {K::RC_EnergyEarnTime, 720},
        {K::RC_ReviewMinRank, 2},
        {K::RC_ReviewGamesStep, 10},
        {K::RC_SurveyUrl, std::string()},
        {K::RC_SurveyMinRank, 1},
        {K::RC_SurveyFrequency, 0},
        {K::RC_SurveyCoinsReward, 1000},
        {K::RC_EnergyMinNotifTime, 7200},
        {K::RC_AdsMinLevel, 5},
        {K::RC_AdsCaping, 60.0f}, // the only float: read with GetFloatValue
        {K::RC_NotificationRequestLevel, 10},
        {K::RC_RewardedShopCoins, 250},
    };
}

// Replaces the whole table instead of merging. Call it before Init, because InitializeService
// copies the table into the service once.
void RemoteConfigManager::SetDefaultValue(const std::map<std::string, RemoteValue>& defaults) {
    m_defaultValues = defaults;
    m_hasDefaults = true;
}

// The pointer refers into m_defaultValues and stays valid until SetDefaultValue replaces the
// table.
const RemoteValue* RemoteConfigManager::GetDefault(const std::string& key) const {
    if (!m_hasDefaults) return nullptr;
    auto it = m_defaultValues.find(key);
    return it == m_defaultValues.end() ? nullptr : &it->second;
}

// --- start-up ----------------------------------------------------------------------------

void RemoteConfigManager::Init() {
    // Until a fetch succeeds, the getters skip the service and read the default table.
    m_fetchedFromRemote = false;
    StartRoutine(InitRoutine());
}

Engine::Routine RemoteConfigManager::InitRoutine() {
    // The dependency check answers on a later frame, as the service's own check would.
    co_await Engine::NextFrame();
    std::string status = RemoteConfigService::CheckDependencies(Game::Backend::BackendManager::Instance());
    if (status != "Available") {
        Log::Error("[RemoteConfigManager] Could not resolve all remote configuration dependencies: " + status);
        // Ready is raised on failure as well, so that subscribers are not left waiting; their
        // reads are answered from the defaults.
        NotifyReady();
        co_return;
    }
    InitializeService();
}

void RemoteConfigManager::InitializeService() {
    BackendManager* backend = BackendManager::Instance();
    // Open must come before the fetch, since it loads the cache that may answer it. The second
    // argument identifies the backend: "local" for the embedded one, otherwise its endpoint, or an
    // empty text without a backend. The service compares it with the identity stored in the cache.
    m_service->Open(Engine::Application::CacheDir(), backend && backend->IsEmbedded() ? "local"
                                                     : backend                        ? backend->Endpoint()
                                                                                      : "");
    Json defaults = Json::MakeObject();
    for (const auto& [k, v] : m_defaultValues) defaults[k] = Boxed(v);
    m_service->SetDefaults(defaults);
    // Assigned before RaceRoutine starts, because that routine waits on this task. With a fresh
    // cache the task is already done here.
    m_raceTask = FetchDataAsync([] {});
    StartRoutine(RaceRoutine());
}

Engine::Routine RemoteConfigManager::RaceRoutine() {
    // The fetch against the time limit, on real time: a paused game does not stop the clock.
    // GCC 12 destroys the temporaries of a co_await expression twice, so the predicate holds
    // nothing that owns memory (no shared_ptr captures, no class-type coroutine parameters).
    const double deadline = Engine::Time::unscaledTime + m_timeOut / 1000.0;
    co_await Engine::WaitUntil(
        [this, deadline] { return (m_raceTask && m_raceTask->done) || Engine::Time::unscaledTime >= deadline; });
    // Checked again because the wait ends for either reason. Done means that the fetch has
    // finished, not that it succeeded, so a failed fetch does not log a timeout.
    if (!(m_raceTask && m_raceTask->done))
        Log::Error("[RemoteConfigManager] Fetch timed out after " + std::to_string(m_timeOut) +
                   " ms; using the defaults");
    NotifyReady();
}

std::shared_ptr<RemoteConfigManager::FetchTask> RemoteConfigManager::FetchDataAsync(std::function<void()> onFetched) {
    // The task exists before Fetch is called, because the service may run the callback inside that
    // call. The callback shares ownership, so the task outlives a manager that is destroyed while
    // the request is in flight.
    auto task = std::make_shared<FetchTask>();
    Engine::Handle<RemoteConfigManager> self(this);
    m_service->Fetch(BackendManager::Instance(), c_CacheExpirationSeconds, DateHelper::NowUnix(),
                     [self, task, onFetched = std::move(onFetched)](RemoteConfigService::Outcome outcome) {
        // Not cancelled by the time limit: a late answer still lands here.
        if (RemoteConfigManager* m = self.Get()) m->FetchComplete(outcome, onFetched);
        // Set last, so that RaceRoutine sees the task as done after FetchComplete has updated the
        // manager.
        task->done = true;
    });
    return task;
}

void RemoteConfigManager::FetchComplete(const RemoteConfigService::Outcome& outcome,
                                        const std::function<void()>& onFetched) {
    if (outcome.cancelled)
        Log::Info("Fetch canceled.");
    else if (outcome.faulted)
        Log::Info("Fetch encountered an error.");
    // The outcome serves the log lines above; the branch taken depends on the status the service
    // has recorded.
    const RemoteFetchInfo& info = m_service->Info();
    switch (info.lastFetchStatus) {
    case RemoteFetchStatus::Success:
        // On success the callback is held back until activation, so that it runs with the new
        // values in place.
        m_activationCallbacks.push_back(onFetched);
        StartRoutine(ActivateRoutine());
        m_fetchedFromRemote = true;
        return;
    case RemoteFetchStatus::Failure:
        if (info.lastFetchFailureReason == RemoteFailureReason::Throttled)
            Log::Info("Fetch throttled until " + DateHelper::Format(DateHelper::ToLocal(info.throttledEndTime)));
        else
            Log::Info("Fetch failed for unknown reason");
        // Nothing is activated on this path, so the callback runs at once.
        if (onFetched) onFetched();
        return;
    case RemoteFetchStatus::Pending:
        if (onFetched) onFetched();
        return;
    }
}

Engine::Routine RemoteConfigManager::ActivateRoutine() {
    // Activation completes on a later frame; reads in between see the values active before.
    co_await Engine::NextFrame();
    m_service->Activate();
    std::vector<std::function<void()>> callbacks;
    // The list is moved out first, so a callback that starts another fetch can add to the member
    // without disturbing this loop. If two fetches succeed before activation, the first routine
    // runs both callbacks and the second finds none.
    callbacks.swap(m_activationCallbacks);
    for (auto& cb : callbacks) ActivationComplete(cb);
}

void RemoteConfigManager::ActivationComplete(const std::function<void()>& onFetched) {
    if (onFetched) onFetched();
    m_fetchedFromRemote = true;
}

void RemoteConfigManager::NotifyReady() {
    if (m_readyRaised) return;
    // Set before the event, so that IsReady is already true for subscribers and a nested call
    // returns at once.
    m_readyRaised = true;
    OnRemoteConfigReady.Invoke();
}

// --- reads -------------------------------------------------------------------------------

void RemoteConfigManager::WarnUnconvertible(const std::string& key, const char* type) const {
    // insert reports false for a key already in the set. The set is shared by all getters, so a
    // key that was reported as no integer is not reported again as no number.
    if (!m_warned.insert(key).second) return;
    Log::Warning("[RemoteConfigManager] Remote value of '" + key + "' is not " + type + "; using the default");
}

int RemoteConfigManager::GetIntValue(const std::string& key) const {
    if (m_fetchedFromRemote) {
        if (const Json* v = m_service->GetValue(key)) {
            int64_t i = 0;
            // The range is checked before narrowing: 3000000000 fits 64 bits but not 32, so it is
            // reported and the default is used.
            if (ToInt64(*v, i) && i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
                return static_cast<int>(i);
            WarnUnconvertible(key, "a 32-bit integer");
        }
    }
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Log::Error("[RemoteConfigManager] No default for key : " + key);
        return 0;
    }
    if (auto* i = std::get_if<int>(v)) return *i;
    if (auto* f = std::get_if<float>(v)) return Json(static_cast<double>(*f)).AsInt(0);
    int64_t parsed = 0;
    // A default stored as text is parsed too: "12" gives 12, and text that is no whole number
    // gives 0.
    return ToInt64(Json(std::get<std::string>(*v)), parsed) ? Json(static_cast<long long>(parsed)).AsInt(0) : 0;
}

float RemoteConfigManager::GetFloatValue(const std::string& key) const {
    if (m_fetchedFromRemote) {
        if (const Json* v = m_service->GetValue(key)) {
            double d = 0;
            // The bound keeps the cast within the range of float; 1e39 is a finite double but is
            // refused here.
            if (ToDouble(*v, d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
            WarnUnconvertible(key, "a number");
        }
    }
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Log::Error("[RemoteConfigManager] No default for key : " + key);
        return 0.0f;
    }
    if (auto* f = std::get_if<float>(v)) return *f;
    if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
    double parsed = 0;
    return ToDouble(Json(std::get<std::string>(*v)), parsed) ? static_cast<float>(parsed) : 0.0f;
}

std::string RemoteConfigManager::GetStringValue(const std::string& key) const {
    if (m_fetchedFromRemote) {
        if (const Json* v = m_service->GetValue(key)) {
            if (v->IsString()) return v->AsString();
            if (v->IsBool()) return v->AsBool() ? "true" : "false";
            // Numbers are returned as their JSON text. Arrays, objects and null fall through to
            // the warning.
            if (v->IsNumber()) return v->Dump();
            WarnUnconvertible(key, "a text");
        }
    }
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Log::Error("[RemoteConfigManager] No default for key : " + key);
        return "";
    }
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<int>(v)) return std::to_string(*i);
    // Just the float alternative is left at this point.
    return Boxed(*v).Dump();
}

bool RemoteConfigManager::GetBoolValue(const std::string& key) const {
    if (m_fetchedFromRemote) {
        if (const Json* v = m_service->GetValue(key)) {
            bool b = false;
            if (ToBool(*v, b)) return b;
            WarnUnconvertible(key, "true or false");
        }
    }
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Log::Error("[RemoteConfigManager] No default for key : " + key);
        return false;
    }
    // Defaults follow a looser rule than remote values: a default of 2 is true because it is not
    // zero, whereas a remote 2 does not convert.
    if (auto* i = std::get_if<int>(v)) return *i != 0;
    if (auto* f = std::get_if<float>(v)) return *f != 0.0f;
    bool b = false;
    // Text that does not convert gives false.
    return ToBool(Json(std::get<std::string>(*v)), b) && b;
}
