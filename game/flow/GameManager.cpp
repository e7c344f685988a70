#include "game/flow/GameManager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/localize/Localizer.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderSettings.h"
#include "game/ads/AdManager.h"
#include "game/ads/TestAdNetwork.h"
#include "game/analytics/Analytics.h"
#include "game/analytics/Attribution.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/HapticManager.h"
#include "game/audio/MusicManager.h"
#include "game/bonuses/BonusManager.h"
#include "game/boss/BossManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/camera/CameraManager.h"
#include "game/flow/LevelLauncher.h"
#include "game/flow/AnalyticsReporter.h"
#include "game/flow/LevelManager.h"
#include "engine/core/Transform.h"
#include "game/match/Arena.h"
#include "game/match/CarsManager.h"
#include "game/match/LevelData.h"
#include "game/flow/MatchResult.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/ConsentManager.h"
#include "game/services/MobileNotificationManager.h"
#include "game/services/PilotNames.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ReviewDialogManager.h"

REGISTER_COMPONENT(GameManager)

using Engine::Log;
namespace QA = Quasar::Analytics;

const Engine::FieldTable& GameManager::FieldList() {
    static const Engine::FieldTable table = BaseGameManager::FieldList().With({
        Engine::Field("adReadyTimeout", &GameManager::m_adReadyTimeout),
    });
    return table;
}

// Waits in real time, so a changed time scale does not stretch the timeout. It then enters through
// the same handler as the ad layer, and m_loadingStarted lets only the first of the two start the
// loading.
Engine::Routine GameManager::AdReadyWatchdog() {
    co_await Engine::WaitForSecondsRealtime(m_adReadyTimeout);
    if (!m_loadingStarted) {
        Log::Warning("[GameManager] The ad layer did not get ready in time; going on without it");
        OnAdvertisingReady();
    }
}

void GameManager::OnStart() {
    Engine::Application::SetTargetFrameRate(60);
    m_deepLinkSub = Engine::Application::OnDeepLinkActivated().Subscribe(
        [this](const std::string& url) { OnDeepLinkActivated(url); });
    PilotNames::LoadNames("names");
    SaveManager* save = m_scene.save.Get();
    Engine::AudioListener::volume = (save && save->GetSoundEnabled()) ? 1.0f : 0.0f;
    // A language the player chose in the settings wins over the device's.
    if (save) {
        if (std::string chosen = save->GetString(ConstantKeys::PP_Language, ""); !chosen.empty())
            Engine::Localizer::SelectLocale(chosen);
    }
    m_servicesInited = false;
    if (m_screens) m_screens->OpenView(ViewId::Loading);
    SetRemoteConfigDefaults();
    ConnectServiceScreens();
    m_analyticsReporter.Connect(m_scene.wallet.Get(), m_scene.progression.Get());
    if (AdManager* ads = m_scene.ads.Get()) {
        m_adReadySub = ads->OnAdvertisingReady.Subscribe([this] { OnAdvertisingReady(); });
        ads->Initialize();
    }
    if (!m_loadingStarted) StartRoutine(AdReadyWatchdog());
    if (ProgressionManager* pm = m_scene.progression.Get()) pm->CheckPlayerProfile();
}

void GameManager::SetRemoteConfigDefaults() {
    if (RemoteConfigManager* rc = m_scene.remoteConfig.Get()) rc->SetDefaultValue(RemoteConfigManager::DefaultTable());
}

void GameManager::OnAdvertisingReady() {
    m_adReadySub.Reset();
    if (m_loadingStarted) return; // the watchdog went on already
    m_loadingStarted = true;
    ConsentManager* consent = m_scene.consent.Get();
    SaveManager* save = m_scene.save.Get();
    AdManager* ads = m_scene.ads.Get();
    bool settled = false;
    bool stored = consent && consent->IsConsentAlreadySet();
    // Every path that settles the consent goes through SetConsent, so the choice reaches the
    // analytics engines, the ad network and attribution on every launch, not only when made.
    if (ads && ads->IsATECompatible()) {
        if (consent)
            consent->SetConsent(ads->GetATE() ? 2 : 1);
        else if (save)
            save->SetInt(ConstantKeys::PP_ConsentState, ads->GetATE() ? 2 : 1);
        settled = true;
    } else if (!stored) {
        if (consent && !consent->IsGDPRApplicable()) {
            consent->SetConsent(2);
            settled = true;
        }
    } else {
        consent->ApplyConsent();
        settled = true;
    }
    m_consentSettled = settled;
    StartRoutine(WaitForLoading(settled));
}

