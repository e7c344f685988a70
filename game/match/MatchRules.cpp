#include "game/match/MatchRules.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamages.h"
#include "game/match/LevelData.h"
#include "game/match/Arena.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarSpawner.h"

namespace {
CarRaceProgress* Progress(const Car* car) { return car ? car->gameObject()->GetComponent<CarRaceProgress>() : nullptr; }
} // namespace

std::unique_ptr<MatchRules> MatchRules::ForLevel(const LevelData& level) {
    if (level.RaceMode) return std::make_unique<RaceRules>();
    // On the pitch half the cars play the balls and on the moon the cars float between hits,
    // so five cars meet no more often than three elsewhere: their showdown starts at five.
    if (level.Mode == "football")
        return std::make_unique<SpecialFightRules>("football", FightRules::c_WideShowdownCars);
    if (level.Mode == "hextiles") return std::make_unique<SpecialFightRules>("hextiles");
    if (level.Mode == "moon") return std::make_unique<SpecialFightRules>("moon", FightRules::c_WideShowdownCars);
    return std::make_unique<FightRules>();
}

glm::vec3 MatchRules::SpawnPoint(CarSpawner* spawner, glm::vec3& look) const {
    look = glm::vec3(0.0f);
    return spawner ? spawner->NextPosition(look) : glm::vec3(0.0f);
}

// ------------------------------------------------------------------ fight

int FightRules::PlayerPosition(const Car*, int lastAlive) const { return lastAlive; }

void FightRules::FinalStandings(std::vector<CarStanding>& standings) const {
    // Pointers into standings, so the positions written below land in the caller's vector; cars
    // that are out keep theirs.
    std::vector<CarStanding*> in;
    for (CarStanding& s : standings)
        if (!s.out) in.push_back(&s);
    // A standing without a car or CarDamages counts as undamaged and sorts to the front.
    auto taken = [](const CarStanding* s) {
        auto* d = s->car ? s->car->gameObject()->GetComponent<CarDamages>() : nullptr;
        return d ? d->DamageTaken() : 0.0f;
    };
    // Damage of 30, 0 and 10 gives places 3, 1 and 2; equal damage keeps the incoming order.
    std::stable_sort(in.begin(), in.end(),
                     [&](const CarStanding* a, const CarStanding* b) { return taken(a) < taken(b); });
    for (size_t i = 0; i < in.size(); ++i) in[i]->position = static_cast<int>(i) + 1;
}

// ------------------------------------------------------------------ race

int RaceRules::PlayerPosition(const Car* player, int lastAlive) const {
    if (CarRaceProgress* rp = Progress(player)) return rp->Rank();
    return lastAlive;
}

void RaceRules::RankCars(std::vector<Engine::Handle<Car>>& cars, const Arena* arena) const {
    struct Key {
        Engine::Handle<Car> car;
        bool alive;
        bool finished;
        float raceTime; // once finished
        int total;
        float distance; // squared, to the car's next checkpoint
    };
    std::vector<Key> keys;
    keys.reserve(cars.size());
    for (auto& h : cars) {
        Car* c = h.Get();
        if (!c) continue;
        CarRaceProgress* rp = Progress(c);
        const bool finished = rp && rp->RankLocked();
        Key k{h, c->Alive(), finished, finished ? rp->RaceTime() : 0.0f, rp ? rp->TotalCheckpoints() : 0, 0.0f};
        Engine::Transform* next = arena && rp ? arena->GetCheckpointAfter(rp->CurrentCheckpoint()) : nullptr;
        if (next) {
            glm::vec3 d = next->position() - c->GetPosition();
            k.distance = glm::dot(d, d);
        }
        keys.push_back(k);
    }
    // Keys are taken once per frame, so the order is a strict weak order whatever moves.
    // Cars that finished come first, in the order of their times: the rank a car takes over
    // the line is the last frame's order, and two cars crossing a frame or two apart may have
    // swapped places since. Without this a finished car that slows down behind the line would
    // also hand its place to the car it beat, and both would hold the same rank.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.finished != b.finished) return a.finished;
        if (a.finished) return a.raceTime < b.raceTime;
        if (a.alive != b.alive) return a.alive;
        if (a.total != b.total) return a.total > b.total;
        return a.distance < b.distance;
    });
    cars.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        cars.push_back(keys[i].car);
        if (CarRaceProgress* rp = Progress(keys[i].car.Get())) {
            if (rp->RankLocked())
                rp->SetFinishRank(static_cast<int>(i) + 1);
            else
                rp->SetRank(static_cast<int>(i) + 1);
        }
    }
}

// Overwrites the position of cars that are out as well; a car without progress keeps the one it
// came with.
void RaceRules::FinalStandings(std::vector<CarStanding>& standings) const {
    for (CarStanding& s : standings)
        if (CarRaceProgress* rp = Progress(s.car)) s.position = rp->Rank();
}
