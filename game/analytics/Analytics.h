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

class GameAnalyticsEngine : public AnalyticsEngine {
public:
    GameAnalyticsEngine() : AnalyticsEngine("game_analytics") {}
};
class FacebookAnalyticsEngine : public AnalyticsEngine {
public:
    explicit FacebookAnalyticsEngine(bool autoActivation = false)
        : AnalyticsEngine("facebook_analytics"), m_autoActivation(autoActivation) {}
    bool m_autoActivation;
};
class FirebaseAnalyticsEngine : public AnalyticsEngine {
public:
    FirebaseAnalyticsEngine() : AnalyticsEngine("firebase_analytics") {}
};

class Analytics {
public:
    using ReadyCallback = std::function<void(const std::string& engineName)>;
    static void Setup(int consent, std::vector<std::unique_ptr<AnalyticsEngine>> engines, ReadyCallback onReady);
    static bool IsSetup();
    static void SetConsent(int consent);
    static void LogEvent(const std::string& event, const Engine::Json& params = Engine::Json::MakeObject());
    static void LogLevelStart(const std::string& mode, const std::string& levelId, const std::string& carId);
    static void LogLevelEnd(bool success, const std::string& mode, const std::string& levelId,
                            const std::string& carId, int score);
    static void OnResume();
    static void Reset();
};

} // namespace Quasar::Analytics
