#pragma once
// The game's flow controller: start-up, consent and loading, the reactions to every state,
// match start and retry, the way back to the menu, back navigation and the survey link.
// It sequences a match itself: "game" builds it, hands it to the match screen (PlayMatch),
// starts play when the screen's countdown is over (BeginMatch), and hears the outcome from
// the match through its host (OnBossFightDue, OnMatchOver), which changes the state on.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/core/BaseGameManager.h"
#include "game/flow/AnalyticsReporter.h"
#include "game/flow/FlowScene.h"
#include "game/flow/Screens.h"

class LevelLauncher;

class GameManager : public Engine::ComponentT<GameManager, BaseGameManager> {
public:
    static constexpr const char* c_TypeName = "GameManager";
    static constexpr const char* c_SurveyLink = "skidlark://survey";

    // Seconds of real time the loading view waits for the ad layer before it goes on
    // without it (an ad network that never answers must not keep the player out).
    float m_adReadyTimeout = 8.0f;

    static const Engine::FieldTable& FieldList();

    // The BaseGameManager singleton when it is a GameManager.
    static GameManager* Instance() { return dynamic_cast<GameManager*>(BaseGameManager::Instance()); }

    void Update() override;
    void OnApplicationPause(bool paused) override;

    void OnStart() override;
    void CompleteLevel(bool hasWon) override;

    // The scene's parts the flow drives (the composition root hands them over, and they go on
    // to the level manager).
    void SetScene(const FlowScene& scene);
    const FlowScene& Scene() const { return m_scene; }
    // The screens the flow shows (the composition root hands them over).
    void SetScreens(Screens* screens);
    Screens* GetScreens() const { return m_screens; }
    // The --level launcher, told of every state entered.
    void SetLauncher(LevelLauncher* launcher);

    void FadeToState(GameState state);
    // The match's outcome, as its host passes it on: a boss fight follows, or it is over.
    void OnBossFightDue();
    void OnMatchOver();
    // Start of play, once the match screen's countdown is over: the director's cars, which
    // call back StartGame through the match host.
    void BeginMatch();
    // The cars, the crates.
    void StartGame();
    void RetryGame();
    void ExtraViewsCheck();
    void CheckPlayerNickname();
    void NavigationBack();
    void OnDeepLinkActivated(const std::string& url);
    void OnAnalyticsReady(const std::string& output);
    void OnAdvertisingReady();
    void OnRemoteConfigReady();
    void SetRemoteConfigDefaults();

    bool ServicesInited() const { return m_servicesInited; }
    bool ConsentSettled() const { return m_consentSettled; }

protected:
    void OnStateEntered(GameState state) override;

private:
    // What the flow itself does on entering a state.
    void React(GameState state);
    // What entering the menu and a match does (React's two longest steps).
    void EnterMenu();
    void EnterGame();
    // Writes the match's result down as pending (its coins out of the match).
    void SettleMatch();
    // Hands the built match to the match screen; restart for a retry.
    void PlayMatch(bool restart);
    Engine::Routine WaitForLoading(bool consentSettled);
    Engine::Routine AdReadyWatchdog();
    bool m_loadingStarted = false;
    void InitConsentServices();
    // The service screens the game itself opens: the test ad panel, the ad failure message
    // and the rating pop-up.
    void ConnectServiceScreens();
    // CleanMatch takes down the level's arena, the cars, the bonuses and the boss; InitMatch
    // builds a match's arena, cars and bonuses. A retry runs one after the other.
    void CleanMatch();
    void InitMatch();
    std::string CurrentLevelId() const;
    std::string EquippedCarId() const;

    FlowScene m_scene;
    Screens* m_screens = nullptr;
    Engine::Handle<LevelLauncher> m_launcher;
    bool m_servicesInited = false;
    bool m_consentSettled = false;
    // Where the stage select was opened from (the menu's PLAY or the garage's): back returns
    // there. A board or the shop visited from it keeps the first one.
    GameState m_stageSelectOrigin = GameState::Garage;
    Engine::Subscription m_deepLinkSub;
    Engine::Subscription m_adReadySub;
    Engine::Subscription m_remoteReadySub;
    Engine::Subscription m_adPresentSub;
    Engine::Subscription m_adMessageSub;
    AnalyticsReporter m_analyticsReporter;
};
