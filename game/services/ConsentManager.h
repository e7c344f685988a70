#pragma once
// The player's privacy consent: 0 unknown, 1 refused, 2 granted ("privacy_consent").
#include <string>

#include "game/core/SingletonMB.h"

class ConsentManager : public Engine::ComponentT<ConsentManager, SingletonMB<ConsentManager>> {
public:
    static constexpr const char* c_TypeName = "ConsentManager";
    void Awake() override { RegisterSingleton(); }

    bool IsConsentAlreadySet() const;
    int GetConsent() const;
    void SetConsent(int consent);
    // Consent rules apply in the European Economic Area, the United Kingdom and Switzerland.
    bool IsGDPRApplicable() const;
    static bool IsGDPRCountry(const std::string& countryCode);
};
