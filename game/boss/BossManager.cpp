#include "game/boss/BossManager.h"

REGISTER_COMPONENT(BossManager)
