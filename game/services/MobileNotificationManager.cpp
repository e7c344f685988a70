/*
 * Turns configured reminder rows into platform notifications timed from the moment the game is
 * paused, and withdraws them on resume. Deserialize fills m_notifications; a pause runs
 * ScheduleNotifications, which works out a delay in minutes for each auto-scheduled row and passes
 * the row's id to ScheduleNotification, where the row is looked up again, its texts are prepared
 * and it is sent. Two switches apply at different depths: the saved player flag is read in
 * ScheduleNotifications, m_enabled in ScheduleNotification, so a direct call to the latter does
 * not consult the player's flag.
 */
#include "game/services/MobileNotificationManager.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "engine/platform/Notifications.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/core/SaveManager.h"
#include "game/services/RemoteConfigManager.h"

REGISTER_COMPONENT(MobileNotificationManager)

const Engine::FieldTable& MobileNotificationManager::FieldList() {
    static const Engine::FieldTable table{
        // Not "enabled": that key is every component's own switch.
        Engine::Renamed(Engine::Field("notificationsEnabled", &MobileNotificationManager::m_enabled), "m_enabled"),
    };
    return table;
}

void MobileNotificationManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    for (const Engine::Fields& row : f.Array("notifications")) {
        NotificationConfig c;
        row.Get("id", c.id);
        row.Get("title", c.title);
        row.Get("body", c.body);
        row.Get("translated", c.translated);
        row.Get("indexMin", c.indexMin);
        row.Get("indexMax", c.indexMax);
        row.Get("androidSmallIcon", c.androidSmallIcon);
        row.Get("autoSchedule", c.autoSchedule);
        row.GetEnum(
            "mode", c.mode,
            {{"MINUTES", MobileNotificationTimeMode::MINUTES}, {"CLOCK_TIME", MobileNotificationTimeMode::CLOCK_TIME}});
        row.Get("scheduleTimeInMinutes", c.scheduleTimeInMinutes);
        row.Get("nextDay", c.nextDay);
        row.Get("hoursSchedule", c.hoursSchedule);
        row.Get("minutesSchedule", c.minutesSchedule);
        // Placed after the last Get, so a new field needs its own Get above this line.
        row.CheckAllRead();
        if (c.id.empty()) row.Fail("id", "a notification needs an id");
        // Equal bounds are accepted and give a fixed index, as the defaults 1 and 1 do.
        if (c.indexMax < c.indexMin) row.Fail("indexMax", "must not be below indexMin");
        m_notifications.push_back(c);
    }
}

void MobileNotificationManager::Start() {
    // Reminders left over from an earlier run are withdrawn before the channel is registered;
    // ScheduleNotification sends on this same channel id.
    CleanNotifications();
    Engine::Notifications::RegisterChannel({c_ChannelId, "GameChannel", "Game Standard Channel", 4});
}

void MobileNotificationManager::Update() {
    // A reminder whose time comes while the game sits in the background is delivered now.
    Engine::Notifications::Tick(Veko::Core::DateHelper::NowUnix());
}

void MobileNotificationManager::OnApplicationPause(bool pause) {
    if (!pause) {
        CleanNotifications();
        return;
    }
    if (Engine::Time::realtimeSinceStartup > 10.0) ScheduleNotifications();
}

void MobileNotificationManager::CleanNotifications() {
    Engine::Log::Info("[MobileNotificationManager] Cleaning notifications");
    Engine::Notifications::CancelAllDisplayed();
    Engine::Notifications::CancelAllScheduled();
    Engine::Notifications::CancelAll();
}

void MobileNotificationManager::ScheduleNotifications() {
    SaveManager* save = SaveManager::Instance();
    // With no saved choice the flag counts as true, and without a SaveManager the reminders are
    // scheduled too.
    if (save && !save->GetBool(ConstantKeys::PP_NotificationsEnabled, true)) return;
    for (const NotificationConfig& c : m_notifications)
        if (c.autoSchedule) ScheduleNotification(c.id, GetScheduleTimeInMinutes(c));
    ScheduleEnergyFull();
}

// Needs m_secondsToFullEnergy to be set and a configured row with the id "energy_full", which
// supplies the texts. The delay is never shorter than the configured minimum: 600 s to full energy
// with a minimum of 7200 s gives 7200 / 60 = 120 minutes.
void MobileNotificationManager::ScheduleEnergyFull() {
    if (!m_secondsToFullEnergy) return;
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    const float minSeconds = rc ? rc->GetFloatValue(ConstantKeys::RC_EnergyMinNotifTime) : 7200.0f;
    ScheduleNotification("energy_full", std::max(m_secondsToFullEnergy(), minSeconds) / 60.0f);
}

