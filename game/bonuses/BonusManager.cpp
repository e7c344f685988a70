#include "game/bonuses/BonusManager.h"

REGISTER_COMPONENT(BonusManager)
