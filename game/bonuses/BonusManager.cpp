/*
 * Decides which bonuses crates may hold, runs the spawn points of a match and turns a taken crate
 * into an effect on the car. Init copies the unlocked ids into the lists and gathers the arena's
 * points; InitSpawns then picks the list for the state and starts its points, so Init has to come
 * first. A pickup enters at OnCrateTaken, which draws an effect through TakeBonusFamily, applies
 * it with TakeBonus, and then asks the crate's point for the next one. The list in force,
 * m_bonusses, is shared by the points and the draw. Clean stops the points and empties the arena.
 */
#include "game/bonuses/BonusManager.h"

#include <algorithm>
#include <map>

#include "engine/app/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/bonuses/Bonus.h"
#include "game/bonuses/BonusEffects.h"
#include "game/bonuses/BonusSpawn.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"
#include "game/core/Pool.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/progression/ProgressionManager.h"

REGISTER_COMPONENT(BonusManager)

namespace {
using EffectFactory = BonusEffect* (*)(Engine::GameObject*);

// Gives the effect types one common function signature, so that they fit in a single map; the T*
// from AddComponent converts to BonusEffect* on return.
template <class T>
BonusEffect* Add(Engine::GameObject* o) {
    return o->AddComponent<T>();
}

// The one table that ties an id to its effect; an id missing here is refused by TakeBonus and by
// the console. It is built on first use and sorted by id, so EffectIds comes out in alphabetical
// order.
const std::map<std::string, EffectFactory>& Effects() {
    static const std::map<std::string, EffectFactory> effects = {
        {"bonus_heal", &Add<HealBonusEffect>},       {"bonus_landmine", &Add<LandmineBonusEffect>},
        {"bonus_shield", &Add<ShieldBonusEffect>},   {"bonus_ball", &Add<BallBonusEffect>},
        {"bonus_size", &Add<SizeBonusEffect>},       {"bonus_hammer", &Add<HammerBonusEffect>},
        {"bonus_gun", &Add<GunBonusEffect>},         {"bonus_fire", &Add<FireBonusEffect>},
        {"bonus_icecube", &Add<IceCubeBonusEffect>}, {"malus_icecube", &Add<IceCubeMalusEffect>},
    };
    return effects;
}

const char* FamilyName(BonusFamily f) {
    switch (f) {
    case BonusFamily::Heal: return "Heal";
    case BonusFamily::Defense: return "Defense";
    case BonusFamily::Support: return "Support";
    case BonusFamily::Attack: return "Attack";
    default: return "None";
    }
}
} // namespace

void BonusManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    if (f.Has("icePhysics")) {
        Engine::Fields m = f.Child("icePhysics");
        m.Get("dynamicFriction", m_icePhysics.dynamicFriction);
        m.Get("staticFriction", m_icePhysics.staticFriction);
        m.Get("bounciness", m_icePhysics.bounciness);
        m.CheckAllRead();
    }
}

void BonusManager::Awake() {
    // Only the instance that wins the singleton slot goes on to register the console command.
    if (!RegisterSingleton()) return;
    RegisterConsoleCommands();
}

void BonusManager::OnDestroy() { Clean(); }

const std::vector<std::string>& BonusManager::EffectIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> v;
        for (auto& [id, f] : Effects()) v.push_back(id);
        return v;
    }();
    return ids;
}

bool BonusManager::IsEffectRegistered(const std::string& id) { return Effects().count(id) > 0; }

// Gives nullptr for an empty id, for one the pool doesn't know, without a pool, and for a template
// that isn't a Bonus. The result is the shared template, used for its family, duration and
// position range; it is not a crate lying in the arena.
Bonus* BonusManager::GetBonusFromId(const std::string& id) const {
    Pool* pool = Pool::Instance();
    if (!pool || id.empty() || !pool->IsRegistered(id)) return nullptr;
    return dynamic_cast<Bonus*>(pool->GetTemplate(id));
}

BonusFamily BonusManager::FamilyOf(const std::string& id) const {
    Bonus* b = GetBonusFromId(id);
    return b ? b->Family() : BonusFamily::None;
}

// A list naming an id without a crate template would make every draw of that list fail;
// it is bad content, said once and loudly, and the id is left out of the list.
void BonusManager::CheckList(const std::vector<std::string>& ids) const {
    for (const std::string& id : ids)
        if (!GetBonusFromId(id)) Engine::Log::Error("[BonusManager] " + id + " has no registered crate template");
}

