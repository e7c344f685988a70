#pragma once
// Reports the garage's purchases to analytics, whichever screen or command made them: a car or
// a sticker bought ("buy_car", "buy_sticker") and a stat upgrade ("buy_upgrade"), each with
// the coins spent.
#include "engine/core/Event.h"

class AnalyticsReporter {
public:
    // Subscribes to the inventory and progression of the scene (again after a rebuild).
    void Connect();
    void Disconnect();

private:
    Engine::Subscription m_itemSub, m_upgradeSub;
};
