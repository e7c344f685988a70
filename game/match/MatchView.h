#pragma once
// What the match screen reads of the match it shows. The match director implements it and
// the flow hands it to the screen with the match; the screen never looks the director up.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/match/CarOutRecord.h"

class Car;
class MatchHost;

class MatchView {
public:
    virtual ~MatchView() = default;
    // The player's car (nullptr when it was not built), and every car of the match.
    virtual Car* GetPlayerCar() const = 0;
    virtual std::vector<Car*> GetCars() const = 0;
    virtual int CarsAlive() const = 0;
    virtual int CarsTotal() const = 0;
    virtual int PlayerPosition() const = 0;
    // A race (cars follow the track) rather than a fight.
    virtual bool IsRace() const = 0;
    // The match starts by itself, with no intro and no countdown (the simulator).
    virtual bool StartsByItself() const = 0;
    virtual bool IsStarted() const = 0;
    // The virtual camera the match is played through.
    virtual std::string PlayCameraName() const = 0;
    // The flow that hosts the match (its cameras and arena); nullptr when none.
    virtual MatchHost* Host() const = 0;
    // Raised once for every car that leaves the match.
    virtual Engine::Event<const CarOutRecord&>& CarOuts() = 0;
};
