#pragma once
// The ten bonus effects. Each sits on the car that took the crate (or was frozen) and ends
// itself after the bonus's duration, except the repair, which is instant.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/bonuses/BonusEffect.h"

namespace Engine {
class Collider;
class Rigidbody;
class TrailRenderer;
class Transform;
} // namespace Engine
class Hammer;
class WreckingBall;

// "bonus_heal": every damage point back by m_quantity; instant.
class HealBonusEffect : public Engine::ComponentT<HealBonusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "HealBonusEffect";
    const char* Id() const override { return "bonus_heal"; }
    float m_quantity = 1.0f;
    void Execute(float duration) override;
};

// Opens a bubble node (shield, ice aura) and closes it again: grows from 0.2 to m_scale over
// 0.25 s, shrinks to 0 over 0.15 s, then hides and gets its scale back. The node counts as
// open until the shrink ends.
class BubbleBonusEffect : public BonusEffect {
public:
    float m_scale = 0.0f;
    void Complete() override;

protected:
    void Open(const char* node, const char* sound, float volume, float duration);
    Engine::Handle<Engine::Component> m_nodeOwner;
    Engine::Transform* m_node = nullptr;
};

// "bonus_shield": no damage, no push; the bubble rams other cars.
class ShieldBonusEffect : public Engine::ComponentT<ShieldBonusEffect, BubbleBonusEffect> {
public:
    static constexpr const char* c_TypeName = "ShieldBonusEffect";
    ShieldBonusEffect() { m_scale = 4.5f; }
    const char* Id() const override { return "bonus_shield"; }
    void Execute(float duration) override;
};

// "bonus_icecube": an aura that freezes the cars it touches.
class IceCubeBonusEffect : public Engine::ComponentT<IceCubeBonusEffect, BubbleBonusEffect> {
public:
    static constexpr const char* c_TypeName = "IceCubeBonusEffect";
    const char* Id() const override { return "bonus_icecube"; }
    void Execute(float duration) override;
};

// "malus_icecube": the car is frozen in a block of ice: no driving, a slippery sphere, a spin.
class IceCubeMalusEffect : public Engine::ComponentT<IceCubeMalusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "IceCubeMalusEffect";
    // Largest spin given to the block, radians per second about the vertical. The ice hit
    // asks for a change of 500; the sphere's own cap would cut it anyway, and a body spun
    // that fast tunnels through thin walls.
    static constexpr float c_MaxSpin = 40.0f;
    const char* Id() const override { return "malus_icecube"; }
    void Execute(float duration) override;
    void Complete() override;

private:
    Engine::Collider* m_rollingSphere = nullptr;
    Engine::Rigidbody* m_rb = nullptr;
    Engine::PhysicMaterial m_originalMaterial;
    bool m_frozen = false;
};

// "bonus_size": the car grows to m_scale (big: takes a third, deals four times).
class SizeBonusEffect : public Engine::ComponentT<SizeBonusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "SizeBonusEffect";
    const char* Id() const override { return "bonus_size"; }
    float m_scale = 2.0f;
    void Execute(float duration) override;
    void Complete() override;

private:
    Engine::TrailRenderer* m_trail = nullptr;
};

// "bonus_gun": two muzzles firing in turn every m_fireSpace seconds.
class GunBonusEffect : public Engine::ComponentT<GunBonusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "GunBonusEffect";
    const char* Id() const override { return "bonus_gun"; }
    float m_fireSpace = 0.1f;
    void Execute(float duration) override;
    void Complete() override;
    int ShotsFired() const { return m_shots; }

private:
    void Shoot();
    std::vector<Engine::Transform*> m_guns;
    int m_index = 0;
    int m_shots = 0;
    bool m_haptics = false;
};

// Drops something every m_spawnDistance driven (fire patches, mines).
class DropperBonusEffect : public BonusEffect {
public:
    float m_spawnDistance = 4.0f;
    void Update() override;

protected:
    virtual void Drop(const glm::vec3& at) = 0;
    glm::vec3 m_previousPosition{0.0f};
};

// "bonus_fire": flames behind the car and a burning patch every 4 driven.
class FireBonusEffect : public Engine::ComponentT<FireBonusEffect, DropperBonusEffect> {
public:
    static constexpr const char* c_TypeName = "FireBonusEffect";
    FireBonusEffect() { m_spawnDistance = 4.0f; }
    const char* Id() const override { return "bonus_fire"; }
    float m_patchLife = 1.0f;
    float m_patchDamage = 1.0f;
    void Execute(float duration) override;
    void Complete() override;

protected:
    void Drop(const glm::vec3& at) override;
};

// "bonus_landmine": a mine every 30 driven, none at the pickup point.
class LandmineBonusEffect : public Engine::ComponentT<LandmineBonusEffect, DropperBonusEffect> {
public:
    static constexpr const char* c_TypeName = "LandmineBonusEffect";
    LandmineBonusEffect() { m_spawnDistance = 30.0f; }
    const char* Id() const override { return "bonus_landmine"; }
    float m_yOffset = 1.0f;
    void Execute(float duration) override;
    void Complete() override;

protected:
    void Drop(const glm::vec3& at) override;
};

// "bonus_hammer": a hammer on the roof swinging down every 0.75 s.
class HammerBonusEffect : public Engine::ComponentT<HammerBonusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "HammerBonusEffect";
    const char* Id() const override { return "bonus_hammer"; }
    void Execute(float duration) override;
    void Complete() override;

private:
    Engine::Handle<Hammer> m_hammer;
};

// "bonus_ball": a wrecking ball on a rope behind the car.
class BallBonusEffect : public Engine::ComponentT<BallBonusEffect, BonusEffect> {
public:
    static constexpr const char* c_TypeName = "BallBonusEffect";
    const char* Id() const override { return "bonus_ball"; }
    void Execute(float duration) override;
    void Complete() override;

private:
    Engine::Handle<WreckingBall> m_ball;
};
