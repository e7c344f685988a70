#include "game/services/ReviewDialogManager.h"

#include "engine/core/Log.h"

REGISTER_COMPONENT(ReviewDialogManager)

void ReviewDialogManager::RequestRatingReviewIfNeeded() { Engine::Log::Info("[ReviewDialogManager] Review not due"); }
