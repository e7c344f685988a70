/*
 * Turns a level's JSON into a checked LevelData or throws ContentError. Load fetches the resource,
 * FromFields copies its fields into a new object and tests them, and Load then compares the id
 * with the file name. Values are tested only after all of them are read, since several rules
 * compare two fields.
 */
#include "game/match/LevelData.h"

#include "engine/core/Resources.h"
#include "engine/core/Template.h"

using Engine::ContentError;
using Engine::Fields;

namespace {
// An absent range keeps the default already in out. Equal ends are accepted, so min 15 with max 15
// passes, while min 30 with max 15 fails because 15 < 30.
void GetRange(const Fields& f, const char* name, MinMaxFloat& out) {
    if (!f.Has(name)) return;
    Fields r = f.Child(name);
    r.Get("min", out.min);
    r.Get("max", out.max);
    r.CheckAllRead();
    if (out.max < out.min) f.Fail(name, "max is below min");
}
void GetRange(const Fields& f, const char* name, MinMaxInt& out) {
    if (!f.Has(name)) return;
    Fields r = f.Child(name);
    r.Get("min", out.min);
    r.Get("max", out.max);
    r.CheckAllRead();
    if (out.max < out.min) f.Fail(name, "max is below min");
}
} // namespace

std::shared_ptr<LevelData> LevelData::FromFields(const Fields& f) {
    // The object stays local until every check has passed, so a failed one never hands the caller
    // a half-filled level.
    auto d = std::make_shared<LevelData>();
    f.Get("LevelId", d->LevelId);
    f.Get("Arena", d->Arena);
    f.Get("OpponentsCount", d->OpponentsCount);
    f.Get("RaceMode", d->RaceMode);
    f.Get("Mode", d->Mode);
    f.Get("RaceLaps", d->RaceLaps);
    f.Get("BronzeRaceTime", d->BronzeRaceTime);
    f.Get("SilverRaceTime", d->SilverRaceTime);
    f.Get("GoldRaceTime", d->GoldRaceTime);
    f.Get("DevRaceTime", d->DevRaceTime);
    f.Get("OpponentsCars", d->OpponentsCars);
    GetRange(f, "OpponentsExtraStats", d->OpponentsExtraStats);
    f.Get("OpponentsAgressivity", d->OpponentsAgressivity);
    f.Get("OpponentsCanMove", d->OpponentsCanMove);
    GetRange(f, "OpponentDrivingSkillRange", d->OpponentDrivingSkillRange);
    f.Get("SpeedBonus", d->SpeedBonus);
    f.Get("SteerBonus", d->SteerBonus);
    f.Get("StrengthBonus", d->StrengthBonus);
    f.Get("ExtraXPFirstPlay", d->ExtraXPFirstPlay);
    f.Get("FirstSpawnDelay", d->FirstSpawnDelay);
    f.Get("TimeLimit", d->TimeLimit);
    f.Get("DamageMultiplier", d->DamageMultiplier);
    GetRange(f, "SpawnInterval", d->SpawnInterval);
    f.Get("BossData", d->BossData);
    f.Get("BossAppearanceRate", d->BossAppearanceRate);
    f.Get("BossUnlockRankOffset", d->BossUnlockRankOffset);
    f.Get("ForceFirstBossBonus", d->ForceFirstBossBonus);
    f.Get("FirstBossBonus", d->FirstBossBonus);
    f.Get("Name", d->Name);
    f.Get("TagLine", d->TagLine);
    f.Get("Preview", d->Preview);
    f.Get("LeaderboardBackground", d->LeaderboardBackground);
    f.Get("LeaderboardColor", d->LeaderboardColor);
    f.Get("AudioTrack", d->AudioTrack);
    f.Get("AudioIntro", d->AudioIntro);
    f.Get("AudioLoop", d->AudioLoop);
    // Has to stay below the last read, or a field read after it would be refused as unknown.
    // "_comment" is the one key a file may carry unread.
    f.CheckAllRead({"_comment"});

    if (d->LevelId.empty()) f.Fail("LevelId", "a level needs an id");
    if (d->Arena.empty()) f.Fail("Arena", "a level needs an arena template");
    // Arena templates must be registered before levels load, or a correct name is refused here.
    if (!Engine::Templates::Exists(d->Arena)) f.Fail("Arena", "no arena template '" + d->Arena + "'");
    if (d->OpponentsCount < 1) f.Fail("OpponentsCount", "a match needs at least the player's car");
    if (d->OpponentsCount > 64) f.Fail("OpponentsCount", "more than 64 cars");
    // Computer cars are drawn from this list; with none to draw from, the match would have
    // holes where cars should be.
    if (d->OpponentsCount > 1 && d->OpponentsCars.empty())
        f.Fail("OpponentsCars", "computer cars are expected but the list is empty");
    // MatchRules::ForLevel runs a name it does not know as a plain fight, so a misspelling such as
    // "Football" has to be stopped here.
    if (!d->Mode.empty() && d->Mode != "football" && d->Mode != "hextiles" && d->Mode != "moon")
        f.Fail("Mode", "unknown mode '" + d->Mode + "' (football, hextiles or moon)");
    // ForLevel tests RaceMode first, so with both set the special mode would be ignored.
    if (!d->Mode.empty() && d->RaceMode) f.Fail("Mode", "a special arena is a fight, not a race");
    if (d->RaceMode && d->RaceLaps < 1) f.Fail("RaceLaps", "a race needs at least one lap");
    // Equal times pass. The defaults 15 <= 30 <= 60 <= 120 hold, but raising gold alone to 70
    // breaks gold <= silver.
    if (d->RaceMode && !(d->DevRaceTime <= d->GoldRaceTime && d->GoldRaceTime <= d->SilverRaceTime &&
                         d->SilverRaceTime <= d->BronzeRaceTime))
        f.Fail("GoldRaceTime", "medal times must run dev <= gold <= silver <= bronze");
    // Negated so that a NaN is refused too; exactly 10 passes.
    if (!(d->TimeLimit >= 10.0f)) f.Fail("TimeLimit", "a match needs at least 10 seconds");
    if (!(d->DamageMultiplier > 0.0f && d->DamageMultiplier <= 10.0f))
        f.Fail("DamageMultiplier", "must be above 0 and at most 10");
    if (d->BossAppearanceRate < 0.0f || d->BossAppearanceRate > 1.0f)
        f.Fail("BossAppearanceRate", "a probability between 0 and 1");
    return d;
}

std::shared_ptr<LevelData> LevelData::Load(const std::string& resourceName) {
    auto json = Engine::Resources::LoadJson(resourceName);
    if (!json) throw ContentError(resourceName, "", "no such level file");
    if (!json->IsObject()) throw ContentError(resourceName, "", "a level file holds one object");
    Fields f(*json, resourceName, "");
    auto d = FromFields(f);
    // With no slash, npos + 1 wraps to 0 and the whole name is kept. "levels/crater" gives
    // "crater"; an extension would stay in.
    std::string base = resourceName.substr(resourceName.find_last_of('/') + 1);
    // FromFields does not know the file name, so a level built through it directly skips this
    // check.
    if (d->LevelId != base) f.Fail("LevelId", "the level id must match the file name '" + base + "'");
    return d;
}
