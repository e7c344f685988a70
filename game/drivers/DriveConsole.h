#pragma once
// Automation commands of the driving: "stick" (hold the on-screen stick at a deflection)
// and "car" (facts of the player's car). See docs/automation.md.
class DriveConsole {
public:
    static void Register();
};