Engine::Routine GameManager::WaitForLoading(bool consentSettled) {
    // Without a loading screen there is nothing to wait for.
    while (m_screens && !m_screens->LoadingDone()) co_await Engine::WaitForSeconds(0.2f);
    auto go = [this, consentSettled] { ChangeState(consentSettled ? GameState::Menu : GameState::Gdpr); };
    if (m_screens)
        m_screens->Cover(go);
    else
        go();
}

void GameManager::InitConsentServices() {
    QA::Attribution::Initialize();
    SaveManager* save = m_scene.save.Get();
    int consent = save ? save->GetInt(ConstantKeys::PP_ConsentState, 0) : 0;
    std::vector<std::unique_ptr<QA::AnalyticsEngine>> engines;
    engines.push_back(std::make_unique<QA::GameEventsEngine>());
    engines.push_back(std::make_unique<QA::SocialEventsEngine>(false));
    engines.push_back(std::make_unique<QA::RemoteServicesEventsEngine>());
    // An engine that gets ready later takes the consent stored then, not the one read here.
    QA::Analytics::Setup(
        QA::ConsentFromInt(consent), std::move(engines), [this](const std::string& name) { OnAnalyticsReady(name); },
        [consents = m_scene.consent] {
        ConsentManager* cm = consents.Get();
        return QA::ConsentFromInt(cm ? cm->GetConsent() : 0);
        });
    m_servicesInited = true;
    CheckPlayerNickname();
}

void GameManager::OnAnalyticsReady(const std::string& output) {
    if (output == "facebook_analytics") {
        if (AdManager* ads = m_scene.ads.Get()) {
            ads->PushTrackingSettings();
            ads->LoadFirstAds();
        }
        Log::Info("Facebook analytics ready");
    } else if (output == "firebase_analytics") {
        if (RemoteConfigManager* rc = m_scene.remoteConfig.Get()) {
            m_remoteReadySub = rc->OnRemoteConfigReady.Subscribe([this] { OnRemoteConfigReady(); });
            rc->Init();
        }
    }
}

void GameManager::OnRemoteConfigReady() {
    if (ProgressionManager* pm = m_scene.progression.Get()) pm->RemoteConfigSet();
}

void GameManager::CheckPlayerNickname() {
    SaveManager* save = m_scene.save.Get();
    if (!save || save->GetBool(ConstantKeys::PP_AskedForNickname, false)) return;
    ProgressionManager* pm = m_scene.progression.Get();
    std::string name = pm ? pm->Profile().GetPlayerName() : save->GetPlayerName();
    Log::Info("REGISTERED NAME : " + name);
    if (name.rfind("Player#", 0) == 0) {
        if (m_screens) m_screens->OpenView(ViewId::EditName);
        save->SetBool(ConstantKeys::PP_AskedForNickname, true);
    }
}

std::string GameManager::CurrentLevelId() const {
    LevelManager* lm = m_scene.levels.Get();
    return lm ? lm->CurrentLevelId() : "";
}

std::string GameManager::EquippedCarId() const {
    ProgressionManager* pm = m_scene.progression.Get();
    return pm ? pm->Garage().GetEquipedCar() : "";
}

void GameManager::CleanMatch() {
    // The level first: it parks the pooled objects under it before the cars go.
    if (LevelManager* level = m_scene.levels.Get()) level->Clean();
    if (CarsManager* cars = m_scene.cars.Get()) cars->Clean();
    if (BonusManager* bonus = m_scene.bonuses.Get()) bonus->Clean();
    if (BossManager* boss = m_scene.boss.Get()) boss->Clean();
}

void GameManager::InitMatch() {
    // A match's coins start from none: an abandoned match (exit, retry) pays nothing.
    if (InventoryManager* inv = m_scene.wallet.Get()) inv->SetTempCurrency("coin", 0);
    if (LevelManager* level = m_scene.levels.Get()) level->Init(false);
    CarsManager* cars = m_scene.cars.Get();
    if (cars) cars->Init();
    if (BonusManager* bonus = m_scene.bonuses.Get()) {
        LevelManager* level = m_scene.levels.Get();
        const LevelData* data = level ? level->GetLevel() : nullptr;
        Arena* arena = level ? level->GetArena() : nullptr;
        BonusSchedule schedule;
        if (data) {
            schedule.firstSpawn = data->FirstSpawnDelay;
            schedule.spawnInterval = data->SpawnInterval;
            if (data->ForceFirstBossBonus) schedule.firstBossBonus = data->FirstBossBonus;
        }
        bonus->Init(schedule, arena ? arena->transform() : nullptr, cars ? &cars->CarsContext() : nullptr);
    }
}

