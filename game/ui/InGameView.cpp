#include "game/ui/InGameView.h"

REGISTER_COMPONENT(InGameView)

void InGameView::Clean() {}