// Overwrites the normal and the boss list along with the one in force, so a later InitSpawns keeps
// the choice whichever state it starts. The next Init replaces it with the unlocked bonuses again.
void BonusManager::SetBonusses(const std::vector<std::string>& ids) {
    CheckList(ids);
    m_bonusses.clear();
    for (const std::string& id : ids)
        if (GetBonusFromId(id)) m_bonusses.push_back(id);
    m_availableBonusses = m_availableBossBonusses = m_bonusses;
}

void BonusManager::Init() {
    std::vector<std::string> unlocked;
    // Without a progression manager the list stays empty, and the lists below end up empty too.
    if (ProgressionManager* pm = ProgressionManager::Instance()) unlocked = pm->Road().GetUnlockedBonusses();
    CheckList(unlocked);
    m_availableBonusses.clear();
    for (const std::string& id : unlocked)
        if (GetBonusFromId(id)) m_availableBonusses.push_back(id);
    m_availableBossBonusses = m_availableBonusses;
    m_bonusses = m_availableBonusses;
    m_ready = true;
}

void BonusManager::Init(const BonusSchedule& schedule, Engine::Transform* arena, CarContext* context) {
    // Fills the lists first; the rest adds what only a real match has. Without an arena the old
    // points are still dropped, and none replace them.
    Init();
    m_context = context;
    m_spawnInterval = schedule.spawnInterval;
    m_firstSpawn = schedule.firstSpawn;
    m_firstBonus = schedule.firstBossBonus;
    m_spawns.clear();
    if (arena)
        for (BonusSpawn* s : arena->gameObject()->GetComponentsInChildren<BonusSpawn>(true)) m_spawns.emplace_back(s);
}

std::vector<BonusSpawn*> BonusManager::Spawns() const {
    std::vector<BonusSpawn*> out;
    // Points are held by handle, so one destroyed since Init is skipped here instead of being
    // followed.
    for (auto& h : m_spawns)
        if (BonusSpawn* s = h.Get()) out.push_back(s);
    return out;
}

void BonusManager::InitSpawns() {
    StateManager* sm = StateManager::Instance();
    InitSpawns(sm ? sm->CurrentState() : std::string(StateId::Game));
}

// Both the starting points and the later draws depend on this call, since it also switches
// m_bonusses to the list of the given state. Outside the boss fight the forced id is empty, which
// leaves each point its own first bonus.
void BonusManager::InitSpawns(const std::string& state) {
    std::vector<BonusSpawn*> points = Spawns();
    // The forced crate goes to the first matching point in this order, so shuffling makes its
    // place random. With three boss points, each is as likely as the others to get it.
    std::shuffle(points.begin(), points.end(), Engine::Rng::Generator());
    const bool boss = state == StateId::BossFight;
    std::string forced = boss ? m_firstBonus : std::string();
    m_bonusses = boss ? m_availableBossBonusses : m_availableBonusses;
    for (BonusSpawn* p : points) {
        if (p->State() != state) continue;
        p->Init(this, m_spawnInterval, m_firstSpawn, m_bonusses, forced);
        forced.clear(); // exactly one point gets the forced crate
    }
    m_spawning = true;
}

void BonusManager::Clean() {
    // Timers are cancelled before the crates are gathered, so no point adds a crate once the sweep
    // is done.
    for (BonusSpawn* p : Spawns()) p->CancelSpawn();
    m_spawning = false;
    Pool* pool = Pool::Instance();
    // Gathered first and released afterwards, because pooling or destroying an object can change
    // the hierarchy being walked. Handles cover the case where releasing one object takes another
    // with it. The manager's own object is left out.
    std::vector<Engine::Handle<Poolable>> lying;
    for (Poolable* p : gameObject()->GetComponentsInChildren<Poolable>(true))
        if (p->gameObject() != gameObject()) lying.emplace_back(p);
    for (auto& h : lying)
        if (Poolable* p = h.Get()) {
            if (pool)
                pool->PoolObject(p);
            else
                Destroy(p->gameObject());
        }
}