void GameManager::SetScreens(Screens* screens) { m_screens = screens; }

void GameManager::SetScene(const FlowScene& scene) {
    m_scene = scene;
    if (LevelManager* level = m_scene.levels.Get()) {
        level->SetScene(scene);
        level->SetFlow(this);
    }
}

void GameManager::SetLauncher(LevelLauncher* launcher) { m_launcher.Reset(launcher); }

void GameManager::OnStateEntered(GameState state) {
    if (state == GameState::StageSelect) {
        const GameState from = PreviousState();
        if (from == GameState::Menu || from == GameState::Garage) m_stageSelectOrigin = from;
    }
    // The result is written down (and its coins taken out of the match) before any screen
    // can show it.
    if (state == GameState::Success || state == GameState::Failed) SettleMatch();
    // Then the state's camera and screen, so that what the flow opens after them (pop-ups,
    // the match screen's match) goes over them.
    if (CameraManager* cams = m_scene.cameras.Get()) cams->ShowState(state);
    if (m_screens) m_screens->ShowState(state);
    if (MusicManager* music = m_scene.music.Get()) music->OnStateEntered(state);
    if (AudioSnapshotActivator* snap = m_scene.mix.Get()) snap->OnStateEntered(state);
    React(state);
    if (LevelLauncher* launcher = m_launcher.Get()) launcher->OnStateEntered(state);
}

void GameManager::EnterMenu() {
    LevelManager* level = m_scene.levels.Get();
    BonusManager* bonus = m_scene.bonuses.Get();
    MusicManager* music = m_scene.music.Get();
    CleanMatch();
    // A result whose screen never banked it (the game quit or crashed on it, or left it
    // another way) is paid now.
    if (MatchResultLedger::Pending()) MatchResultLedger::Credit(ResultReporter::Game(m_scene.progression.Get()));
    // The menu shows an arena too, with the photo booth on.
    if (level) level->Init(true);
    if (music) music->PlayTrack(0, 0.8f);
    if (!m_servicesInited)
        InitConsentServices();
    else
        CheckPlayerNickname(); // a prompt a match took away comes back here
    if (bonus) bonus->Init();
    PilotNames::LoadRealNames();
    if (m_screens) m_screens->Uncover();
    Engine::RenderSettings::shadowDistance = 40.0f;
}

void GameManager::EnterGame() {
    MusicManager* music = m_scene.music.Get();
    // A match started straight from the first menu (--level) must not sit under the name
    // prompt: it goes, and is asked again on the next menu.
    if (m_screens && m_screens->IsViewOpen(ViewId::EditName)) {
        m_screens->CloseView(ViewId::EditName);
        if (SaveManager* save = m_scene.save.Get()) save->SetBool(ConstantKeys::PP_AskedForNickname, false);
    }
    Engine::RenderSettings::shadowDistance = 500.0f;
    if (music) music->StopTrack();
    InitMatch();
    QA::Analytics::LogLevelStart("arena", CurrentLevelId(), EquippedCarId());
    PlayMatch(false);
}

void GameManager::React(GameState state) {
    if (state == GameState::None) return;
    LevelManager* level = m_scene.levels.Get();
    CarsManager* cars = m_scene.cars.Get();
    BonusManager* bonus = m_scene.bonuses.Get();
    BossManager* boss = m_scene.boss.Get();
    MusicManager* music = m_scene.music.Get();
    if (state == GameState::Menu) {
        EnterMenu();
    } else if (state == GameState::Garage) {
        // The garage shows the cars on the menu arena's photo booth.
        if (!level || !level->IsMenu() || !level->IsBuilt()) {
            CleanMatch();
            if (level) level->Init(true);
        }
        Engine::RenderSettings::shadowDistance = 40.0f;
    } else if (state == GameState::Game) {
        EnterGame();
    } else if (state == GameState::BossFight) {
        if (bonus) {
            bonus->Clean();
            bonus->InitSpawns();
        }
        if (boss && cars) boss->Init(cars->BossHost());
    } else if (state == GameState::Success || state == GameState::Failed) {
        if (music) music->PlayTrack(0, 0.8f);
        if (HapticManager* h = m_scene.haptics.Get()) h->StopContinuousHaptic();
        bool first = cars && cars->PlayerPosition() < 2;
        QA::Analytics::LogLevelEnd(first, "arena", CurrentLevelId(), EquippedCarId(), cars ? cars->PlayerKills() : 0);
    }
}

