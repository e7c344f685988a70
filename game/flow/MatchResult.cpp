#include "game/flow/MatchResult.h"

#include "game/boss/BossManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"
#include "game/analytics/Analytics.h"
#include "game/cars/Car.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionShared.h"
#include "game/progression/ProgressionStore.h"
#include "game/services/ReviewDialogManager.h"

namespace Store = ProgressionStore;
using Engine::Json;

Json MatchResult::ToJson() const {
    Json j = Json::MakeObject();
    j["id"] = id;
    j["level"] = level;
    j["car"] = car;
    j["race"] = race;
    j["position"] = position;
    j["kills"] = kills;
    j["boss_killed"] = bossKilled;
    j["kill_coins"] = killCoins;
    j["boss_coins"] = bossCoins;
    j["position_coins"] = positionCoins;
    j["coins"] = coins;
    j["experience"] = experience;
    j["finished"] = finished;
    j["race_time"] = static_cast<double>(raceTime);
    j["personal_best"] = personalBest;
    j["rank_before"] = rankBefore;
    j["cars"] = cars;
    j["out"] = out;
    j["counted"] = counted;
    return j;
}

std::optional<MatchResult> MatchResult::FromJson(const std::string& text) {
    if (text.empty()) return std::nullopt;
    Json j;
    if (!Json::Parse(text, j) || !j.IsObject() || !j.Contains("coins") || !j.Contains("level")) return std::nullopt;
    MatchResult r;
    r.id = j.GetString("id");
    r.level = j.GetString("level");
    r.car = j.GetString("car");
    r.race = j.GetBool("race");
    r.position = j.GetInt("position");
    r.kills = j.GetInt("kills");
    r.bossKilled = j.GetBool("boss_killed");
    r.killCoins = j.GetInt("kill_coins");
    r.bossCoins = j.GetInt("boss_coins");
    r.positionCoins = j.GetInt("position_coins");
    r.coins = j.GetInt("coins");
    r.experience = j.GetInt("experience");
    r.finished = j.GetBool("finished");
    r.raceTime = static_cast<float>(j.GetDouble("race_time"));
    r.personalBest = j.GetBool("personal_best");
    r.rankBefore = j.GetInt("rank_before", 1);
    r.cars = std::max(0, j.GetInt("cars", 0));
    r.out = j.GetString("out");
    r.counted = j.GetBool("counted");
    // A match earns, it never costs: a record holding less than nothing (edited or damaged)
    // pays nothing instead of taking coins or experience away.
    if (r.coins < 0 || r.experience < 0) {
        Engine::Log::Error("[MatchResult] A pending result with negative coins or experience pays nothing of them : " +
                           text);
        r.coins = std::max(r.coins, 0);
        r.experience = std::max(r.experience, 0);
    }
    return r;
}

namespace {
// The identity of a backend post of the pending match: its own id and the board, so that a
// match counted again (its flush lost) posts the same identities, applied once.
std::string PostIdOf(const char* board) {
    std::optional<MatchResult> r = MatchResultLedger::Pending();
    return r && !r->id.empty() ? r->id + "-" + board : "";
}
} // namespace

ResultReporter ResultReporter::Game(ProgressionManager* progression) {
    ResultReporter r;
    r.progression.Reset(progression);
    r.postScore = [h = r.progression](const std::string& level, int kills) {
        if (ProgressionManager* pm = h.Get()) pm->Profile().PostScoreOnBackend(level, kills, PostIdOf("kills"));
    };
    r.postTime = [h = r.progression](const std::string& level, int hundredths) {
        if (ProgressionManager* pm = h.Get()) pm->Profile().PostTimeOnBackend(level, hundredths, PostIdOf("times"));
    };
    r.logLevel = [](const MatchResult& m) {
        namespace QA = Quasar::Analytics;
        Json stats = Json::MakeObject();
        stats["arena"] = m.level;
        stats["car"] = m.car;
        stats["score"] = m.kills;
        stats["position"] = m.position;
        stats["rank"] = m.rankBefore;
        QA::Analytics::LogEvent("level_stats", stats);
        // Each engine words the coins earned its own way (a resource event, "earn_credits", the
        // standard earn event).
        QA::Analytics::LogEarnVirtualCurrency("coin", m.coins, "game", "arena");
    };
    return r;
}

namespace {
// 128 bits from the system's entropy source (not the seeded game generator: two installs on
// the same seed must not share identities).
std::string NewMatchId() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "m%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return buf;
}
} // namespace

void MatchResultLedger::Write(const MatchResult& r) { Store::SetString(c_Key, r.ToJson().Dump()); }

