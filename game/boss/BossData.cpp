/*
 * Turns the JSON tuning of a boss into a checked BossData. Load fetches the resource by name and
 * hands it to FromFields, which copies the fields, has GetPatterns fill the four attack lists, and
 * only then checks the values. A content error raised on the way ends in Load, which logs it and
 * returns nullptr, so callers must test the result.
 */
#include "game/boss/BossData.h"

#include "game/boss/Boss.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"

namespace {
void GetPatterns(const Engine::Fields& f, const char* name, std::vector<BossPattern>& out) {
    // An absent list is no error here: out stays empty, and the check at the end of FromFields
    // reports it.
    if (!f.Has(name)) return;
    for (const Engine::Fields& p : f.Array(name)) {
        BossPattern b;
        p.Get("PatternTrigger", b.PatternTrigger);
        p.Get("TimeBefore", b.TimeBefore);
        p.Get("TimeAfter", b.TimeAfter);
        p.CheckAllRead();
        // The trigger is looked up in the animator's own attack table, so a pattern that no attack
        // clip answers to is not accepted.
        if (!BossAnimator::FindAttack(b.PatternTrigger))
            p.Fail("PatternTrigger", "one of SingleBullet, MultiBullets, Bomb, Jump, Punch");
        if (b.TimeBefore < 0.0f || b.TimeAfter < 0.0f) p.Fail("TimeBefore", "waits are not negative");
        out.push_back(b);
    }
}
} // namespace

std::shared_ptr<BossData> BossData::FromFields(const Engine::Fields& f) {
    auto d = std::make_shared<BossData>();
    f.Get("Template", d->Template);
    f.Get("Health", d->Health);
    f.Get("CloseDistance", d->CloseDistance);
    f.Get("RageHealth", d->RageHealth);
    f.Get("RageSpeedMultiplier", d->RageSpeedMultiplier);
    f.Get("Bounciness", d->Bounciness);
    GetPatterns(f, "FarPatterns", d->FarPatterns);
    GetPatterns(f, "ClosePatterns", d->ClosePatterns);
    GetPatterns(f, "RageFarPatterns", d->RageFarPatterns);
    GetPatterns(f, "RageClosePatterns", d->RageClosePatterns);
    f.Get("RotationSpeed", d->RotationSpeed);
    f.Get("TargetAngle", d->TargetAngle);
    f.Get("ShootDistance", d->ShootDistance);
    f.Get("ShootHeight", d->ShootHeight);
    f.Get("BulletSpeed", d->BulletSpeed);
    f.Get("BulletDamage", d->BulletDamage);
    f.Get("BulletKnockback", d->BulletKnockback);
    f.Get("MultiBulletsSpeed", d->MultiBulletsSpeed);
    f.Get("MultiBulletsDamage", d->MultiBulletsDamage);
    f.Get("MultiBulletsCount", d->MultiBulletsCount);
    f.Get("MultiBulletsInterval", d->MultiBulletsInterval);
    f.Get("MultiBulletsKnockback", d->MultiBulletsKnockback);
    f.Get("ShockwaveDamage", d->ShockwaveDamage);
    f.Get("PunchDamage", d->PunchDamage);
    f.Get("PunchKnockback", d->PunchKnockback);
    f.Get("BombSpeed", d->BombSpeed);
    f.Get("BombDamage", d->BombDamage);
    f.Get("BombKnockback", d->BombKnockback);
    f.Raw("comment");
    f.CheckAllRead();
    if (d->Template.empty()) f.Fail("Template", "the boss needs its object template");
    // Health is also the divisor of the fraction sent by OnHealthUpdate, so zero must not get
    // through.
    if (d->Health <= 0.0f) f.Fail("Health", "a positive health");
    // This factor scales the animation speed, and a speed of 0 freezes the animator.
    if (d->RageSpeedMultiplier <= 0.0f) f.Fail("RageSpeedMultiplier", "a positive factor");
    if (d->BombSpeed <= 0.0f) f.Fail("BombSpeed", "a positive flight time");
    // Both ends are allowed, and the count is a float, so 20.5 passes as well.
    if (d->MultiBulletsCount < 0.0f || d->MultiBulletsCount > 360.0f) f.Fail("MultiBulletsCount", "0 to 360 bullets");
    if (d->MultiBulletsInterval < 0.0f) f.Fail("MultiBulletsInterval", "not negative");
    // Rage and distance together choose the list, so an empty one would leave the boss without an
    // attack in that situation.
    for (auto* list : {&d->FarPatterns, &d->ClosePatterns, &d->RageFarPatterns, &d->RageClosePatterns})
        if (list->empty()) f.Fail("FarPatterns", "every pattern list needs at least one pattern");
    return d;
}

std::shared_ptr<const BossData> BossData::Load(const std::string& name) {
    try {
        std::optional<Engine::Json> j = Engine::Resources::LoadJson(name);
        if (!j) {
            Engine::Log::Error("[BossManager] No boss data named " + name);
            return nullptr;
        }
        return FromFields(Engine::Fields(*j, name, ""));
    } catch (const Engine::ContentError& e) {
        // Only content errors are caught; other exceptions go on to the caller.
        Engine::Log::Error(std::string("[BossManager] ") + e.what());
        return nullptr;
    }
}