void GameManager::SettleMatch() {
    CarsManager* cars = m_scene.cars.Get();
    LevelManager* level = m_scene.levels.Get();
    ProgressionManager* pm = m_scene.progression.Get();
    if (cars && level && pm && cars->GetPlayerCar())
        MatchResultLedger::Settle(MatchResultLedger::FromMatch(*cars, *level, *pm, m_scene.boss.Get()),
                                  ResultReporter::Game(pm));
}

void GameManager::FadeToState(GameState state) {
    auto change = [this, state] {
        ChangeState(state);
        if (m_screens) m_screens->Uncover();
    };
    if (m_screens)
        m_screens->Cover(change);
    else
        change();
}

void GameManager::PlayMatch(bool restart) {
    CarsManager* cars = m_scene.cars.Get();
    if (!m_screens || !cars) return;
    MatchFeed feed;
    feed.match = cars;
    if (BonusManager* bonus = m_scene.bonuses.Get()) feed.bonusTaken = &bonus->OnBonusTaken;
    m_screens->PlayMatch(
        feed, [this] { BeginMatch(); }, restart);
}

void GameManager::BeginMatch() {
    if (CarsManager* cars = m_scene.cars.Get()) cars->BeginPlay();
}

void GameManager::OnBossFightDue() { ChangeState(GameState::BossFight); }

void GameManager::OnMatchOver() { ChangeState(GameState::Success); }

void GameManager::StartGame() {
    if (CarsManager* cars = m_scene.cars.Get()) cars->StartGame();
    if (BonusManager* bonus = m_scene.bonuses.Get()) bonus->InitSpawns();
}

void GameManager::RetryGame() {
    if (TimeManager* tm = m_scene.clock.Get()) tm->Pause(false);
    if (AudioSnapshotActivator* snap = m_scene.mix.Get()) snap->SetPauseSound(false);
    CleanMatch();
    InitMatch();
    Log::Info(" Level Start : " + CurrentLevelId() + " " + EquippedCarId());
    QA::Analytics::LogLevelStart("arena", CurrentLevelId(), EquippedCarId());
    // The match screen runs its whole opening again: intro, countdown, a fresh HUD.
    PlayMatch(true);
    if (m_screens) m_screens->Uncover();
}

void GameManager::CompleteLevel(bool) {
    FadeToState(GameState::Menu);
    if (ReviewDialogManager* review = m_scene.review.Get()) review->PreloadAndroidReview();
    CancelInvoke("ExtraViewsCheck");
    Invoke("ExtraViewsCheck", 1.0f, [this] { ExtraViewsCheck(); });
}

void GameManager::ExtraViewsCheck() {
    Log::Info("SHOULD SHOW SURVEY");
    ProgressionManager* pm = m_scene.progression.Get();
    if (pm && pm->Profile().CanShowSurvey()) {
        if (m_screens) m_screens->OpenView(ViewId::Survey);
    } else if (ReviewDialogManager* review = m_scene.review.Get()) {
        review->RequestRatingReviewIfNeeded();
    }
}

void GameManager::NavigationBack() {
    // What is open on top takes the key first: a pop-up closes, a panel closes, an ad keeps it.
    if (m_screens && m_screens->Back()) return;
    const GameState state = CurrentState();
    auto origin = [this](const char* view) { return m_screens ? m_screens->ViewOrigin(view) : GameState::None; };
    if (state == GameState::Menu) {
        // The bare menu asks first; without screens (a test's flow) there is nobody to ask.
        if (m_screens && m_screens->HasView(ViewId::Quit))
            m_screens->OpenViewOnTop(ViewId::Quit);
        else
            Engine::Application::Quit(0);
    } else if (state == GameState::Game || state == GameState::BossFight) {
        if (m_screens) m_screens->PauseMatch();
    } else if (state == GameState::Success) {
        // The results screen banks the coins and goes back to the menu itself.
        if (!m_screens || !m_screens->BackOnResults()) CompleteLevel(true);
    } else if (state == GameState::Trophy) {
        ChangeState(GameState::Menu);
    } else if (state == GameState::Garage) {
        FadeToState(GameState::Menu);
    } else if (state == GameState::StageSelect) {
        if (m_stageSelectOrigin == GameState::Menu)
            FadeToState(GameState::Menu);
        else
            ChangeState(GameState::Garage);
    } else if (state == GameState::Shop) {
        const GameState o = origin(ViewId::Shop);
        if (o != GameState::None)
            ChangeState(o);
        else
            RollbackState();
    } else if (state == GameState::Career || state == GameState::Leaderboard) {
        // A view opened without an origin would leave the screen faded out on an unknown
        // state: go back to the menu instead.
        const GameState o = origin(StateName(state));
        FadeToState(o == GameState::None ? GameState::Menu : o);
    }
}

