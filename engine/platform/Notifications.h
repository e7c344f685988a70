#pragma once
// Local notifications. The schedule lives in the profile folder (notifications.json) so it
// can be inspected; a notification whose time comes while the game runs (in the background)
// is handed to the desktop notification service through `notify-send` when one is reachable,
// and only logged otherwise. Times are Unix seconds of the wall clock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

struct ScheduledNotification {
    int id = 0;
    std::string channel;
    std::string title;
    std::string body;
    std::string smallIcon;
    int64_t fireTime = 0;
    bool delivered = false;
};

struct NotificationChannel {
    std::string id, name, description;
    int importance = 3; // 4: high
};

class Notifications {
public:
    static void RegisterChannel(const NotificationChannel& channel);
    static const std::vector<NotificationChannel>& Channels();
    // Returns the identifier given to the notification.
    static int Send(const std::string& channel, const std::string& title, const std::string& body,
                    const std::string& smallIcon, int64_t fireTime);
    static void CancelAllDisplayed();
    static void CancelAllScheduled();
    static void CancelAll();
    static const std::vector<ScheduledNotification>& Scheduled();
    // Delivers what is due at now.
    static void Tick(int64_t now);
    // Tests: replace the delivery (title, body) and forget everything.
    static void SetDeliverer(std::function<void(const ScheduledNotification&)> deliver);
    static void Reset();
    // Where the schedule is written (in the profile folder).
    static std::string SchedulePath();
};

} // namespace Engine
