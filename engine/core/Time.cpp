/*
 * Defines the shared static clock values and sets them back to a fresh start: no elapsed time,
 * frame zero, normal speed, outside a fixed step.
 */
#include "engine/core/Time.h"

namespace Engine {
float Time::deltaTime = 0.0f;
float Time::unscaledDeltaTime = 0.0f;
double Time::time = 0.0;
double Time::unscaledTime = 0.0;
double Time::realtimeSinceStartup = 0.0;
double Time::fixedTime = 0.0;
float Time::timeScale = 1.0f;
long long Time::frameCount = 0;
bool Time::inFixedStep = false;

void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0.0f;
    time = unscaledTime = realtimeSinceStartup = fixedTime = 0.0;
    timeScale = 1.0f;
    frameCount = 0;
    inFixedStep = false;
}
} // namespace Engine
