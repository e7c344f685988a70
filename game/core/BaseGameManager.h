#pragma once
// Framework base of the game's flow controller. GameManager derives from it and is
// registered in this slot.
#include <string>

#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class BaseGameManager : public Engine::ComponentT<BaseGameManager, SingletonMB<BaseGameManager>> {
public:
    static constexpr const char* c_TypeName = "BaseGameManager";

    int m_targetFramerate = 60;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override { RegisterSingleton(); }
    void Start() override { OnStart(); }

    // Once the scene has started: frame rate, state subscription, then "menu".
    virtual void OnStart();
    // Increments the saved "Level" when won.
    virtual void CompleteLevel(bool hasWon);
    virtual void OnStateChanged(const std::string& stateId);

protected:
    Engine::Subscription m_stateSubscription;
};

} // namespace Veko::Core

using Veko::Core::BaseGameManager;
