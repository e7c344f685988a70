#pragma once
// What hosts a match: the level being played and its built arena, the node scorch marks go
// under, the camera rig, the start of play and the match's outcome. The game flow implements
// it (LevelManager, which passes the start and the outcome on to the game manager) and hands
// it to the match director (CarsManager::SetHost) whenever it builds a level, so the match
// reaches the flow and the cameras without knowing them.
#include <functional>
#include <string>

namespace Engine {
class Transform;
class VirtualCamera;
} // namespace Engine

class Arena;
class CarsManager;
class LevelData;

class MatchHost {
public:
    virtual ~MatchHost() = default;
    virtual const LevelData* HostedLevel() const = 0;
    // The built arena; nullptr when the level's arena did not build.
    virtual Arena* HostedArena() const = 0;
    virtual Engine::Transform* HostNode() const = 0;
    // A virtual camera of the rig by name, and the one the match is seen through.
    virtual Engine::VirtualCamera* HostCamera(const std::string& name) const = 0;
    virtual void SwitchCamera(const std::string& name) = 0;
    // Shakes the match camera (seconds, amplitude in world units).
    virtual void ShakeCamera(float /*duration*/, float /*amplitude*/) {}
    // The level's field of view for the match camera (degrees).
    virtual float HostFieldOfView() const { return 40.0f; }
    // Starts play: the director's cars and whatever the flow starts with them.
    virtual void StartPlay(CarsManager& cars) = 0;
    // The match's outcome. A boss fight is due: the director hands the match to the boss
    // fight (which ends with MatchOver). The match is over: every car has ended and the
    // director's facts are final, for the flow to settle the result.
    virtual void BossFightDue() = 0;
    virtual void MatchOver() = 0;
    // Flies the arena's intro path on the named intro camera and calls finished once it is
    // over. False (and finished is never called) when there is nothing to show: no path, or
    // no one watching (a run without a window).
    // By value: an implementation keeps the callback until the path is over.
    virtual bool PlayIntro(const std::string& /*cameraName*/,
                           std::function<void()> /*finished*/) { // NOLINT(performance-unnecessary-value-param)
        return false;
    }
};