void GameManager::OnDeepLinkActivated(const std::string& url) {
    Log::Info("DEEP LINK URL : " + url);
    SaveManager* save = m_scene.save.Get();
    if (url != c_SurveyLink || !save || save->GetBool(ConstantKeys::PP_SurveyAnswered, false)) return;
    // Only a survey that was offered pays; a link typed by hand on a fresh profile does not.
    if (save->GetString(ConstantKeys::PP_SurveyUrl, "").empty()) {
        Log::Warning("[GameManager] Survey link without a survey offered: ignored");
        return;
    }
    save->SetBool(ConstantKeys::PP_SurveyAnswered, true);
    // Paid on arrival, in the same flush as the answered mark: a game that quits before the
    // result pop-up closes neither loses the reward nor pays it twice.
    RemoteConfigManager* rc = m_scene.remoteConfig.Get();
    const int reward = rc ? rc->GetIntValue(ConstantKeys::RC_SurveyCoinsReward) : 1000;
    if (InventoryManager* inv = m_scene.wallet.Get()) inv->AddCurrency("coin", std::max(0, reward));
    save->ForceSave();
    if (m_screens) m_screens->OpenView(ViewId::SurveyResult, std::to_string(reward));
}

void GameManager::Update() {
    using Engine::Input;
    // Escape in a text field belongs to the field (it must not quit from the name prompt);
    // a pad's B is the back key too.
    const bool typing = Input::IsTextInputActive();
    if ((Input::GetKeyDown(Engine::Key::Escape) && !typing) || Input::GetButtonDown(Engine::GamepadButton::B))
        NavigationBack();
    // P and a pad's start button pause a match.
    const GameState state = CurrentState();
    if ((state == GameState::Game || state == GameState::BossFight) && m_screens &&
        ((Input::GetKeyDown(Engine::Key::P) && !typing) || Input::GetButtonDown(Engine::GamepadButton::Start)))
        m_screens->PauseMatch();
}

void GameManager::ConnectServiceScreens() {
    AdManager* ads = m_scene.ads.Get();
    if (ads && ads->Network())
        m_adPresentSub = ads->Network()->OnPresent.Subscribe(
            [this](Quasar::Advertise::TestAdNetwork::Kind, const std::string&, float) {
            if (m_screens) m_screens->OpenViewOnTop(ViewId::Ad);
        });
    if (ads)
        m_adMessageSub = ads->OnAdMessage.Subscribe([this](const std::string& key) {
            if (m_screens) m_screens->OpenViewOnTop(ViewId::Message, Engine::Localize(key));
        });
    if (ReviewDialogManager* review = m_scene.review.Get()) {
        review->m_gamesCount = [progression = m_scene.progression] {
            ProgressionManager* pm = progression.Get();
            return pm ? pm->Energy().GamesCount() : 0;
        };
        review->m_launchFlow = [this](std::function<void(bool)> done) {
            if (!m_screens || !m_screens->HasView(ViewId::Review)) {
                done(false);
                return;
            }
            m_screens->OpenViewOnTop(ViewId::Review, std::move(done));
        };
    }
    if (MobileNotificationManager* notes = m_scene.notifications.Get()) {
        notes->m_secondsToFullEnergy = [progression = m_scene.progression] {
            ProgressionManager* pm = progression.Get();
            return pm ? static_cast<float>(pm->Energy().GetSecondsLeftForFullEnergy()) : 0.0f;
        };
        // Reminders are written when the player leaves, in the language in use then.
        notes->m_localize = [](const std::string& key) { return Engine::Localize(key); };
    }
}

// Only the return to the foreground is passed on; going into the background does nothing here.
void GameManager::OnApplicationPause(bool paused) {
    if (!paused) QA::Analytics::OnResume();
}
