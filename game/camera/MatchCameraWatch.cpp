#include "game/camera/MatchCameraWatch.h"

#include <algorithm>
#include <limits>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/cars/Car.h"
#include "game/drivers/Player.h"
#include "game/match/CarOutRecord.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"

REGISTER_COMPONENT(MatchCameraWatch)

using namespace Engine;

void MatchCameraWatch::Start() { Subscribe(); }

void MatchCameraWatch::Subscribe() {
    if (m_outSub.Connected()) return;
    if (CarsManager* cars = CarsManager::Instance())
        m_outSub = cars->OnCarOut.Subscribe([this](const CarOutRecord& r) { CarOut(r); });
}

void MatchCameraWatch::OnDestroy() {
    m_outSub.Reset();
    if (GameObject* f = m_focus.Get()) Component::Destroy(f);
}

void MatchCameraWatch::CarOut(const CarOutRecord& record) {
    CarsManager* cars = CarsManager::Instance();
    Car* car = record.car.Get();
    if (!cars || !car) return;
    if (car == cars->GetPlayerCar()) {
        if (record.cause == CarOutCause::Finish) return; // the player's own finish stays on the player
        bool wasFalling = m_falling;
        m_falling = false;
        m_active = true;
        m_player.Reset(car);
        m_leader.Reset();
        m_timer = c_WreckSeconds;
        // The wreck where it stands; a fallen car is seen at the edge it went over, not deep
        // in the void where it was removed.
        glm::vec3 at = car->GetPosition();
        if (Transform* arena = cars->ArenaNode()) at.y = std::max(at.y, arena->position().y - 2.0f);
        World* w = gameObject()->world();
        if (!m_focus) m_focus.Reset(w->CreateObject("WreckFocus"));
        if (!wasFalling) m_focus->transform()->SetPosition(at); // a fall keeps the edge in view
        Aim(m_focus->transform());
    } else if (m_active && car == m_leader.Get()) {
        m_recheck = 0.0f; // the leader is out: the next one at once
    }
}

void MatchCameraWatch::Update() {
    if (!m_outSub.Connected()) Subscribe();
    CarsManager* cars = CarsManager::Instance();
    WatchFall(cars);
    if (!m_active) return;
    // A new match (or none): the cameras are the new player's again.
    if (!cars || !m_player || cars->GetPlayerCar() != m_player.Get()) {
        Stop();
        return;
    }
    float dt = Time::unscaledDeltaTime;
    if (m_timer > 0.0f) {
        m_timer -= dt;
        if (m_timer > 0.0f) return;
        m_recheck = 0.0f;
    }
    m_recheck -= dt;
    Car* leader = m_leader.Get();
    if (m_recheck <= 0.0f || !leader || !leader->Alive()) {
        m_recheck = c_RecheckSeconds;
        Car* next = PickLeader();
        if (next && next != leader) {
            m_leader.Reset(next);
            Transform* look = next->GetLookDummy();
            Aim(look ? look : next->transform());
        }
    }
}

void MatchCameraWatch::WatchFall(CarsManager* cars) {
    // A car going over the edge is watched from the edge: the camera stays up there and
    // sees it drop, instead of diving after it. Back on the track (a race puts a fallen car
    // back), the camera is the car's again.
    Car* player = cars ? cars->GetPlayerCar() : nullptr;
    Engine::Transform* arena = cars ? cars->ArenaNode() : nullptr;
    if (!player || !arena || !cars->IsStarted()) return;
    float floor = arena->position().y;
    bool below = player->Alive() && player->GetPosition().y < floor - c_FallDepth;
    if (!m_active && below) {
        m_falling = true;
        m_active = true;
        m_player.Reset(player);
        m_timer = std::numeric_limits<float>::max(); // on the edge until the car is out or back
        glm::vec3 at = player->GetPosition();
        at.y = floor;
        if (!m_focus) m_focus.Reset(gameObject()->world()->CreateObject("WreckFocus"));
        m_focus->transform()->SetPosition(at);
        Aim(m_focus->transform());
    } else if (m_falling && player->Alive() && player->GetPosition().y > floor - 1.0f) {
        Stop();
        Player::AimMatchCameras(player);
    }
}

Car* MatchCameraWatch::PickLeader() const {
    CarsManager* cars = CarsManager::Instance();
    if (!cars) return nullptr;
    Car* current = m_leader.Get();
    if (current && current->Alive()) {
        // A fight keeps its car while it lives; a race always films the first.
        if (!cars->Rules().FollowsTrack()) return current;
    }
    glm::vec3 from = m_focus ? m_focus->transform()->position() : glm::vec3(0.0f);
    Car* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Car* c : cars->GetCars()) {
        if (!c || !c->Alive() || c == m_player.Get()) continue;
        float score;
        if (cars->Rules().FollowsTrack()) {
            auto* rp = c->gameObject()->GetComponent<CarRaceProgress>();
            score = rp ? static_cast<float>(rp->Rank()) : 1000.0f;
        } else {
            glm::vec3 d = c->GetPosition() - from;
            score = glm::dot(d, d);
        }
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

void MatchCameraWatch::Aim(Transform* target) {
    CarsManager* cars = CarsManager::Instance();
    if (!cars || !target) return;
    for (const char* name : {"GameCamera", "RaceCamera"})
        if (VirtualCamera* v = cars->VirtualCamera(name)) {
            v->SetFollow(target);
            v->SetLookAt(target);
        }
}

void MatchCameraWatch::Stop() {
    m_active = false;
    m_falling = false;
    m_player.Reset();
    m_leader.Reset();
    m_timer = 0.0f;
}
