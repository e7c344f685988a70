#pragma once
// The tuning of one boss (content/boss/<name>.json): its template, health, rage, the attack
// patterns it picks from by rage and distance, and its attacks' numbers.
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Fields;
}

// One attack: the animator trigger that starts it and the waits around it (seconds).
struct BossPattern {
    std::string PatternTrigger;
    float TimeBefore = 0.0f;
    float TimeAfter = 0.0f;
};

struct BossData {
    std::string Template; // object template of the boss ("boss/robot")
    float Health = 10.0f;
    float CloseDistance = 5.0f;
    float RageHealth = 5.0f;
    float RageSpeedMultiplier = 1.5f;
    float Bounciness = 15.0f; // knock-back of a car that rams the boss
    std::vector<BossPattern> FarPatterns, ClosePatterns, RageFarPatterns, RageClosePatterns;
    float RotationSpeed = 2.0f; // radians per second
    float TargetAngle = 10.0f;  // degrees
    float ShootDistance = 15.0f;
    float ShootHeight = 5.0f;
    float BulletSpeed = 20.0f, BulletDamage = 20.0f, BulletKnockback = 15.0f;
    float MultiBulletsSpeed = 10.0f, MultiBulletsDamage = 10.0f, MultiBulletsCount = 20.0f, MultiBulletsInterval = 0.0f,
          MultiBulletsKnockback = 15.0f;
    float ShockwaveDamage = 15.0f;
    float PunchDamage = 20.0f, PunchKnockback = 20.0f;
    float BombSpeed = 2.0f; // flight time, seconds
    float BombDamage = 10.0f, BombKnockback = 10.0f;

    // Reads the fields; a bad value is a content error naming the file and field.
    static std::shared_ptr<BossData> FromFields(const Engine::Fields& f);
    // The boss data resource by name ("boss/robot"); nullptr with a logged error when it is
    // missing or malformed.
    static std::shared_ptr<const BossData> Load(const std::string& name);
};
