/*
 * Registers two console commands whose handlers run later, when a command is called. "stick" feeds
 * a deflection into StickInput and "car" reads the state of the player's car without changing it.
 * Both answer with a JSON object, and bad input or a missing car ends in a ConsoleError.
 */
#include "game/drivers/DriveConsole.h"

#include <cmath>

#include "engine/app/Console.h"
#include "engine/core/World.h"
#include "game/cars/Car.h"
#include "game/drivers/Player.h"
#include "game/drivers/StickInput.h"

using namespace Engine;

namespace {
Json Vec(const glm::vec3& v) { return Json::MakeArray({v.x, v.y, v.z}); }
} // namespace

void DriveConsole::Register() {
    Console::Register(
        "stick",
        [](const Json& c) {
        double x = Console::Number(c, "x"), y = Console::Number(c, "y");
        // Tested as doubles, before the narrowing to float below.
        if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
            throw ConsoleError("\"x\" and \"y\" must be numbers between -1000000 and 1000000");
        StickInput::Hold(glm::vec2(static_cast<float>(x), static_cast<float>(y)));
        // Reads the stick back after Hold, so the reply shows the deflection in force, not the
        // numbers requested.
        glm::vec2 held = StickInput::Current();
        Json r = Json::MakeObject();
        r["x"] = held.x;
        r["y"] = held.y;
        r["held"] = StickInput::IsHeld();
        return r;
        },
        "hold the on-screen stick at (x, y), world directions, length at most 1, until changed; 0,0 releases");

    Console::Register(
        "car",
        [](const Json&) {
        World* w = World::Current();
        Player* player = w ? w->FindObjectOfType<Player>(true) : nullptr;
        Car* car = player ? player->GetCar() : nullptr;
        // A missing world, player or car all end here, so the calls below have a car.
        if (!car) throw ConsoleError("there is no player car in the scene");
        Json r = Json::MakeObject();
        r["position"] = Vec(car->GetPosition());
        r["forward"] = Vec(car->GetDirection());
        r["velocity"] = Vec(car->GetVelocity());
        // Length of the full velocity, vertical part included: (3, 0, 4) gives 5.
        r["speed"] = glm::length(car->GetVelocity());
        r["speedFactor"] = car->GetSpeed();
        r["onGround"] = car->OnGround();
        r["aboveVoid"] = car->AboveVoid();
        r["drivenBy"] = car->ControlledBySphere() ? "sphere" : "box";
        r["alive"] = car->Alive();
        r["playing"] = car->IsPlaying();
        r["maxVelocity"] = car->MaxVelocity();
        return r;
        },
        "the player's car: position, forward, speed, on ground, driven by sphere or box, alive, playing");
}
