/*
 * Drives the game from start-up to the results by reacting to state changes. OnStart hooks up the
 * listeners and starts the ad layer; its ready event or a watchdog leads to the consent decision,
 * then to the wait for the loading view and the first state change. From there OnStateChanged
 * builds and tears down arenas, matches and boss fights, and NavigationBack picks the way back.
 * Other managers are looked up at the time of use and may be absent, so most steps are skipped or
 * given a fallback when one is null.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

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
#include "game/ui/FadingShape.h"
#include "game/ui/InGameView.h"
#include "game/ui/LoadingView.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(GameManager)

using Engine::Log;
namespace QA = Quasar::Analytics;

void GameManager::Deserialize(const Engine::Fields& f) {
    BaseGameManager::Deserialize(f);
    f.Get("m_adReadyTimeout", m_adReadyTimeout);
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
    if (StateManager* sm = StateManager::Instance())
        m_stateSubscription = sm->OnStateChanged.Subscribe([this](const std::string& s) { OnStateChanged(s); });
    PilotNames::LoadNames("names");
    SaveManager* save = SaveManager::Instance();
    // Without a save manager the volume is 0, just as when the sound is switched off.
    Engine::AudioListener::volume = (save && save->GetSoundEnabled()) ? 1.0f : 0.0f;
    // A language the player chose in the settings wins over the device's.
    if (save) {
        if (std::string chosen = save->GetString(ConstantKeys::PP_Language, ""); !chosen.empty())
            Engine::Localizer::SelectLocale(chosen);
    }
    m_servicesInited = false;
    // Opened before the ad layer starts, because WaitForLoading looks this view up and goes
    // straight on if it finds none.
    if (UIManager* ui = UIManager::Instance()) ui->OpenView(ViewId::Loading);
    SetRemoteConfigDefaults();
    ConnectServiceScreens();
    m_analyticsReporter.Connect();
    if (AdManager* ads = AdManager::Instance()) {
        // Subscribed before Initialize, so a ready event raised inside that call is not missed. In
        // that case m_loadingStarted is already true below and no watchdog is started.
        m_adReadySub = ads->OnAdvertisingReady.Subscribe([this] { OnAdvertisingReady(); });
        ads->Initialize();
    }
    if (!m_loadingStarted) StartRoutine(AdReadyWatchdog());
    if (ProgressionManager* pm = ProgressionManager::Instance()) pm->CheckPlayerProfile();
}

void GameManager::SetRemoteConfigDefaults() {
    if (RemoteConfigManager* rc = RemoteConfigManager::Instance())
        rc->SetDefaultValue(RemoteConfigManager::DefaultTable());
}

// Decides how the consent stands and starts the loading wait. A settled consent leads to the menu,
// an unsettled one to the Gdpr state.
void GameManager::OnAdvertisingReady() {
    m_adReadySub.Reset();
    if (m_loadingStarted) return; // the watchdog went on already
    m_loadingStarted = true;
    ConsentManager* consent = ConsentManager::Instance();
    SaveManager* save = SaveManager::Instance();
    AdManager* ads = AdManager::Instance();
    bool settled = false;
    // Read before any SetConsent below, so it tells whether an earlier choice exists and not
    // whether this call has just made one.
    bool stored = consent && consent->IsConsentAlreadySet();
    // Every path that settles the consent goes through SetConsent, so the choice reaches the
    // analytics engines, the ad network and attribution on every launch, not only when made.
    if (ads && ads->IsATECompatible()) {
        // This answer takes precedence over a stored choice: GetATE() true is passed on as 2 and
        // false as 1. Without a consent manager the number goes straight into the save, where
        // InitConsentServices reads it.
        if (consent)
            consent->SetConsent(ads->GetATE() ? 2 : 1);
        else if (save)
            save->SetInt(ConstantKeys::PP_ConsentState, ads->GetATE() ? 2 : 1);
        settled = true;
    } else if (!stored) {
        // With nothing stored, 2 is set at once where GDPR does not apply. Where it does, or
        // without a consent manager, settled stays false and the player is sent to the Gdpr state.
        if (consent && !consent->IsGDPRApplicable()) {
            consent->SetConsent(2);
            settled = true;
        }
    } else {
        // No null check is needed: this branch is reached only when stored is true, which requires
        // a consent manager.
        consent->ApplyConsent();
        settled = true;
    }
    m_consentSettled = settled;
    StartRoutine(WaitForLoading(settled));
}

// Polls about every 0.2 seconds and fetches the view again each round, so a view that goes away
// during the wait ends it instead of leaving a dangling pointer.
Engine::Routine GameManager::WaitForLoading(bool consentSettled) {
    for (;;) {
        UIManager* ui = UIManager::Instance();
        LoadingView* loading = ui ? ui->GetView<LoadingView>(ViewId::Loading) : nullptr;
        // Without a loading view there is nothing to wait for.
        if (!loading || loading->CanClose()) break;
        co_await Engine::WaitForSeconds(0.2f);
    }
    // Captures the flag by value, because the fade may call this after the coroutine and its
    // parameter are gone.
    auto go = [consentSettled] {
        if (StateManager* sm = StateManager::Instance())
            sm->ChangeState(consentSettled ? StateId::Menu : StateId::Gdpr);
    };
    // The state changes only once the screen is covered; the Menu branch of OnStateChanged opens
    // the fade again.
    if (FadingShape* fade = FadingShape::Instance())
        fade->Close(false, go);
    else
        go();
}

// Runs on the first entry into Menu, which an unsettled consent reaches only after the Gdpr state.
// Setting m_servicesInited at the end makes later entries check the nickname only, so the engines
// are not set up twice.
void GameManager::InitConsentServices() {
    QA::Attribution::Initialize();
    SaveManager* save = SaveManager::Instance();
    int consent = save ? save->GetInt(ConstantKeys::PP_ConsentState, 0) : 0;
    std::vector<std::unique_ptr<QA::AnalyticsEngine>> engines;
    engines.push_back(std::make_unique<QA::GameEventsEngine>());
    engines.push_back(std::make_unique<QA::SocialEventsEngine>(false));
    engines.push_back(std::make_unique<QA::RemoteServicesEventsEngine>());
    // An engine that gets ready later takes the consent stored then, not the one read here.
    QA::Analytics::Setup(
        QA::ConsentFromInt(consent), std::move(engines), [this](const std::string& name) { OnAnalyticsReady(name); },
        [] {
        ConsentManager* cm = ConsentManager::Instance();
        return QA::ConsentFromInt(cm ? cm->GetConsent() : 0);
        });
    m_servicesInited = true;
    CheckPlayerNickname();
}

// Work that depends on an engine waits for its name here: one name pushes the tracking settings
// and then loads the first ads, the other starts the remote config. Other names are ignored.
void GameManager::OnAnalyticsReady(const std::string& output) {
    if (output == "facebook_analytics") {
        if (AdManager* ads = AdManager::Instance()) {
            ads->PushTrackingSettings();
            ads->LoadFirstAds();
        }
        Log::Info("Facebook analytics ready");
    } else if (output == "firebase_analytics") {
        if (RemoteConfigManager* rc = RemoteConfigManager::Instance()) {
            // Subscribed before Init, so a ready event raised inside that call still reaches
            // OnRemoteConfigReady.
            m_remoteReadySub = rc->OnRemoteConfigReady.Subscribe([this] { OnRemoteConfigReady(); });
            rc->Init();
        }
    }
}

void GameManager::OnRemoteConfigReady() {
    if (ProgressionManager* pm = ProgressionManager::Instance()) pm->RemoteConfigSet();
}

// Prompts only a player whose name still has the generated form, and only while the asked mark is
// unset. The mark is set as the prompt opens, not when it is answered; the Game branch of
// OnStateChanged clears it if it has to close the prompt.
void GameManager::CheckPlayerNickname() {
    SaveManager* save = SaveManager::Instance();
    if (!save || save->GetBool(ConstantKeys::PP_AskedForNickname, false)) return;
    ProgressionManager* pm = ProgressionManager::Instance();
    std::string name = pm ? pm->GetPlayerName() : save->GetPlayerName();
    Log::Info("REGISTERED NAME : " + name);
    // Searching backwards from position 0 can match only at the start: "Player#12" is prompted,
    // "MyPlayer#12" is not.
    if (name.rfind("Player#", 0) == 0) {
        if (UIManager* ui = UIManager::Instance()) ui->OpenView(ViewId::EditName);
        save->SetBool(ConstantKeys::PP_AskedForNickname, true);
    }
}

std::string GameManager::CurrentLevelId() const {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->CurrentLevelId() : "";
}

std::string GameManager::EquippedCarId() const {
    ProgressionManager* pm = ProgressionManager::Instance();
    return pm ? pm->GetEquipedCar() : "";
}

void GameManager::CleanMatch() {
    // The level first: it parks the pooled objects under it before the cars go.
    if (LevelManager* level = LevelManager::Instance()) level->Clean();
    if (CarsManager* cars = CarsManager::Instance()) cars->Clean();
    if (BonusManager* bonus = BonusManager::Instance()) bonus->Clean();
    if (BossManager* boss = BossManager::Instance()) boss->Clean();
}

// Goes in order of dependence: the level first, since the bonuses take their timings from its data
// and their parent from its arena, then the cars, which the bonuses also receive. The boss is left
// out; the BossFight state sets it up.
void GameManager::InitMatch() {
    // A match's coins start from none: an abandoned match (exit, retry) pays nothing.
    if (InventoryManager* inv = InventoryManager::Instance()) inv->SetTempCurrency("coin", 0);
    if (LevelManager* level = LevelManager::Instance()) level->Init(false);
    if (CarsManager* cars = CarsManager::Instance()) cars->Init();
    if (BonusManager* bonus = BonusManager::Instance()) {
        LevelManager* level = LevelManager::Instance();
        const LevelData* data = level ? level->GetLevel() : nullptr;
        Arena* arena = level ? level->GetArena() : nullptr;
        // Keeps its default values when there is no level data, and the default firstBossBonus
        // unless the level forces one.
        BonusSchedule schedule;
        if (data) {
            schedule.firstSpawn = data->FirstSpawnDelay;
            schedule.spawnInterval = data->SpawnInterval;
            if (data->ForceFirstBossBonus) schedule.firstBossBonus = data->FirstBossBonus;
        }
        bonus->Init(schedule, arena ? arena->transform() : nullptr, CarsManager::Instance());
    }
}

// Each branch prepares the world for one state. A state without a branch, such as Gdpr or Shop,
// passes through and leaves the arena, music and shadows as they were.
void GameManager::OnStateChanged(const std::string& stateId) {
    if (stateId.empty()) return;
    LevelManager* level = LevelManager::Instance();
    CarsManager* cars = CarsManager::Instance();
    BonusManager* bonus = BonusManager::Instance();
    BossManager* boss = BossManager::Instance();
    MusicManager* music = MusicManager::Instance();
    if (stateId == StateId::Menu) {
        // Whatever the last match left is taken down before the menu arena is built below, so the
        // two never overlap.
        CleanMatch();
        // A result whose screen never banked it (the game quit or crashed on it, or left it
        // another way) is paid now.
        if (MatchResultLedger::Pending()) MatchResultLedger::Credit(ResultReporter::Game());
        // The menu shows an arena too, with the photo booth on.
        if (level) level->Init(true);
        if (music) music->PlayTrack(0, 0.8f);
        if (!m_servicesInited)
            InitConsentServices();
        else
            CheckPlayerNickname(); // a prompt a match took away comes back here
        if (bonus) bonus->Init();
        PilotNames::LoadRealNames();
        if (FadingShape* fade = FadingShape::Instance()) fade->Open(false);
        Engine::RenderSettings::shadowDistance = 40.0f;
    } else if (stateId == StateId::Garage) {
        // The garage shows the cars on the menu arena's photo booth.
        if (!level || !level->IsMenu() || !level->IsBuilt()) {
            CleanMatch();
            if (level) level->Init(true);
        }
        Engine::RenderSettings::shadowDistance = 40.0f;
    } else if (stateId == StateId::Game) {
        // A match started straight from the first menu (--level) must not sit under the name
        // prompt: it goes, and is asked again on the next menu.
        if (UIManager* ui = UIManager::Instance())
            if (UIView* prompt = ui->GetView(ViewId::EditName); prompt && prompt->IsOpen()) {
                ui->CloseView(ViewId::EditName);
                if (SaveManager* save = SaveManager::Instance())
                    save->SetBool(ConstantKeys::PP_AskedForNickname, false);
            }
        // Set on each entry, because Menu and Garage lower it to 40.
        Engine::RenderSettings::shadowDistance = 500.0f;
        if (music) music->StopTrack();
        InitMatch();
        QA::Analytics::LogLevelStart("arena", CurrentLevelId(), EquippedCarId());
    } else if (stateId == StateId::BossFight) {
        // The arena and cars carry over from the match; only the bonuses are cleared and their
        // spawning started again before the boss comes in.
        if (bonus) {
            bonus->Clean();
            bonus->InitSpawns();
        }
        if (boss && cars) boss->Init(*cars);
    } else if (stateId == StateId::Success || stateId == StateId::Failed) {
        if (music) music->PlayTrack(0, 0.8f);
        // Stopped here because a continuous vibration could otherwise outlast the match that
        // started it.
        if (HapticManager* h = HapticManager::Instance()) h->StopContinuousHaptic();
        // The result is written down (and its coins taken out of the match) before any
        // screen shows it.
        ProgressionManager* pm = ProgressionManager::Instance();
        // Needs all three managers and a player car to describe the match. If one is missing,
        // nothing is settled, but the end of the level is still logged.
        if (cars && level && pm && cars->GetPlayerCar())
            MatchResultLedger::Settle(MatchResultLedger::FromMatch(*cars, *level, *pm));
        // Position 1 is reported as a win and position 2 is not. Without a cars manager it is no
        // win, with 0 kills.
        bool first = cars && cars->PlayerPosition() < 2;
        QA::Analytics::LogLevelEnd(first, "arena", CurrentLevelId(), EquippedCarId(), cars ? cars->PlayerKills() : 0);
    }
}

// Covers the screen, changes the state, then uncovers it, so the new state's arena is built out of
// sight. The name is captured by value because the caller's string may be gone when the fade has
// closed. Without a FadingShape the change happens at once.
void GameManager::FadeToState(const std::string& state) {
    auto change = [state] {
        if (StateManager* sm = StateManager::Instance()) sm->ChangeState(state);
        if (FadingShape* fade = FadingShape::Instance()) fade->Open(false);
    };
    if (FadingShape* fade = FadingShape::Instance())
        fade->Close(false, change);
    else
        change();
}

// Second half of a match start: InitMatch has placed the cars and handed over the bonus schedule,
// and only this call sets the cars going and begins the spawns.
void GameManager::StartGame() {
    if (CarsManager* cars = CarsManager::Instance()) cars->StartGame();
    if (BonusManager* bonus = BonusManager::Instance()) bonus->InitSpawns();
}

// Rebuilds the match without a state change, so the Game branch of OnStateChanged does not run and
// its level-start event is logged here. The pause and its sound are lifted first, and the fade
// opens last, when the new match and its view are in place.
void GameManager::RetryGame() {
    if (TimeManager* tm = TimeManager::Instance()) tm->Pause(false);
    if (AudioSnapshotActivator* snap = AudioSnapshotActivator::Instance()) snap->SetPauseSound(false);
    CleanMatch();
    InitMatch();
    Log::Info(" Level Start : " + CurrentLevelId() + " " + EquippedCarId());
    QA::Analytics::LogLevelStart("arena", CurrentLevelId(), EquippedCarId());
    if (UIManager* ui = UIManager::Instance()) {
        // The same view runs its whole opening again: intro, countdown, a fresh HUD.
        if (InGameView* view = ui->GetView<InGameView>(ViewId::Game)) {
            // Clean comes before Open, so the view starts its opening without leftovers from the
            // abandoned match.
            view->Clean();
            view->Open();
        } else {
            ui->OpenView(ViewId::Game);
        }
    }
    if (FadingShape* fade = FadingShape::Instance()) fade->Open(false);
}

// Takes the same path whether the match was won or lost; the argument is unused. The review is
// preloaded now, ahead of the request that ExtraViewsCheck may make a second later.
void GameManager::CompleteLevel(bool) {
    FadeToState(StateId::Menu);
    if (ReviewDialogManager* review = ReviewDialogManager::Instance()) review->PreloadAndroidReview();
    // Cancelling the pending check first keeps two quick calls from running it twice.
    CancelInvoke("ExtraViewsCheck");
    Invoke("ExtraViewsCheck", 1.0f, [this] { ExtraViewsCheck(); });
}

// Shows one extra at most: a due survey takes the turn, and a rating is requested only when there
// is none.
void GameManager::ExtraViewsCheck() {
    Log::Info("SHOULD SHOW SURVEY");
    ProgressionManager* pm = ProgressionManager::Instance();
    if (pm && pm->CanShowSurvey()) {
        if (UIManager* ui = UIManager::Instance()) ui->OpenView(ViewId::Survey);
    } else if (ReviewDialogManager* review = ReviewDialogManager::Instance()) {
        review->RequestRatingReviewIfNeeded();
    }
}

// Maps the current state to its way back. States without a branch, such as Game or Failed, ignore
// the call.
void GameManager::NavigationBack() {
    StateManager* sm = StateManager::Instance();
    if (!sm) return;
    const std::string state = sm->CurrentState();
    UIManager* ui = UIManager::Instance();
    // Gives the origin stored in a view, or an empty string when the UI manager or the view is
    // missing, so callers have a single case to test.
    auto origin = [ui](const char* view) -> std::string {
        UIView* v = ui ? ui->GetView(view) : nullptr;
        return v ? v->m_origin : "";
    };
    if (state == StateId::Menu) {
        Engine::Application::Quit(0);
    } else if (state == StateId::Success) {
        // When set, this callback replaces CompleteLevel altogether, so it has to bring the player
        // back to the menu itself.
        if (m_onBackFromResults)
            m_onBackFromResults();
        else
            CompleteLevel(true);
    } else if (state == StateId::Trophy) {
        sm->ChangeState(StateId::Menu);
    } else if (state == StateId::Garage) {
        FadeToState(StateId::Menu);
    } else if (state == StateId::StageSelect) {
        sm->ChangeState(StateId::Garage);
    } else if (state == StateId::Shop) {
        std::string o = origin(ViewId::Shop);
        // The shop returns to the state noted as its origin; with none noted, the state manager
        // rolls back to the previous one.
        if (!o.empty())
            sm->ChangeState(o);
        else
            sm->RollbackState();
    } else if (state == StateId::Career || state == StateId::Leaderboard) {
        // A view opened without an origin would leave the screen faded out on an unknown
        // state: go back to the menu instead.
        std::string o = origin(state.c_str());
        // The state's name was used above as the view id, so this works only while both ids are
        // the same string.
        FadeToState(o.empty() ? StateId::Menu : o);
    }
}

// Pays the survey reward once per profile. The link must match c_SurveyLink exactly, the answered
// mark must be unset and a survey URL must be stored; otherwise nothing is changed.
void GameManager::OnDeepLinkActivated(const std::string& url) {
    Log::Info("DEEP LINK URL : " + url);
    SaveManager* save = SaveManager::Instance();
    if (url != c_SurveyLink || !save || save->GetBool(ConstantKeys::PP_SurveyAnswered, false)) return;
    // Only a survey that was offered pays; a link typed by hand on a fresh profile does not.
    if (save->GetString(ConstantKeys::PP_SurveyUrl, "").empty()) {
        Log::Warning("[GameManager] Survey link without a survey offered: ignored");
        return;
    }
    save->SetBool(ConstantKeys::PP_SurveyAnswered, true);
    // Paid on arrival, in the same flush as the answered mark: a game that quits before the
    // result pop-up closes neither loses the reward nor pays it twice.
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    // 1000 applies only when there is no remote config manager. A configured value below zero, say
    // -50, adds 0 coins.
    const int reward = rc ? rc->GetIntValue(ConstantKeys::RC_SurveyCoinsReward) : 1000;
    if (InventoryManager* inv = InventoryManager::Instance()) inv->AddCurrency("coin", std::max(0, reward));
    save->ForceSave();
    if (UIManager* ui = UIManager::Instance()) ui->OpenView(ViewId::SurveyResult, std::to_string(reward));
}

void GameManager::Update() {
    // Escape in a text field belongs to the field (it must not quit from the name prompt).
    if (Engine::Input::GetKeyDown(Engine::Key::Escape) && !Engine::Input::IsTextInputActive()) NavigationBack();
}

// Called in OnStart before the ad layer is initialized, so a present or message event raised
// during that start already finds its listener. The callbacks fetch the managers when they run and
// capture none, so they hold no pointer that could go stale.
void GameManager::ConnectServiceScreens() {
    AdManager* ads = AdManager::Instance();
    if (ads && ads->Network())
        m_adPresentSub = ads->Network()->OnPresent.Subscribe(
            [](Quasar::Advertise::TestAdNetwork::Kind, const std::string&, float) {
            if (UIManager* u = UIManager::Instance()) u->OpenViewAdditive(ViewId::Ad);
        });
    if (ads)
        m_adMessageSub = ads->OnAdMessage.Subscribe([](const std::string& key) {
            if (UIManager* u = UIManager::Instance()) u->OpenViewAdditive(ViewId::Message, Engine::Localize(key));
        });
    if (ReviewDialogManager* review = ReviewDialogManager::Instance()) {
        review->m_gamesCount = [] {
            ProgressionManager* pm = ProgressionManager::Instance();
            return pm ? pm->GamesCount() : 0;
        };
        review->m_launchFlow = [](std::function<void(bool)> done) {
            UIManager* u = UIManager::Instance();
            // The flow has to report back either way: without a review view it answers false at
            // once, otherwise the callback is moved into the view, which then owns the answer.
            if (!u || !u->GetView(ViewId::Review)) {
                done(false);
                return;
            }
            u->OpenViewAdditive(ViewId::Review, std::move(done));
        };
    }
    if (MobileNotificationManager* notes = MobileNotificationManager::Instance()) {
        notes->m_secondsToFullEnergy = [] {
            ProgressionManager* pm = ProgressionManager::Instance();
            // Zero also stands for a missing progression manager, the same value as energy that is
            // already full.
            return pm ? static_cast<float>(pm->GetSecondsLeftForFullEnergy()) : 0.0f;
        };
        // Reminders are written when the player leaves, in the language in use then.
        notes->m_localize = [](const std::string& key) { return Engine::Localize(key); };
    }
}

// Only the return to the foreground is passed on; going into the background does nothing here.
void GameManager::OnApplicationPause(bool paused) {
    if (!paused) QA::Analytics::OnResume();
}
