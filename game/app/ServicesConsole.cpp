/*
 * Lets an automation script steer the test ad network and read back what the ad, analytics and
 * notification services did. Register ties each command name to a handler that takes the command's
 * JSON object and returns a JSON reply. A bad argument, or a scene without an ad layer, leaves the
 * handler as a ConsoleError instead of a reply. The handlers keep no state of their own, so a
 * reply is a snapshot of the managers at the time of the call.
 */
#include "game/app/ServicesConsole.h"

#include "engine/app/Console.h"
#include "engine/platform/Notifications.h"
#include "game/ads/AdManager.h"
#include "game/ads/TestAdNetwork.h"
#include "game/analytics/Analytics.h"
#include "game/analytics/Attribution.h"
#include "game/services/ConsentManager.h"

using Engine::Console;
using Engine::ConsoleError;
using Engine::Json;
namespace QAd = Quasar::Advertise;

namespace {
// Throws instead of returning null, so after this call Ads can use both the network and
// AdManager::Instance() without further checks.
QAd::TestAdNetwork& Network() {
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->Network()) throw ConsoleError("there is no ad layer in this scene");
    return *ads->Network();
}

QAd::TestAdNetwork::Outcome OutcomeArg(const std::string& v, const char* name) {
    if (v == "ok") return QAd::TestAdNetwork::Outcome::Ok;
    if (v == "fail") return QAd::TestAdNetwork::Outcome::Fail;
    throw ConsoleError(std::string("\"") + name + "\" must be \"ok\" or \"fail\"");
}

Json Ads(const Json& c) {
    QAd::TestAdNetwork& net = Network();
    // One count serves both loads and shows: "load": "fail" and "show": "ok" with "count": 3
    // script three failing loads and three good shows. A start takes no count.
    const int count = static_cast<int>(Console::Integer(c, "count", 1, 100, 1));
    if (c.Contains("start")) net.ScriptStart(OutcomeArg(Console::String(c, "start"), "start"));
    if (c.Contains("load")) net.ScriptLoads(OutcomeArg(Console::String(c, "load"), "load"), count);
    if (c.Contains("show")) net.ScriptShows(OutcomeArg(Console::String(c, "show"), "show"), count);
    // The action comes after the scripting, so a single command can script a failing show and then
    // ask for that very show.
    const std::string action = Console::String(c, "action", "");
    AdManager* ads = AdManager::Instance();
    if (action == "show_rewarded") {
        ads->ShowRewarded();
    } else if (action == "show_interstitial") {
        ads->ShowInterstitial();
    } else if (!action.empty()) {
        // Quotes at most 40 characters of the action, which keeps the error short however long the
        // input was.
        throw ConsoleError("unknown action '" + action.substr(0, 40) + "': show_rewarded or show_interstitial");
    }
    // Read after the action, so the reply already shows what the action changed.
    Json r = net.Describe();
    r["rewarded_ready"] = ads->IsRewardedReady();
    r["game_paused_by_ad"] = ads->IsAdShowing();
    return r;
}

Json AnalyticsRecords(const Json& c) {
    const std::string engine = Console::String(c, "engine", "");
    const std::string event = Console::String(c, "event", "");
    Json list = Json::MakeArray();
    for (const Json& rec : Quasar::Analytics::Analytics::Records()) {
        // An empty filter lets every record through; with both filters given, a record must match
        // both.
        if (!engine.empty() && rec.GetString("engine") != engine) continue;
        if (!event.empty() && rec.At("data").GetString("event") != event) continue;
        list.push_back(rec);
    }
    Json r = Json::MakeObject();
    r["records"] = list;
    Json engines = Json::MakeObject();
    for (const char* name : {"game_analytics", "facebook_analytics", "firebase_analytics"}) {
        auto* e = Quasar::Analytics::Analytics::Find(name);
        // Null means the engine was not found, which a script can tell from false, an engine that
        // exists but is not collecting.
        engines[name] = e ? Json(e->Collecting()) : Json();
    }
    r["collecting"] = engines;
    ConsentManager* cm = ConsentManager::Instance();
    // Without a ConsentManager in the scene the reply says 0.
    r["consent"] = cm ? cm->GetConsent() : 0;
    Json att = Json::MakeObject();
    att["initialized"] = Quasar::Analytics::Attribution::IsInitialized();
    att["tracking_stopped"] = Quasar::Analytics::Attribution::IsAllTrackingStopped();
    att["opted_in"] = Quasar::Analytics::Attribution::IsOptedIn();
    att["data_sharing_limited"] = Quasar::Analytics::Attribution::IsDataSharingLimited();
    r["attribution"] = att;
    return r;
}

Json NotificationList(const Json&) {
    Json list = Json::MakeArray();
    for (const Engine::ScheduledNotification& n : Engine::Notifications::Scheduled()) {
        Json o = Json::MakeObject();
        o["id"] = n.id;
        o["channel"] = n.channel;
        o["title"] = n.title;
        o["body"] = n.body;
        o["fire_time"] = static_cast<long long>(n.fireTime);
        o["delivered"] = n.delivered;
        list.push_back(o);
    }
    Json r = Json::MakeObject();
    r["notifications"] = list;
    r["file"] = Engine::Notifications::SchedulePath();
    return r;
}
} // namespace

void ServicesConsole::Register() {
    Console::Register("ads", Ads,
                      "the test ad network: state; \"start\"/\"load\"/\"show\": \"ok\"|\"fail\" script the next "
                      "outcomes (\"count\" of them); \"action\": show_rewarded|show_interstitial");
    Console::Register("analytics", AnalyticsRecords,
                      "records the analytics engines sent this run (filter by \"engine\", \"event\"), consent and "
                      "attribution state");
    Console::Register("notifications", NotificationList, "the local notifications scheduled and delivered");
}
