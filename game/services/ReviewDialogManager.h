#pragma once
// Asks for a store review when the rules allow. Desktop has no store dialog: it is logged.
#include "game/core/SingletonMB.h"

class ReviewDialogManager : public Engine::ComponentT<ReviewDialogManager, SingletonMB<ReviewDialogManager>> {
public:
    static constexpr const char* c_TypeName = "ReviewDialogManager";
    void Awake() override { RegisterSingleton(); }
    void RequestRatingReviewIfNeeded();
};