// Draws evenly among the ids of m_bonusses that belong to the family. An id listed twice is
// entered twice and so comes up twice as often.
std::string BonusManager::TakeBonusFamily(Car& car, BonusFamily family, bool checkPosition) {
    // The override comes before family, race position and list. An id it names that has no crate
    // template runs for 10 seconds; an empty answer falls through to the normal draw.
    if (m_forceDraw) {
        std::string id = m_forceDraw(car, family);
        if (!id.empty()) {
            Bonus* b = GetBonusFromId(id);
            TakeBonus(car, id, b ? b->m_duration : 10.0f);
            return id;
        }
    }
    const int rank = m_context ? m_context->RacePosition(car) : car.Context().RacePosition(car);
    // Once with the position check when asked, then once without; never a third time: a
    // family absent from the list in force gives nothing.
    for (int pass = checkPosition ? 0 : 1; pass < 2; ++pass) {
        std::vector<std::pair<std::string, float>> candidates;
        for (const std::string& id : m_bonusses) {
            Bonus* b = GetBonusFromId(id);
            if (!b || b->Family() != family) continue;
            // Both ends of the range are allowed. A bonus meant for positions 3 to 6 is skipped
            // for a car in position 2 on pass 0, and can still be drawn on pass 1 if nothing else
            // of the family fitted.
            if (pass == 0 && (rank < b->RacePositionRange().min || rank > b->RacePositionRange().max)) continue;
            candidates.emplace_back(id, b->m_duration);
        }
        if (candidates.empty()) continue;
        // The pick refers to the local candidates, which hold copies of the ids, so a listener
        // that changes m_bonusses during TakeBonus can't pull the string away.
        auto& pick = candidates[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(candidates.size())))];
        TakeBonus(car, pick.first, pick.second);
        return pick.first;
    }
    return {};
}

// The order matters: running effects end first, then the new one is added, so it can't be swept up
// with them. It gets its manager before Execute, and listeners hear of the bonus before it starts.
BonusEffect* BonusManager::TakeBonus(Car& car, const std::string& bonusId, float duration) {
    auto it = Effects().find(bonusId);
    if (it == Effects().end()) {
        Engine::Log::Warning("BONUS EFFECT " + bonusId + " NOT REGISTERED");
        return nullptr;
    }
    // A repair never ends a running effect; anything else ends a cancelable one first.
    if (bonusId != "bonus_heal") {
        // Collected before completing, as Complete may add or remove components while the car's
        // list is being walked. Effects that aren't Cancelable keep running beside the new one.
        std::vector<Engine::Handle<BonusEffect>> running;
        for (auto& c : car.gameObject()->components())
            if (auto* e = dynamic_cast<BonusEffect*>(c.get()); e && !e->Completed() && e->Cancelable)
                running.emplace_back(e);
        for (auto& h : running)
            if (BonusEffect* e = h.Get()) e->Complete();
    }
    BonusEffect* effect = it->second(car.gameObject());
    effect->SetManager(this);
    OnAnyBonusTaken.Invoke(car, bonusId);
    // The player's car raises both events, the other cars only OnAnyBonusTaken.
    if (car.IsPlayer()) {
        OnBonusTaken.Invoke(car, bonusId);
        car.Context().AnnounceBonus(bonusId);
    }
    effect->Execute(duration);
    return effect;
}

void BonusManager::OnCrateTaken(Car& car, Bonus& crate) {
    // The point is read before Take, so what follows doesn't depend on what the crate keeps
    // afterwards. A crate without a point gives its bonus and schedules nothing.
    BonusSpawn* spawn = crate.Spawn();
    car.Context().SoundAt("bonus_pickup", crate.transform()->position(), 1.0f);
    TakeBonusFamily(car, crate.Family(), car.IsPlayer());
    crate.Take();
    if (!spawn) return;
    float stretch = 1.0f;
    // In the boss phase crates come back sooner the worse the player's car is: between 1x
    // the drawn interval (wrecked) and 2x (intact).
    if (spawn->State() == StateId::BossFight) {
        Car* player = m_context ? m_context->PlayerCar() : nullptr;
        stretch = 1.0f + (player ? player->GetMinimumCondition() : 1.0f);
    }
    // With a drawn interval of 20 s and a condition of 0.5, the stretch is 1.5 and the next crate
    // comes after 30 s. Without a player car the stretch is 2.
    spawn->SpawnNext(stretch);
}

Engine::Transform* BonusManager::CratesNode() const { return transform(); }

