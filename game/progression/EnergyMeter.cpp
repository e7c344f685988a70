// Energy: spending, regeneration over real time, and the remote rules.
#include "game/progression/EnergyMeter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/progression/ProgressionShared.h"
#include "game/progression/ProgressionStore.h"
#include "game/services/RemoteConfigManager.h"

namespace Store = ProgressionStore;
using K = ConstantKeys;
using namespace ProgressionShared;

void EnergyMeter::RemoteConfigSet() {
    m_maxEnergyCapacity = MaxEnergyCapacity();
    m_energyArenaCost = EnergyArenaCost();
    m_energyEarnTime = EnergyEarnTime();
}

int EnergyMeter::MaxEnergyCapacity() const { return ProgressionShared::RemoteInt(K::RC_EnergyMaxCapacity); }
int EnergyMeter::EnergyArenaCost() const { return ProgressionShared::RemoteInt(K::RC_EnergyArenaCost); }

int EnergyMeter::EnergyEarnTime() const {
    int v = ProgressionShared::RemoteInt(K::RC_EnergyEarnTime);
    if (v > 0) return v;
    // A point per 0 seconds has no meaning and would divide by zero: keep the shipped rule.
    static bool warned = false;
    if (!warned) {
        warned = true;
        Engine::Log::Warning("[Progression] energy_earn_time " + std::to_string(v) +
                             " is not positive; using the default");
    }
    int def = std::get<int>(RemoteConfigManager::DefaultTable().at(K::RC_EnergyEarnTime));
    return def > 0 ? def : 720;
}

int EnergyMeter::GetEnergy() {
    InventoryManager* inv = Inventory();
    return inv ? inv->GetCurrency(c_Energy) : 0;
}

void EnergyMeter::AddEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->AddCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void EnergyMeter::SetEnergy(int amount) {
    if (InventoryManager* inv = Inventory()) inv->SetCurrency(c_Energy, amount);
    OnEnergyEarned.Invoke();
}

void EnergyMeter::SetMaxEnergy() { SetEnergy(MaxEnergyCapacity()); }

void EnergyMeter::AddEnergy(double timeSpent) {
    const int capacity = MaxEnergyCapacity();
    if (GetEnergy() >= capacity) return;
    // A clock set back gives a negative time: it earns nothing and takes nothing away.
    float t = std::max(0.0f, static_cast<float>(timeSpent));
    float e = static_cast<float>(EnergyEarnTime());
    int gained = static_cast<int>(std::floor(t / e));
    m_nextLifeTimer = std::fmod(t, e);
    AddEnergy(gained);
    if (GetEnergy() > capacity) {
        SetEnergy(capacity);
        m_nextLifeTimer = 0.0;
    }
    if (gained >= 1) Store::SetString(K::PP_EnergyUpdateTime, ProgressionShared::NowLocalText());
}

bool EnergyMeter::HasEnoughEnergyToPlay() { return GetEnergy() >= EnergyArenaCost(); }
bool EnergyMeter::HasMaxEnergy() { return GetEnergy() >= MaxEnergyCapacity(); }

bool EnergyMeter::ConsumeEnergyToPlay() {
    if (!HasEnoughEnergyToPlay()) return false;
    InventoryManager* inv = Inventory();
    if (!inv) return false;
    inv->SetCurrency(c_Energy, std::max(0, GetEnergy() - EnergyArenaCost()));
    OnEnergySpent.Invoke();
    ++m_gamesCount;
    return true;
}

void EnergyMeter::RestoreEnergyOnLaunch() {
    m_running = true; // the profile is checked: regeneration runs from now on
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    const std::string stored = Store::GetString(K::PP_EnergyUpdateTime, "");
    Engine::Log::Info("LAST ENERGY SAVE : " + stored);
    std::optional<double> since = ProgressionShared::SecondsSince(stored);
    if (!since || *since < 0) {
        // A missing or damaged stamp, or one in the future (the clock was set back): count from
        // now on, so regeneration resumes instead of waiting for the old time to come back.
        Engine::Log::Warning("[Progression] Energy time stamp '" + stored + "' is unusable; counting from now");
        Store::SetString(K::PP_EnergyUpdateTime, ProgressionShared::NowLocalText());
        since = 0.0;
    }
    Engine::Log::Info("RESTORE ENERGY : " + std::to_string(static_cast<long long>(*since)));
    AddEnergy(*since);
}

void EnergyMeter::RefreshEnergy(float dt) {
    if (!m_running) return; // no profile yet: nothing to regenerate
    if (GetEnergy() >= MaxEnergyCapacity()) return;
    m_nextLifeTimer += std::max(0.0f, dt);
    if (m_nextLifeTimer > static_cast<double>(EnergyEarnTime())) AddEnergy(m_nextLifeTimer);
}

void EnergyMeter::Pause(bool isPause) {
    if (!m_running) return;
    const int64_t now = DateHelper::NowUnix();
    if (isPause) {
        m_pauseTime = now;
        m_hasPauseTime = true;
        return;
    }
    if (!m_hasPauseTime) m_pauseTime = now;
    // A clock set back while paused credits nothing.
    double paused = std::max<double>(0.0, static_cast<float>(now - m_pauseTime));
    m_nextLifeTimer += paused;
    AddEnergy(m_nextLifeTimer);
}

int EnergyMeter::GetSecondsLeftForNextEnergy() {
    if (GetEnergy() >= m_maxEnergyCapacity) return 0;
    // Paused seconds can push the timer past the earn time until the next step: never below 0.
    return std::max(
        0, static_cast<int>(RoundHalfEven(static_cast<float>(EnergyEarnTime()) - static_cast<float>(m_nextLifeTimer))));
}

int EnergyMeter::GetSecondsLeftForFullEnergy() {
    const int capacity = MaxEnergyCapacity();
    const int energy = GetEnergy();
    if (energy >= capacity) return 0;
    return GetSecondsLeftForNextEnergy() + EnergyEarnTime() * (capacity - energy - 1);
}
