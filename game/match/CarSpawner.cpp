/*
 * Registers the spawner component so that it can be created by type name.
 */
#include "game/match/CarSpawner.h"

#include "engine/core/Template.h"

REGISTER_COMPONENT(CarSpawner)