// Walks the hierarchy only when the change counter differs from the one noted at the last build;
// the starting value of ~0 forces the first build. The list holds raw pointers and is rebuilt in
// place, so callers should not keep it past a crate change.
const std::vector<Bonus*>& BonusManager::LiveCrates() const {
    if (m_liveCratesAt != s_crateChanges) {
        m_liveCrates.clear();
        for (Bonus* b : gameObject()->GetComponentsInChildren<Bonus>(false))
            if (!b->Taken()) m_liveCrates.push_back(b);
        m_liveCratesAt = s_crateChanges;
    }
    return m_liveCrates;
}

// Compares squared distances on the ground plane, ignoring height. With maxDistance 10 the limit
// is 100, so a crate offset by (6, 5, 8) gives 36 + 64 = 100 and still counts. On a tie the later
// crate wins; at is left untouched when nothing is found.
bool BonusManager::NearestCrate(const glm::vec3& from, float maxDistance, glm::vec3& at) const {
    float best = maxDistance * maxDistance;
    bool found = false;
    for (Bonus* b : LiveCrates()) {
        glm::vec3 p = b->transform()->position();
        glm::vec3 d = p - from;
        d.y = 0.0f;
        float d2 = glm::dot(d, d);
        if (d2 <= best) {
            best = d2;
            at = p;
            found = true;
        }
    }
    return found;
}

Engine::Json BonusManager::Describe() const {
    using Engine::Json;
    Json out = Json::MakeObject();
    out["spawning"] = m_spawning;
    Json list = Json::MakeArray();
    for (auto& id : m_bonusses) list.push_back(id);
    out["bonusses"] = list;
    Json crates = Json::MakeArray();
    for (Bonus* b : LiveCrates()) {
        glm::vec3 p = b->transform()->position();
        Json c = Json::MakeObject();
        c["id"] = b->GetPoolId();
        c["family"] = FamilyName(b->Family());
        c["where"] = Json::MakeArray({p.x, p.y, p.z});
        crates.push_back(c);
    }
    out["crates"] = crates;
    Json spawns = Json::MakeArray();
    for (BonusSpawn* s : Spawns()) {
        glm::vec3 p = s->transform()->position();
        Json j = Json::MakeObject();
        j["state"] = s->State();
        j["spawned"] = s->SpawnedCount();
        j["status"] = s->Crate() ? "occupied" : (s->Waiting() ? "waiting" : "idle");
        // Clamped at zero, for a timer that is due but hasn't fired yet.
        if (s->Waiting()) j["next_in"] = std::max(0.0, s->NextSpawnAt() - Engine::Time::time);
        j["where"] = Json::MakeArray({p.x, p.y, p.z});
        spawns.push_back(j);
    }
    out["spawns"] = spawns;
    Json effects = Json::MakeArray();
    // Effects are searched in the whole world because they sit on the cars, not under this object.
    // One without a car is skipped, as its car is read below.
    for (BonusEffect* e : gameObject()->world()->FindObjectsOfType<BonusEffect>(false))
        if (!e->Completed() && e->GetCar()) {
            Json j = Json::MakeObject();
            j["car"] = e->gameObject()->name();
            j["player"] = e->GetCar()->IsPlayer();
            j["effect"] = e->Id();
            j["time_left"] = e->TimeLeft();
            effects.push_back(j);
        }
    out["effects"] = effects;
    return out;
}

void BonusManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "bonuses",
        [](const Engine::Json& cmd) {
        // Looked up on each call, so the command holds no pointer to a manager that may be gone.
        BonusManager* bm = BonusManager::Instance();
        if (!bm) throw Engine::ConsoleError("no bonus manager in the scene");
        std::string force = Engine::Console::String(cmd, "force", "");
        // Tells a missing key, which only reports, from an empty one, which clears the override.
        // An unknown id throws before anything has changed.
        if (cmd.Contains("force")) {
            if (!force.empty() && !IsEffectRegistered(force))
                throw Engine::ConsoleError("unknown bonus '" + force + "'");
            bm->m_forceCrate = force;
            if (force.empty())
                bm->m_forceDraw = nullptr;
            else
                bm->m_forceDraw = [force](Car&, BonusFamily) { return force; };
        }
        Engine::Json out = bm->Describe();
        out["ok"] = true;
        out["forced"] = bm->m_forceCrate;
        return out;
        },
        "live crates, spawn points and active bonus effects; {\"force\":\"bonus_gun\"} makes every crate give "
        "that bonus, {\"force\":\"\"} goes back to the normal draw");
}
