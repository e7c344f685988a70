#pragma once
// The player's privacy consent: 0 unknown, 1 refused, 2 granted ("privacy_consent"). Every
// change is stored and pushed at once to the analytics engines, the ad network and the
// attribution service; the stored choice is pushed again on every launch.
#include <functional>
#include <string>

#include "engine/core/Event.h"

#include "game/core/SingletonMB.h"

class ConsentManager : public Engine::ComponentT<ConsentManager, SingletonMB<ConsentManager>> {
public:
    static constexpr const char* c_TypeName = "ConsentManager";
    void Awake() override { RegisterSingleton(); }

    bool IsConsentAlreadySet() const;
    int GetConsent() const;
    void SetConsent(int consent);
    void ApplyConsent() { SetConsent(GetConsent()); }
    void ClearConsent() { SetConsent(0); }
    // True only when the ad network is up and says a privacy law asks for the dialog here.
    bool IsGDPRApplicable() const;
    // The European Economic Area, the United Kingdom and Switzerland.
    static bool IsGDPRCountry(const std::string& countryCode);

    // Raised after every SetConsent with the stored value (the ad network applies it).
    Engine::Event<int> OnConsentChanged;
    // Set by the ad layer: whether its network started, and whether it says a privacy law
    // asks for the consent dialog where the player is.
    std::function<bool()> m_adNetworkStarted;
    std::function<bool()> m_consentDialogApplies;
};
