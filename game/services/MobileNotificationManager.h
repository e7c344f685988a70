#pragma once
// Local reminders: when the player leaves the game (after its first 10 s) the configured
// reminders and "energy_full" are scheduled; when the player comes back they are all cleared.
// The player's switch is the saved "notifications" flag.
#include <functional>
#include <string>
#include <vector>

#include "game/core/SingletonMB.h"

enum class MobileNotificationTimeMode { MINUTES = 0, CLOCK_TIME = 1 };

struct NotificationConfig {
    std::string id;
    std::string title;
    std::string body;
    bool translated = false;
    int indexMin = 1, indexMax = 1;
    std::string androidSmallIcon;
    bool autoSchedule = true;
    MobileNotificationTimeMode mode = MobileNotificationTimeMode::MINUTES;
    float scheduleTimeInMinutes = 60.0f;
    bool nextDay = false;
    int hoursSchedule = 0, minutesSchedule = 0;
};

class MobileNotificationManager
    : public Engine::ComponentT<MobileNotificationManager, SingletonMB<MobileNotificationManager>> {
public:
    static constexpr const char* c_TypeName = "MobileNotificationManager";
    static constexpr const char* c_ChannelId = "game_chan";

    bool m_enabled = true;
    std::vector<NotificationConfig> m_notifications;

    // Set by the game flow: seconds until the energy is full (ProgressionManager), and the
    // localisation of a key (Engine::Localize) for the reminders marked "translated".
    std::function<float()> m_secondsToFullEnergy;
    std::function<std::string(const std::string&)> m_localize;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override { RegisterSingleton(); }
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;

    void ScheduleNotifications();
    void ScheduleEnergyFull();
    void ScheduleNotification(const std::string& id, float scheduleTimeInMinutes);
    void CleanNotifications();
    float GetScheduleTimeInMinutes(const NotificationConfig& config) const;
    const NotificationConfig* GetNotificationById(const std::string& id) const;
    static std::string PrepareId(const std::string& id, int index);
    // "h:mm:ss" of a delay in minutes.
    static std::string ConvertMinutsToTimeSpan(float minutes);
    void RequestPermissionIfNeeded() {}
};
