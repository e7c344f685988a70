#pragma once
// The match announcer: short voice lines for the countdown, kills, hits, bonuses and the
// player's destruction, and the robot boss's voice. The frequent lines respect a lock so
// at most one of them starts every two seconds.
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "game/core/SingletonMB.h"

class Speaker : public Engine::ComponentT<Speaker, SingletonMB<Speaker>> {
public:
    static constexpr const char* c_TypeName = "Speaker";
    static constexpr float c_LockTime = 2.0f; // seconds of game time

    // Probabilities of a line on each occasion (0..1).
    float m_bonusRate = 1.0f, m_killRate = 1.0f, m_impactRate = 0.05f, m_deathRate = 1.0f;

    static const Engine::FieldTable& FieldList();
    void Awake() override { RegisterSingleton(); }

    void Title();
    void Ready();
    void CountDown(int count);
    void Bonus();
    void Impact();
    // True when a line is on its way (the close-kill slow motion needs one).
    bool Kill();
    void Death();
    void RobotIntro();
    void RobotRage();
    void RobotDeath();

    bool IsLocked() const { return m_locked; }
    // Lines whose draw passed (on their way), and lines that reached the sound manager.
    int LinesStarted() const { return m_started; }
    int LinesSaid() const { return m_said; }
    const std::string& LastLine() const { return m_last; }

    // The line lists, for the content check (every id must have a sound).
    static std::vector<std::string> AllLines();

private:
    void Say(const std::string& sound, bool useLock, float volume, float delay);
    Engine::Routine SayRoutine(std::string sound, bool useLock, float volume, float delay);
    static std::string Pick(const std::vector<const char*>& lines);
    bool m_locked = false;
    int m_started = 0, m_said = 0;
    std::string m_last;
};
