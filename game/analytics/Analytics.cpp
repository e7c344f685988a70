#include "game/analytics/Analytics.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/core/DateHelper.h"

namespace Quasar::Analytics {
namespace {
std::vector<std::unique_ptr<AnalyticsEngine>>& Engines() {
    static std::vector<std::unique_ptr<AnalyticsEngine>> e;
    return e;
}
} // namespace

void AnalyticsEngine::Init(int consent) { m_consent = consent; }

std::string AnalyticsEngine::SinkPath() const {
    return Engine::Application::ProfileDir() + "/analytics/" + m_name + ".jsonl";
}

void AnalyticsEngine::LogEvent(const std::string& event, const Engine::Json& params) {
    if (m_consent != 2) return; // nothing leaves the game without consent
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(SinkPath()).parent_path(), ec);
    FILE* f = std::fopen(SinkPath().c_str(), "a");
    if (!f) return;
    Engine::Json line = Engine::Json::MakeObject();
    line["time"] = static_cast<long long>(Veko::Core::DateHelper::NowUnix());
    line["event"] = event;
    line["params"] = params;
    std::string s = line.Dump();
    std::fprintf(f, "%s\n", s.c_str());
    std::fclose(f);
}

void Analytics::Setup(int consent, std::vector<std::unique_ptr<AnalyticsEngine>> engines, ReadyCallback onReady) {
    Engines() = std::move(engines);
    for (auto& e : Engines()) {
        e->Init(consent);
        if (onReady) onReady(e->Name());
    }
}

bool Analytics::IsSetup() { return !Engines().empty(); }

void Analytics::SetConsent(int consent) {
    for (auto& e : Engines()) e->SetConsent(consent);
}

void Analytics::LogEvent(const std::string& event, const Engine::Json& params) {
    for (auto& e : Engines()) e->LogEvent(event, params);
}

void Analytics::LogLevelStart(const std::string& mode, const std::string& levelId, const std::string& carId) {
    LogEvent("level_start", Engine::Json::MakeObject({{"mode", mode}, {"level", levelId}, {"car", carId}}));
}

void Analytics::LogLevelEnd(bool success, const std::string& mode, const std::string& levelId, const std::string& carId,
                            int score) {
    LogEvent("level_end",
             Engine::Json::MakeObject(
                 {{"success", success}, {"mode", mode}, {"level", levelId}, {"car", carId}, {"score", score}}));
}

void Analytics::OnResume() { LogEvent("resume"); }

void Analytics::Reset() { Engines().clear(); }

} // namespace Quasar::Analytics
