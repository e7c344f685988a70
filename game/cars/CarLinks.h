#pragma once
// Links from a car to the managers built elsewhere (level, match, announcer, haptics, audio
// snapshot). Each starts with a stand-alone default so a car drives on its own (tests, the
// test arena); the managers set them when they start.
#include <functional>

#include <glm/glm.hpp>

namespace Engine { class Transform; }

enum class CarHaptic { Light, Medium, Heavy };

struct CarLinks {
    // The current level is a race (LevelManager). Default: false.
    static inline std::function<bool()> isRaceLevel;
    // Living cars of the match (CarsManager.CarsAlive). Default: 1.
    static inline std::function<int()> carsAlive;
    // Ground height under a point (CarsManager.GetGroundHeight). Default: Car::RaycastGroundHeight.
    static inline std::function<float(const glm::vec3&)> groundHeight;
    // Spline tangent nearest a point in races (Arena.GetSplineTangent). Default: none.
    static inline std::function<glm::vec3(const glm::vec3&)> splineTangent;
    // Node the scorch marks are put under (the level manager's). Default: scene root.
    static inline std::function<Engine::Transform*()> levelNode;
    static inline std::function<void(CarHaptic)> haptic;
    // Announcer: a kill line (true when one was played), the player's death line.
    static inline std::function<bool()> speakerKill;
    static inline std::function<void()> speakerDeath;
    // Audio snapshot of the player's death.
    static inline std::function<void()> deadSnapshot;

    static void Reset() {
        isRaceLevel = nullptr;
        carsAlive = nullptr;
        groundHeight = nullptr;
        splineTangent = nullptr;
        levelNode = nullptr;
        haptic = nullptr;
        speakerKill = nullptr;
        speakerDeath = nullptr;
        deadSnapshot = nullptr;
    }
};
