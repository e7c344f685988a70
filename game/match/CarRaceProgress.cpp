/*
 * Tracks one car through a race as a small state machine driven by checkpoint indices. InitRace
 * resets the counters, StartGame starts the clocks and opens the gate, and PassCheckpoint then
 * filters the hits and hands line crossings to CompleteLap. The lap that reaches the goal locks
 * the rank, which switches control of it from SetRank to SetFinishRank.
 */
#include "game/match/CarRaceProgress.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/cars/Car.h"
#include "game/core/ConstantKeys.h"
#include "game/drivers/IAPilot.h"
#include "game/core/SaveManager.h"
#include "game/progression/ProgressionManager.h"

REGISTER_COMPONENT(CarRaceProgress)

void CarRaceProgress::InitRace(int checkpointsCount, int lapsGoal, const std::string& levelId) {
    m_levelId = levelId;
    if (Car* car = gameObject()->GetComponent<Car>()) {
        m_isPlayer = car->IsPlayer();
        // Without a Car component, the driver values given through SetDriver are kept.
        if (auto* ai = gameObject()->GetComponent<IAPilot>()) m_skill = ai->Skill();
    }
    m_checkpointsCount = checkpointsCount;
    m_lapsGoal = lapsGoal;
    m_running = false;
    m_totalCheckpointsDone = 0;
    m_raceTime = 0.0f;
    m_lapsDone = 0;
    m_personalBest = false;
    m_rankLocked = false;
    // -1 means nothing has been passed yet, so the first crossing of checkpoint 0 starts the lap
    // instead of completing one.
    m_lastCheckpointIndex = -1;
}

void CarRaceProgress::StartGame() {
    m_raceStartTime = m_lapStartTime = Engine::Time::time;
    // The largest float makes the first completed lap the best one.
    m_bestLapTime = std::numeric_limits<float>::max();
    m_running = true;
}

float CarRaceProgress::LapTime() const { return static_cast<float>(Engine::Time::time - m_lapStartTime); }

void CarRaceProgress::Invalid(int index) const {
    if (m_isPlayer) Engine::Log::Warning("Invalid Checkpoint : " + std::to_string(index));
}

void CarRaceProgress::PassCheckpoint(int index) {
    // Hitting the same checkpoint again is ignored without a warning.
    if (!m_running || index == m_lastCheckpointIndex) return;
    const int last = m_lastCheckpointIndex;
    if (index != 0) {
        // After checkpoint 2 only 3 is accepted; from the initial -1, index 1 is refused because 0
        // must come first.
        if (index != last + 1) {
            Invalid(index);
            return;
        }
    } else if (last != -1) {
        // Crossing the line counts only after the final checkpoint.
        if (last < m_checkpointsCount - 1) {
            Invalid(index);
            return;
        }
        // With 5 checkpoints the order 0, 1, 2, 3, 4, 0 completes one lap and counts six
        // checkpoints.
        CompleteLap();
    }
    m_lastCheckpointIndex = index;
    ++m_totalCheckpointsDone;
}

void CarRaceProgress::CompleteLap() {
    ++m_lapsDone;
    const double now = Engine::Time::time;
    // The subtraction is done in double, so precision isn't lost late in a long session.
    float lap = static_cast<float>(now - m_lapStartTime);
    bool best = lap <= m_bestLapTime;
    if (best) m_bestLapTime = lap;
    // Handlers see the new lap count, but on the final lap the rank isn't locked and the race time
    // isn't set yet.
    OnLapChanged.Invoke(lap, best);
    if (m_lapsDone < m_lapsGoal) {
        m_lapStartTime = now;
    } else if (m_lapsDone == m_lapsGoal) {
        // Only the lap that reaches the goal finishes the race: cars keep driving through
        // checkpoints afterwards, and their later laps must not rewrite the finishing time.
        m_rankLocked = true;
        m_raceTime = static_cast<float>(now - m_raceStartTime);
        if (m_isPlayer) {
            SaveRaceTime();
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g %g", m_raceTime, m_skill);
            Engine::Log::Info(std::string("DONE : ") + buf);
        }
        // Raised last, so handlers can read the final race time, the lock and the personal best
        // flag.
        OnRaceFinished.Invoke();
    }
}

void CarRaceProgress::SetRank(int value) {
    if (m_rankLocked) return;
    // The rank is at least 1, while DebugRank keeps the value as given.
    m_rank = std::max(1, value);
    DebugRank = value;
}

void CarRaceProgress::SetFinishRank(int value) {
    if (!m_rankLocked) return;
    m_rank = std::max(1, value);
    DebugRank = value;
}

void CarRaceProgress::ForceCurrentCheckpoint(int index, int lapImpact) {
    m_lastCheckpointIndex = index;
    m_lapsDone += lapImpact;
    // Losing a lap also takes back one lap of checkpoints: 12 passed with 5 per lap becomes 7, and
    // never less than 0.
    if (lapImpact < 0) m_totalCheckpointsDone = std::max(0, m_totalCheckpointsDone - m_checkpointsCount);
}

void CarRaceProgress::ApplyCheckpointOverride(int overrideIndex, int lapImpact) {
    ForceCurrentCheckpoint(overrideIndex, lapImpact);
}

void CarRaceProgress::SaveRaceTime() {
    const std::string& levelId = m_levelId;
    SaveManager* save = SaveManager::Instance();
    float previous = save ? save->GetFloat(ConstantKeys::PP_RacePersonalBest + levelId, 0.0f) : 0.0f;
    // A stored time of 0.1 or less counts as no record, so a first finish is a personal best;
    // equalling an existing record is not.
    m_personalBest = previous <= 0.1f || m_raceTime < previous;
    Engine::Log::Info("RACE TIME : " + CarGarage::FormatRaceTime(m_raceTime));
    Engine::Log::Info("SAVED TIME : " + CarGarage::FormatRaceTime(previous));
    if (m_personalBest) {
        Engine::Log::Info("NEW PB : " + CarGarage::FormatRaceTime(m_raceTime));
        if (ProgressionManager* pm = ProgressionManager::Instance()) pm->Garage().SavePB(levelId, m_raceTime);
    }
}
