/*
 * Keeps the player's answer as one saved number and spreads each change of it from a single place.
 * SetConsent saves the value, then tells analytics, attribution and the subscribers of
 * OnConsentChanged; GetConsent reads it back from SaveManager. IsGDPRApplicable only answers
 * whether to ask, and changes nothing.
 */
#include "game/services/ConsentManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/analytics/Analytics.h"
#include "game/analytics/Attribution.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"

REGISTER_COMPONENT(ConsentManager)

namespace QA = Quasar::Analytics;

bool ConsentManager::IsConsentAlreadySet() const { return GetConsent() != 0; }

int ConsentManager::GetConsent() const {
    SaveManager* s = SaveManager::Instance();
    const int v = s ? s->GetInt(ConstantKeys::PP_ConsentState, 0) : 0;
    return (v == 1 || v == 2) ? v : 0; // a damaged value counts as never asked
}

// Saving comes before the pushes, so a listener that calls GetConsent already reads the new value.
// With 0 neither branch below runs: attribution keeps its present state, while analytics and the
// listeners still hear of the change.
void ConsentManager::SetConsent(int consent) {
    if (consent != 1 && consent != 2) consent = 0;
    Engine::Log::Info("[GDPR] SETTING CONSENT TO : " + std::to_string(consent));
    if (SaveManager* s = SaveManager::Instance()) {
        s->SetInt(ConstantKeys::PP_ConsentState, consent);
        s->ForceSave();
    }
    QA::Analytics::SetAnalyticsConsent(QA::ConsentFromInt(consent));
    if (consent == 1) {
        QA::Attribution::StopAllTracking();
        QA::Attribution::LimitDataSharing(true);
    } else if (consent == 2) {
        // Tracking halted by an earlier refusal is resumed; otherwise the player is opted in.
        if (QA::Attribution::IsAllTrackingStopped())
            QA::Attribution::ResumeAllTracking();
        else
            QA::Attribution::OptInTracking();
        QA::Attribution::LimitDataSharing(false);
    }
    OnConsentChanged.Invoke(consent); // the ad network listens here
}

bool ConsentManager::IsGDPRCountry(const std::string& code) {
    static const char* c_Countries[] = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
                                        "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
                                        "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "CH"};
    // Compared in capitals, so "fr" matches "FR".
    std::string up = code;
    std::transform(up.begin(), up.end(), up.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* c : c_Countries)
        if (up == c) return true;
    return false;
}

bool ConsentManager::IsGDPRApplicable() const {
    // The network knows where the player is. When it did not start, ask by the device's
    // country rather than take a consent nobody gave.
    if (m_adNetworkStarted && m_adNetworkStarted()) return m_consentDialogApplies && m_consentDialogApplies();
    // Also reached when the ad layer has not set m_adNetworkStarted.
    return IsGDPRCountry(Engine::Application::SystemCountry());
}
