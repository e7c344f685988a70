#pragma once
// The wallet header's energy counter: the energy points, and under them the time to the next
// point as "mm:ss" ("Chrono", hidden while no point is on its way). A tap opens the shop.
// The header calls Show when it opens and Hide when it closes; it listens only in between.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Text;
class GameObject;
} // namespace Engine

class ProgressionManager;

class EnergyCounter : public Engine::ComponentT<EnergyCounter> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "EnergyCounter";

    void BindNodes() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    // "04:07" for 247 seconds: minutes and seconds, two digits each.
    static std::string FormatChrono(int seconds);

    bool ChronoShown() const;
    bool Listening() const { return m_subs.Size() > 0; }

private:
    void Repaint();
    Engine::Handle<ProgressionManager> m_pm;
    Engine::Handle<Engine::Text> m_energyLabel, m_timerLabel;
    Engine::Handle<Engine::GameObject> m_timerTransform;
    int m_currentEnergy = 0;
    int m_lastTimerValue = -1;
    Engine::SubscriptionSet m_subs;
    Engine::Subscription m_clickSub;
};
