#include "game/audio/HapticManager.h"

REGISTER_COMPONENT(HapticManager)
