#pragma once
// Car parts that follow the car's life (sound engine, shaker, skid marks, race progress,
// active bonus effects) implement this on a component of the car's object or below it; the
// car calls every one it finds, in component order.
class CarListener {
public:
    virtual ~CarListener() = default;
    virtual void OnCarStartup() {}   // engine-start shake
    virtual void OnCarStartGame() {} // the match began (race progress)
    virtual void OnCarEndGame() {}
    virtual void OnCarExplode() {}          // explosion sound
    virtual void OnCarRank(int /*rank*/) {} // race rank when the car leaves the match
    virtual void OnCarRemoveBonuses() {}    // an active bonus effect completes itself
    virtual void OnCarJump() {}             // skid marks stop
    // The id of the bonus effect this part is ("bonus_gun"...); nullptr for other parts.
    virtual const char* ActiveBonus() const { return nullptr; }
    virtual void OnCarImpact(bool /*big*/) {} // a hit by another car or a weapon
    virtual void OnCarShieldImpact() {}       // a hit on the shield
    virtual void OnCarHonk() {}               // after a hit: maybe the horn
};
