#pragma once
// What the match camera films once the player's car is out: the wreck (or the edge it went
// over) for a moment, then the leader (the first in a race; in a fight the car nearest to
// where the player fell), switching to the next one whenever that car is out too, until the
// next match is built. A car going over the edge is watched from the edge. The camera
// manager adds it next to itself.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

class Car;
struct CarOutRecord;

class MatchCameraWatch : public Engine::ComponentT<MatchCameraWatch> {
public:
    static constexpr const char* c_TypeName = "MatchCameraWatch";
    static constexpr float c_WreckSeconds = 1.5f; // real seconds on the wreck
    static constexpr float c_RecheckSeconds = 0.5f;
    static constexpr float c_FallDepth = 4.0f; // metres under the arena's floor: going over

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The director reports a car out (subscribed to CarsManager::OnCarOut).
    void CarOut(const CarOutRecord& record);
    bool Watching() const { return m_active; }
    bool OnWreck() const { return m_active && m_timer > 0.0f; }
    Car* Leader() const { return m_leader.Get(); }

private:
    void Subscribe();
    void Aim(Engine::Transform* target);
    Car* PickLeader() const;
    void Stop();
    void WatchFall(class CarsManager* cars);
    bool m_falling = false;

    Engine::Subscription m_outSub;
    Engine::Handle<Car> m_player;
    Engine::Handle<Car> m_leader;
    Engine::Handle<Engine::GameObject> m_focus;
    bool m_active = false;
    float m_timer = 0.0f;
    float m_recheck = 0.0f;
};
