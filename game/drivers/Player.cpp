/*
 * Turns stick, gamepad or arrow-key input into the car's speed and steer factors, and the car's
 * reported ratio and heading into a camera offset. Update picks one input source per frame: stick
 * values go through OnSpeedDirectionChange, which works relative to the car's heading, while keys
 * set the factors directly. Neither drives the car until StartGame sets m_stickSubscribed, nor
 * after Reset or OnDestroy clears it. The camera path is separate: UpdateCameraDistance stores
 * targets, and FixedUpdate eases towards them and passes the offset to the callback installed by
 * SetupCameras.
 */
#include "game/drivers/Player.h"

#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "game/cars/Car.h"
#include "game/drivers/StickInput.h"

using namespace Engine;

REGISTER_COMPONENT(Player)

void Player::Deserialize(const Fields& f) {
    DeserializePilot(f);
    auto range = [&](const char* name, MinMaxFloat& r) {
        if (!f.Has(name)) return;
        Fields c = f.Child(name);
        c.Get("min", r.min);
        c.Get("max", r.max);
        c.CheckAllRead();
    };
    range("raceCameraRangeY", m_raceCameraRangeY);
    range("raceCameraRangeZ", m_raceCameraRangeZ);
    f.Get("noDeathMaxRank", m_noDeathMaxRank);
}

void Player::Awake() { Pilot::Awake(); }

void Player::Start() {
    // With the default limit of 2, rank 2 passes false and rank 3 passes true.
    if (Car* car = GetCar()) car->SetPlayer(true, car->Context().PlayerRank() > m_noDeathMaxRank);
}

void Player::StartGame() {
    // Re-subscribing never adds the handler twice.
    m_stickSubscribed = true;
    m_carForward = glm::vec3(0.0f, 0.0f, 1.0f);
}

void Player::Reset() {
    Pilot::Reset();
    m_stickSubscribed = false;
}

void Player::OnDestroy() { m_stickSubscribed = false; }

void Player::OnSpeedDirectionChange(const glm::vec2& rawStick) {
    Car* car = GetCar();
    if (!car || !car->Alive() || !car->IsPlaying()) return;
    glm::vec2 stick = StickInput::Sanitize(rawStick);
    glm::vec3 h = car->GetDirection();
    h.y = 0.0f;
    h = SafeNormalize(h);
    // A car pointing straight up or down has no horizontal heading, so world forward stands in.
    if (h == glm::vec3(0.0f)) h = glm::vec3(0.0f, 0.0f, 1.0f);
    // The wish in the car's frame: turn it by the car's heading back onto the world forward.
    float heading = glm::degrees(std::atan2(h.x, h.z));
    // A car facing +x has a heading of 90 degrees; a stick of (1, 0) then becomes v = (0, 0, 1),
    // which is straight ahead with no steering.
    glm::vec3 v = AngleAxis(-heading, glm::vec3(0, 1, 0)) * glm::vec3(stick.x, 0.0f, stick.y);
    float sign;
    // Between the two thresholds the current direction is kept, so a sideways stick does not make
    // the car flip between forward and reverse. The stick's length counts too: pulled half back on
    // a car facing world forward, v.z is -0.5, which is not below -0.85, so the car still drives
    // forward at 0.5.
    if (car->GoesForward())
        sign = v.z < m_reverseThreshold ? -1.0f : 1.0f;
    else
        sign = v.z > m_forwardThreshold ? 1.0f : -1.0f;
    car->SetSpeed(glm::length(stick) * sign);
    car->SetSteer(v.x);
}

