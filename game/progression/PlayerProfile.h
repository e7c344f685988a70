#pragma once
// The player's profile: identity (a per-install id, the nickname, the install date), its
// mirror on the backend (the player, their scores and race times, the car shown on the
// boards), and the survey offer.
#include <functional>
#include <string>

#include "engine/core/Event.h"

class CarGarage;
class EnergyMeter;

class PlayerProfile {
public:
    // A new profile gets the garage's default cars and a first fill of energy; the backend's
    // car is the garage's equipped one.
    PlayerProfile(CarGarage& garage, EnergyMeter& energy) : m_garage(garage), m_energy(energy) {}

    void CreatePlayerProfile();
    void CreateBackendPlayer();
    std::string GetPlayerId();
    std::string GetPlayerName();
    void SetPlayerName(const std::string& name);
    // The same; done gets the backend's answer to the update ("" when it took the name).
    void SetPlayerName(const std::string& name, std::function<void(const std::string& error)> done);
    std::string GetCountry() const;
    void OnPlayerUpdateFailed(const std::string& error);
    // postId: the post's identity (a match's result gives its own); empty: a fresh one.
    void PostScoreOnBackend(const std::string& arena, int score, const std::string& postId = "");
    // time: the race time in hundredths of a second.
    void PostTimeOnBackend(const std::string& arena, int time, const std::string& postId = "");
    void ValidateCarOnBackEnd();
    // Whether to offer the survey now: a new remote survey address, a rank high enough and
    // the remote frequency's draw. Offering it stores the address (never offered twice) and
    // marks it not answered.
    bool CanShowSurvey() const;

    Engine::Event<> OnPlayerNicknameChanged;

private:
    CarGarage& m_garage;
    EnergyMeter& m_energy;
};
