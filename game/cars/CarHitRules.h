#pragma once
// The arithmetic of a hit's damage, apart from the physics so it can be read as a table:
// defence and attack multipliers, the hit angle, the air bonus, the player's double damage
// and the match's damage ramp.
struct CarHitRules {
    struct Inputs {
        float damage = 0.0f;     // after defence and attack multipliers
        float defense = 1.0f;    // 0.33 big, 0 shielded, 1 otherwise
        float attack = 1.0f;     // 4 when the attacker is big
        bool fromWeapon = false; // weapons skip the hit angle
        bool noseHit = false;    // pushed backwards within ~37 degrees of the heading
        bool onGround = true;
        bool attackerIsPlayer = false;
        float ramp = 1.0f; // the match's damage ramp
    };
    static float FinalDamage(const Inputs& in) {
        float d = in.damage;
        if (!in.fromWeapon) {
            if (in.noseHit)
                d *= 0.5f;
            else if (!in.onGround)
                d *= 2.0f;
        }
        if (in.attackerIsPlayer) d *= 2.0f;
        return d * in.ramp;
    }
    // Working damage before the angle rules.
    static float Working(float raw, float defense, float attack) { return raw * defense * attack; }
};
