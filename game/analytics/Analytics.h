#pragma once
// One analytics interface in front of the game's three analytics services. The facade holds
// the engines and forwards every call to each, in registration order. On desktop each engine
// writes what it would send as JSON lines to its own sink, <profile>/analytics/<name>.jsonl,
// following its service's rules (what it can carry, when it drops events, consent).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace Quasar::Analytics {

// 0 unknown, 1 disagree, 2 agree: the stored "privacy_consent" numbering. Every engine
// collects under Unknown and Agree and stops under Disagree.
enum class Consent { Unknown = 0, Disagree = 1, Agree = 2 };
Consent ConsentFromInt(int value);

class IAnalyticsEngine {
public:
    using ReadyCallback = std::function<void(const std::string& engineID)>;
    virtual ~IAnalyticsEngine() = default;
    virtual void Setup(Consent consent, ReadyCallback onInitializationComplete) = 0;
    virtual void OnResume() = 0;
    virtual void SetAnalyticsConsent(Consent consent) = 0;
    virtual void LogEvent(const std::string& eventName) = 0;
    virtual void LogEvent(const std::string& eventName, const std::string& parameterName,
                          const Engine::Json& value) = 0;
    virtual void LogEvent(const std::string& eventName, const Engine::Json& parameters) = 0;
    virtual void LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) = 0;
    virtual void LogLevelEnd(bool success, const std::string& world, const std::string& level,
                             const std::string& sublevel, std::optional<int> score) = 0;
    virtual void LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                        const std::string& itemId) = 0;
    virtual void LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                         const std::string& itemId) = 0;
};

// What the three engines share: a name (its sink file's name and the id it reports when
// ready) and the sink.
class AnalyticsEngine : public IAnalyticsEngine {
public:
    explicit AnalyticsEngine(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    // Where the events go: <profile>/analytics/<name>.jsonl.
    std::string SinkPath() const;
    // Whether the service would send anything now.
    virtual bool Collecting() const { return m_collecting; }

protected:
    // Writes one record (kind and payload) to the sink and the facade's memory.
    void Send(const std::string& kind, Engine::Json payload) const;
    std::string m_name;
    bool m_collecting = true;
};

// The game-analytics service: design, progression and resource events; maps are not carried.
class GameEventsEngine : public AnalyticsEngine {
public:
    GameEventsEngine() : AnalyticsEngine("game_analytics") {}
    void Setup(Consent consent, ReadyCallback done) override;
    void OnResume() override {}
    void SetAnalyticsConsent(Consent consent) override { m_collecting = consent != Consent::Disagree; }
    void LogEvent(const std::string& eventName) override;
    void LogEvent(const std::string& eventName, const std::string& parameterName, const Engine::Json& value) override;
    void LogEvent(const std::string&, const Engine::Json&) override {}
    void LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) override;
    void LogLevelEnd(bool success, const std::string& world, const std::string& level, const std::string& sublevel,
                     std::optional<int> score) override;
    void LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                const std::string& itemId) override;
    void LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                 const std::string& itemId) override;
};

// The social network's app events: everything is dropped until a consent other than
// Disagree is applied.
class SocialEventsEngine : public AnalyticsEngine {
public:
    explicit SocialEventsEngine(bool trackActivateApp = false)
        : AnalyticsEngine("facebook_analytics"), m_shouldTrackActivateApp(trackActivateApp) {}
    bool Collecting() const override { return m_userConsent; }
    void Setup(Consent consent, ReadyCallback done) override;
    void OnResume() override;
    void SetAnalyticsConsent(Consent consent) override { m_userConsent = consent != Consent::Disagree; }
    void LogEvent(const std::string& eventName) override;
    void LogEvent(const std::string& eventName, const std::string& parameterName, const Engine::Json& value) override;
    void LogEvent(const std::string& eventName, const Engine::Json& parameters) override;
    void LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) override;
    void LogLevelEnd(bool success, const std::string& world, const std::string& level, const std::string& sublevel,
                     std::optional<int> score) override;
    void LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                const std::string& itemId) override;
    void LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                 const std::string& itemId) override;

private:
    void ActivateApp() const;
    bool m_initialized = false;
    bool m_userConsent = false;
    bool m_shouldTrackActivateApp;
};

// The remote-services analytics: typed parameters; everything is dropped until it is ready.
class RemoteServicesEventsEngine : public AnalyticsEngine {
public:
    RemoteServicesEventsEngine() : AnalyticsEngine("firebase_analytics") {}
    bool Collecting() const override { return m_isReadyToUse && m_collecting; }
    void Setup(Consent consent, ReadyCallback done) override;
    void OnResume() override {}
    void SetAnalyticsConsent(Consent consent) override { m_collecting = consent != Consent::Disagree; }
    void LogEvent(const std::string& eventName) override;
    void LogEvent(const std::string& eventName, const std::string& parameterName, const Engine::Json& value) override;
    void LogEvent(const std::string& eventName, const Engine::Json& parameters) override;
    void LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel) override;
    void LogLevelEnd(bool success, const std::string& world, const std::string& level, const std::string& sublevel,
                     std::optional<int> score) override;
    void LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                const std::string& itemId) override;
    void LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                 const std::string& itemId) override;
    // Tests: a service whose dependencies are missing never reports ready.
    bool m_dependenciesAvailable = true;

private:
    bool m_isReadyToUse = false;
};

class Analytics {
public:
    using ReadyCallback = std::function<void(const std::string& engineName)>;
    // Registers the engines in order and sets each up; when one reports ready it gets the
    // consent stored at that moment (read through consentNow, so a newer choice wins over the
    // one at set-up time), then onReady hears of it.
    static void Setup(Consent consent, std::vector<std::unique_ptr<AnalyticsEngine>> engines,
                      const ReadyCallback& onReady, const std::function<Consent()>& consentNow = {});
    static bool IsSetup();
    static void SetAnalyticsConsent(Consent consent);
    static void OnResume();
    static void LogEvent(const std::string& eventName);
    static void LogEvent(const std::string& eventName, const std::string& parameterName, const Engine::Json& value);
    static void LogEvent(const std::string& eventName, const Engine::Json& parameters);
    static void LogLevelStart(const std::string& world, const std::string& level, const std::string& sublevel);
    static void LogLevelEnd(bool success, const std::string& world, const std::string& level,
                            const std::string& sublevel, std::optional<int> score);
    static void LogEarnVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                       const std::string& itemId);
    static void LogSpendVirtualCurrency(const std::string& currency, double amount, const std::string& itemType,
                                        const std::string& itemId);
    static void Reset();

    // The records sent this run (engine, kind, payload), oldest first, at most c_KeptRecords.
    static const std::deque<Engine::Json>& Records();
    static AnalyticsEngine* Find(const std::string& name);
    static constexpr size_t c_KeptRecords = 2000;
};

} // namespace Quasar::Analytics