float MobileNotificationManager::GetScheduleTimeInMinutes(const NotificationConfig& c) const {
    switch (c.mode) {
    case MobileNotificationTimeMode::MINUTES: return c.scheduleTimeInMinutes;
    case MobileNotificationTimeMode::CLOCK_TIME: {
        const std::time_t now = static_cast<std::time_t>(Veko::Core::DateHelper::NowUnix());
        std::tm local{};
        localtime_r(&now, &local);
        local.tm_hour = c.hoursSchedule;
        local.tm_min = c.minutesSchedule;
        local.tm_sec = 0;
        // The day may run past the end of the month; mktime normalises it, so 32 January becomes 1
        // February.
        if (c.nextDay) local.tm_mday += 1;
        // A negative value makes mktime work out whether daylight saving applies at the target
        // time instead of keeping the setting that holds now.
        local.tm_isdst = -1;
        const std::time_t at = std::mktime(&local);
        // At 20:00, a row for 9:30 with nextDay set gives 13.5 hours, or 810 minutes, when no
        // clock change lies between.
        return static_cast<float>(static_cast<double>(at - now) / 60.0);
    }
    }
    return 0.0f;
}

// Returns the first match, so a later row with a duplicate id is not reached. The pointer refers
// into m_notifications and must not be kept across a change to that vector.
const NotificationConfig* MobileNotificationManager::GetNotificationById(const std::string& id) const {
    for (const NotificationConfig& c : m_notifications)
        if (c.id == id) return &c;
    return nullptr;
}

std::string MobileNotificationManager::PrepareId(const std::string& id, int index) {
    std::string out;
    const std::string key = "{index}";
    size_t pos = 0;
    for (;;) {
        size_t hit = id.find(key, pos);
        if (hit == std::string::npos) break;
        out += id.substr(pos, hit - pos) + std::to_string(index);
        // Continues behind the placeholder, so several of them are replaced in one pass:
        // "tip_{index}_title" with 3 becomes "tip_3_title". An id without a placeholder comes back
        // unchanged.
        pos = hit + key.size();
    }
    return out + id.substr(pos);
}

std::string MobileNotificationManager::ConvertMinutsToTimeSpan(float minutes) {
    const double m = static_cast<double>(minutes);
    const double hours = std::floor(m / 60.0);
    const double mins = std::floor(m - 60.0 * hours);
    // Each unit is cut from what the larger ones leave: 90.5 minutes gives 1 hour, 30 minutes and
    // 0.5 * 60 = 30 seconds, printed as "1:30:30".
    const double secs = std::floor((m - 60.0 * hours - mins) * 60.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", static_cast<int>(hours), static_cast<int>(mins),
                  static_cast<int>(secs));
    return buf;
}

void MobileNotificationManager::ScheduleNotification(const std::string& id, float minutes) {
    if (!m_enabled) return;
    const NotificationConfig* c = GetNotificationById(id);
    if (!c) {
        Engine::Log::Warning("[MobileNotificationManager] unknown notification id : " + id);
        return;
    }
    // One draw serves both title and body, so the two texts of a numbered set stay paired.
    const int index = Engine::Rng::Range(c->indexMin, c->indexMax + 1);
    std::string title = c->title, body = c->body;
    if (c->translated) {
        // Without a localiser the prepared key itself is shown. Rows not marked translated skip
        // this block, so a placeholder in their texts is left as it stands.
        auto loc = [this](const std::string& k) { return m_localize ? m_localize(k) : k; };
        title = loc(PrepareId(c->title, index));
        body = loc(PrepareId(c->body, index));
    }
    // Send takes an absolute Unix time in seconds; a delay of 1.5 minutes becomes now + 90.
    const int64_t fire = Veko::Core::DateHelper::NowUnix() + static_cast<int64_t>(std::llround(minutes * 60.0f));
    const int assigned = Engine::Notifications::Send(c_ChannelId, title, body,
                                                     c->androidSmallIcon.empty() ? "" : "icon_0", fire);
    Engine::Log::Info("IDENTIFIER ASSIGNED : " + std::to_string(assigned));
    Engine::Log::Info("[MobileNotificationManager] Notification " + id + " scheduled in " +
                      ConvertMinutsToTimeSpan(minutes) + " minuts");
}
