#pragma once
// The analytics facade over the game's three analytics engines. On desktop each engine writes
// its events as JSON lines to a sink file in the profile folder, and only with consent.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace Quasar::Analytics {

class AnalyticsEngine {
public:
    explicit AnalyticsEngine(std::string name) : m_name(std::move(name)) {}
    virtual ~AnalyticsEngine() = default;
    const std::string& Name() const { return m_name; }
    virtual void Init(int consent);
    virtual void SetConsent(int consent) { m_consent = consent; }
    virtual void LogEvent(const std::string& event, const Engine::Json& params);
    // Where the events go: <profile>/analytics/<name>.jsonl.
    std::string SinkPath() const;

protected:
    std::string m_name;
    int m_consent = 0;
};

// The three engines. Their names are the sink files' names and the names the ready callback
// reports: stored on players' disks and read by the game manager, so they stay as they are.
class GameEventsEngine : public AnalyticsEngine {
public:
    GameEventsEngine() : AnalyticsEngine("game_analytics") {}
};
// Its readiness pushes the tracking settings to the ad network and loads the first ads.
class SocialEventsEngine : public AnalyticsEngine {
public:
    explicit SocialEventsEngine(bool autoActivation = false)
        : AnalyticsEngine("facebook_analytics"), m_autoActivation(autoActivation) {}
    bool m_autoActivation;
};
// Its readiness starts the remote configuration.
class RemoteServicesEventsEngine : public AnalyticsEngine {
public:
    RemoteServicesEventsEngine() : AnalyticsEngine("firebase_analytics") {}
};

class Analytics {
public:
    using ReadyCallback = std::function<void(const std::string& engineName)>;
    static void Setup(int consent, std::vector<std::unique_ptr<AnalyticsEngine>> engines, ReadyCallback onReady);
    static bool IsSetup();
    static void SetConsent(int consent);
    static void LogEvent(const std::string& event, const Engine::Json& params = Engine::Json::MakeObject());
    static void LogLevelStart(const std::string& mode, const std::string& levelId, const std::string& carId);
    static void LogLevelEnd(bool success, const std::string& mode, const std::string& levelId, const std::string& carId,
                            int score);
    static void OnResume();
    static void Reset();
};

} // namespace Quasar::Analytics
