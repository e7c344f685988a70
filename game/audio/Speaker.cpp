/*
 * Turns match events into voice lines. An occasion method may first draw against its rate, then
 * picks a line id and hands it to Say, which starts a coroutine that waits out the delay and plays
 * the sound through SoundManager. Lines for bonuses, impacts, kills and deaths share one lock,
 * taken when a line starts and held for c_LockTime. Title, countdown and robot lines neither test
 * the lock nor take it, so they can overlap the others.
 */
#include "game/audio/Speaker.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Rng.h"
#include "game/audio/SoundManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"

REGISTER_COMPONENT(Speaker)

namespace {
const std::vector<const char*> c_BonusLines = {"bonus", "wow", "omg"};
const std::vector<const char*> c_ImpactLines = {"wow", "omg", "whatacrash", "wipeout2", "wipeout3", "yeehaa"};
const std::vector<const char*> c_KillLines = {"wow", "omg", "whatacrash", "wipeout2", "wipeout3", "yeehaa", "boomboom"};
const std::vector<const char*> c_DeathLines = {"ko", "wowowow", "totaldestruction"};
const std::vector<const char*> c_RobotIntroLines = {"enemy-detected", "intruder-alert", "engage"};
const std::vector<const char*> c_RobotDeathLines = {"low-fuel", "low-battery"};

// The draw is uniform in [0, 1]; a line is said when it does not exceed the rate.
bool Draw(float rate) { return Engine::EffectRng::Value() <= rate; }
} // namespace

const Engine::FieldTable& Speaker::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("bonusRate", &Speaker::m_bonusRate),
        Engine::Field("killRate", &Speaker::m_killRate),
        Engine::Field("impactRate", &Speaker::m_impactRate),
        Engine::Field("deathRate", &Speaker::m_deathRate),
    };
    return table;
}

std::vector<std::string> Speaker::AllLines() {
    // These fixed ids repeat the literals used in Title, Ready, CountDown and RobotRage; a new
    // literal there has to be added here too, or the content check misses it.
    std::vector<std::string> out = {"s-skidlark", "s-ready", "s-one", "s-two", "s-three", "s-crash", "r-reloading"};
    // Words shared by several lists come out more than once, such as "s-wow" from the bonus,
    // impact, kill lists.
    for (const auto* list : {&c_BonusLines, &c_ImpactLines, &c_KillLines, &c_DeathLines})
        for (const char* l : *list) out.push_back(std::string("s-") + l);
    for (const auto* list : {&c_RobotIntroLines, &c_RobotDeathLines})
        for (const char* l : *list) out.push_back(std::string("r-") + l);
    return out;
}

std::string Speaker::Pick(const std::vector<const char*>& lines) {
    // Counts on Range leaving out its upper bound: with three death lines the index has to be 0, 1
    // or 2. A list must not be empty.
    return lines[static_cast<size_t>(Engine::EffectRng::Range(0, static_cast<int>(lines.size())))];
}

void Speaker::Title() { Say("s-skidlark", false, 0.8f, 0.0f); }
void Speaker::Ready() { Say("s-ready", false, 0.8f, 0.0f); }

void Speaker::CountDown(int count) {
    // Any count outside 1 to 3 gives "crash", so a countdown that runs 3, 2, 1, 0 ends on it.
    const char* word = count == 1 ? "one" : count == 2 ? "two" : count == 3 ? "three" : "crash";
    Say(std::string("s-") + word, false, 0.8f, 0.0f);
}

void Speaker::Bonus() {
    if (Draw(m_bonusRate)) Say("s-" + Pick(c_BonusLines), true, 1.5f, 0.25f);
}

void Speaker::Impact() {
    if (!Draw(m_impactRate)) return;
    StateManager* sm = StateManager::Instance();
    if (!sm || sm->Current() != GameState::Game) return;
    Say("s-" + Pick(c_ImpactLines), true, 1.5f, 1.0f);
}

bool Speaker::Kill() {
    // The result tells only that the draw passed; the lock is looked at 0.3 seconds later, in
    // SayRoutine.
    if (!Draw(m_killRate)) return false;
    Say("s-" + Pick(c_KillLines), true, 1.5f, 0.3f);
    return true;
}

void Speaker::Death() {
    if (Draw(m_deathRate)) Say("s-" + Pick(c_DeathLines), true, 1.5f, 1.0f);
}

void Speaker::RobotIntro() { Say("r-" + Pick(c_RobotIntroLines), false, 1.0f, 1.0f); }
void Speaker::RobotRage() { Say("r-reloading", false, 1.0f, 0.0f); }
void Speaker::RobotDeath() { Say("r-" + Pick(c_RobotDeathLines), false, 0.7f, 0.0f); }

void Speaker::Say(const std::string& sound, bool useLock, float volume, float delay) {
    ++m_started;
    StartRoutine(SayRoutine(sound, useLock, volume, delay));
}

// The id is taken by value because the coroutine outlives the call: a reference to the caller's
// temporary string would dangle after the first wait.
Engine::Routine Speaker::SayRoutine(std::string sound, bool useLock, float volume, float delay) {
    if (delay > 0.0f) co_await Engine::WaitForSeconds(delay);
    // Tested after the delay, so the line whose wait ends first wins. An impact at 0 s is due at
    // 1.0 s; a kill at 0.2 s speaks at 0.5 s and locks until 2.5 s, so the impact line is dropped,
    // not queued.
    if (useLock && m_locked) co_return;
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySound(sound, volume, 1.0f);
    ++m_said;
    m_last = sound;
    if (!useLock) co_return;
    m_locked = true;
    co_await Engine::WaitForSeconds(c_LockTime);
    m_locked = false;
}