void Player::Update() {
    Car* car = GetCar();
    if (!car) return;
    const bool up = Input::GetKey(Key::Up), down = Input::GetKey(Key::Down);
    const bool left = Input::GetKey(Key::Left), right = Input::GetKey(Key::Right);
    // Stays set after the keys are released, until the gamepad is deflected past its dead zone.
    if (up || down || left || right) m_keyboardInputs = true;
    if (Input::GetKeyDown(Key::L)) car->Recover();
    glm::vec2 stick = StickInput::Current();
    // A gamepad's left stick drives like the on-screen stick (world directions, up = forward).
    if (stick == glm::vec2(0.0f) && Input::GamepadConnected()) {
        glm::vec2 pad(Input::GetAxis(GamepadAxis::LeftX), Input::GetAxis(GamepadAxis::LeftY));
        float len = glm::length(pad);
        if (len > c_GamepadDeadZone) {
            // Only lengths above 1 are scaled down: (1, 1) becomes about (0.71, 0.71), while a
            // half deflection stays a half.
            stick = pad / std::max(len, 1.0f);
            m_keyboardInputs = false;
        }
    }
    // Before any key was used, a centred stick is still sent as zero, so letting go sets the speed
    // to zero. Once the keyboard is in use, a centred stick leaves control to the keys.
    if (stick != glm::vec2(0.0f) || !m_keyboardInputs) {
        if (m_stickSubscribed) OnSpeedDirectionChange(stick);
        return;
    }
    if (!m_stickSubscribed || !car->Alive() || !car->IsPlaying()) return;
    // Up wins over down and left over right when both are held.
    car->SetSpeed(up ? 1.0f : (down ? -1.0f : 0.0f));
    car->SetSteer(left ? -1.0f : (right ? 1.0f : 0.0f));
}

void Player::UpdateCameraDistance(float ratio, const glm::vec3& forward) {
    // A NaN target would enter the running ratio in FixedUpdate and stay there until SetupCameras
    // clears it, so the last finite value is kept.
    if (std::isfinite(ratio)) m_destCamRatio = ratio;
    if (IsFinite(forward)) m_carForward = forward;
}

void Player::SetupCameras(std::function<void(const glm::vec3&)> framing) {
    m_framing = std::move(framing);
    m_currentCamRatio = 0.0f;
    m_destCamRatio = 0.0f;
    if (m_framing) return;
    Engine::Handle<Engine::VirtualCamera> race(AimMatchCameras(GetCar()));
    if (race)
        m_framing = [race](const glm::vec3& offset) {
            // The camera is looked up through the handle on each call, because the callback may
            // outlive it.
            if (Engine::VirtualCamera* v = race.Get()) v->followOffset = offset;
        };
}

Engine::VirtualCamera* Player::AimMatchCameras(Car* car) {
    // The match cameras of the rig: fight and race cameras on the car's look dummy, the
    // intro camera on its root. Returns the race camera, whose framing the driver writes.
    if (!car) return nullptr;
    const CarContext& cams = car->Context();
    Engine::Transform* look = car->GetLookDummy();
    if (!look) look = car->transform();
    for (const char* name : {"GameCamera", "RaceCamera"})
        if (Engine::VirtualCamera* v = cams.VirtualCamera(name)) {
            v->SetFollow(look);
            v->SetLookAt(look);
        }
    if (Engine::VirtualCamera* intro = cams.VirtualCamera("IntroCamera")) {
        intro->SetFollow(car->transform());
        intro->SetLookAt(car->transform());
    }
    return cams.VirtualCamera("RaceCamera");
}

void Player::FixedUpdate() {
    if (!m_framing) return;
    // Closes 15% of the remaining gap per physics step: from 0 towards 1 it goes 0.15, 0.2775 and
    // so on.
    m_currentCamRatio += (m_destCamRatio - m_currentCamRatio) * 0.15f;
    // Heading along +z gives f = 1 and along -z gives 1.8, which pushes the camera further out.
    float f = ((m_carForward.z + 1.0f) * -0.5f + 1.0f) * 0.8f + 1.0f;
    const MinMaxFloat& y = m_raceCameraRangeY;
    const MinMaxFloat& z = m_raceCameraRangeZ;
    // With the default ranges and f = 1, ratio 0 gives y = 110, z = -36 and ratio 1 gives y = 140,
    // z = -48.
    m_trackedObjectOffset = glm::vec3(0.0f, y.min + f * m_currentCamRatio * (y.max - y.min),
                                      f * (z.min + (1.0f - m_currentCamRatio) * (z.max - z.min)));
    m_framing(m_trackedObjectOffset);
}