std::optional<MatchResult> MatchResultLedger::Pending() {
    std::string text = Store::GetString(c_Key, "");
    std::optional<MatchResult> r = MatchResult::FromJson(text);
    // Unreadable text is treated as no record: it is logged and stays in the store until a later
    // Settle overwrites it.
    if (!r && !text.empty()) Engine::Log::Error("[MatchResult] Unreadable pending result : " + text);
    return r;
}

void MatchResultLedger::Settle(MatchResult result, const ResultReporter& reporter) {
    // A record left over (its results screen never banked it) is paid before it is replaced.
    if (Pending()) Credit(reporter);
    InventoryManager* inv = ProgressionShared::Inventory();
    if (inv) {
        result.coins += inv->GetTempCurrency(ProgressionShared::c_Coin);
        inv->SetTempCurrency(ProgressionShared::c_Coin, 0);
    }
    result.counted = false;
    if (result.id.empty()) result.id = NewMatchId();
    Write(result);
    Store::ForceSave();
    Engine::Log::Info("[MatchResult] Pending : " + result.ToJson().Dump());
}

MatchResultLedger::Counting MatchResultLedger::Count(const ResultReporter& reporter) {
    Counting out;
    std::optional<MatchResult> r = Pending();
    if (!r || r->counted) return out;
    out.first = true;
    // The mark goes first: the experience below flushes the store on every rank-up, and a
    // crash between two flushes must not count the match a second time on the next launch.
    r->counted = true;
    Write(*r);
    // The posts go into the backend's outbox in the same flush as the mark (before the
    // rank-ups flush): a crash after it resends them at the next launch, never loses them.
    if (reporter.postScore) reporter.postScore(r->level, r->kills);
    if (r->race && r->finished && reporter.postTime)
        reporter.postTime(r->level, static_cast<int>(std::lround(r->raceTime * 100.0f)));
    Store::ForceSave();
    if (ProgressionManager* pm = reporter.progression.Get()) out.steps = pm->Road().CollectExperience(r->experience);
    ReviewDialogManager::RecordResult(r->position);
    if (reporter.logLevel) reporter.logLevel(*r);
    Store::ForceSave();
    return out;
}

int MatchResultLedger::Credit(const ResultReporter& reporter) {
    std::optional<MatchResult> r = Pending();
    if (!r) return 0;
    if (!r->counted) {
        Count(reporter);
        // Count works on its own copy and saves that, so the record is read again to pay what the
        // store now holds.
        r = Pending();
        if (!r) return 0;
    }
    // The balance and the erased record reach the disk in the same flush.
    if (InventoryManager* inv = ProgressionShared::Inventory()) inv->AddCurrency(ProgressionShared::c_Coin, r->coins);
    Store::SetString(c_Key, "");
    Store::ForceSave();
    Engine::Log::Info("[MatchResult] Credited " + std::to_string(r->coins) + " coins of " + r->level);
    return r->coins;
}

MatchResult MatchResultLedger::FromMatch(const CarsManager& cars, const LevelManager& levels, ProgressionManager& pm,
                                         const BossManager* boss) {
    MatchResult r;
    const LevelData* level = levels.GetLevel();
    r.level = level ? level->LevelId : "";
    r.car = pm.Garage().GetEquipedCar();
    r.race = cars.Rules().FollowsTrack();
    r.position = cars.PlayerPosition();
    r.kills = cars.PlayerKills();
    r.cars = cars.CarsTotal();
    if (const Car* player = cars.GetPlayerCar())
        for (const CarOutRecord& o : cars.OutRecords())
            if (o.car.Get() == player) r.out = CarOutCauseName(o.cause);
    r.rankBefore = pm.Road().GetRank();
    r.killCoins = r.kills * pm.Settings().CoinsPerKill;
    r.bossKilled = boss && cars.HasBoss() && boss->BossKilled();
    r.bossCoins = r.bossKilled ? pm.Settings().CoinsPerBossKill : 0;
    r.positionCoins = pm.Garage().GetCoinsPerPosition(r.position);
    r.coins = r.positionCoins; // the kills and boss coins are in the match's pending coins
    r.experience = pm.Road().ComputeResultExperience(r.position, levels.IsDoubleXP(), r.level,
                                                     level ? level->ExtraXPFirstPlay : 0);
    if (Car* player = cars.GetPlayerCar())
        if (auto* rp = player->gameObject()->GetComponent<CarRaceProgress>(); rp && r.race) {
            r.finished = rp->HasFinishedRace() && rp->TotalLaps() > 0;
            r.raceTime = r.finished ? rp->RaceTime() : 0.0f;
            r.personalBest = r.finished && rp->IsPersonalBest();
        }
    return r;
}
