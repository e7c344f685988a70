#include "game/services/ConsentManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"

REGISTER_COMPONENT(ConsentManager)

bool ConsentManager::IsConsentAlreadySet() const { return GetConsent() != 0; }

int ConsentManager::GetConsent() const {
    SaveManager* s = SaveManager::Instance();
    return s ? s->GetInt(ConstantKeys::PP_ConsentState, 0) : 0;
}

void ConsentManager::SetConsent(int consent) {
    Engine::Log::Info("[GDPR] SETTING CONSENT TO : " + std::to_string(consent));
    if (SaveManager* s = SaveManager::Instance()) {
        s->SetInt(ConstantKeys::PP_ConsentState, consent);
        s->ForceSave();
    }
}

bool ConsentManager::IsGDPRCountry(const std::string& code) {
    static const char* c_Countries[] = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
                                        "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
                                        "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "CH"};
    std::string up = code;
    std::transform(up.begin(), up.end(), up.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* c : c_Countries)
        if (up == c) return true;
    return false;
}

bool ConsentManager::IsGDPRApplicable() const { return IsGDPRCountry(Engine::Application::SystemCountry()); }
