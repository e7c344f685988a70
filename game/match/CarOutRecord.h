#pragma once
// One car leaving the match, as the match director reports it (CarsManager::OnCarOut): the
// simulator, the match console and the results read these instead of watching the cars.
#include "engine/core/Handle.h"
#include "game/cars/CarContext.h"

class Car;

struct CarOutRecord {
    Engine::Handle<Car> car;
    int position = 0;           // its place: the cars still in when it left, itself included
    Engine::Handle<Car> killer; // the car credited with a wreck; empty otherwise
    CarOutCause cause = CarOutCause::Wreck;
    double time = 0.0; // match time (game seconds since the start)
};

inline const char* CarOutCauseName(CarOutCause c) {
    switch (c) {
    case CarOutCause::Wreck: return "wreck";
    case CarOutCause::Fall: return "fall";
    case CarOutCause::Finish: return "finish";
    }
    return "";
}
