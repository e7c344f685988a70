/*
 * Runs the screen drawn over a running match: it follows one match from camera intro through
 * countdown to play, and keeps counters, damage diagram, banners, log, car pointers and warnings
 * up to date. Watch or Show hands in the match and Open makes the view ready; whichever comes last
 * starts the SetupCameras coroutine, which subscribes to match events and leads through SkipIntro
 * and CountDown to OnPlayStarted. From then on Update polls the match and animates widgets,
 * FixedUpdate places the pointers, and event handlers raise banners and log lines. The flags
 * m_gameStarted, m_pausable and m_introRunning decide what taps and countdowns may do. Clean
 * undoes what a match set up, and has to run before the view forgets that match.
 */
#include "game/ui/InGameView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/FieldTable.h"
#include "game/ui/AccessOptions.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/MusicManager.h"
#include "game/camera/CameraIntro.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamages.h"
#include "game/core/ConstantKeys.h"
#include "game/core/TimeManager.h"
#include "game/drivers/Pilot.h"
#include "game/drivers/Player.h"
#include "game/drivers/VirtualStick.h"
#include "game/match/Arena.h"
#include "game/match/FootArena.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/MatchHost.h"
#include "game/match/MatchView.h"
#include "game/match/LevelData.h"
#include "game/progression/ProgressionManager.h"

#include "game/ui/FadingShape.h"
#include "game/ui/UISound.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(InGameView)

namespace {
// These names serve twice: as child nodes of the damage diagram and as the keys given to
// GetDamageForSlot. Their order is also the index shared by m_zones, m_zoneBlink and m_zoneColor.
const char* const c_Slots[6] = {"FrontL", "FrontR", "MiddleL", "MiddleR", "BackL", "BackR"};
// String keys: the player's kill banners, and the log lines of a car out ("{0}" is its pilot).
const char* const c_KillTexts[4] = {"hud.kill.1", "hud.kill.2", "hud.kill.3", "hud.kill.4"};
const char* const c_OutTexts[6] = {"hud.out.1", "hud.out.2", "hud.out.3", "hud.out.4", "hud.out.5", "hud.out.6"};

// Gives the six hex digits a rich text colour tag needs; alpha is dropped. Clamping keeps each
// channel at two digits, so the text and its terminator fit the buffer: 0.5 becomes 127.5, rounds
// to 128 and prints as "80".
std::string Hex(glm::vec4 c) {
    char buf[8];
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

void Activate(const Engine::Handle<Engine::GameObject>& h, bool on) {
    if (Engine::GameObject* go = h.Get()) go->SetActive(on);
}

// A car driven by a Pilot goes by its login. Without a driver, or with one of another type, the
// cast gives null and the object's name is used.
std::string PilotName(Car* car) {
    if (!car) return "";
    if (auto* p = dynamic_cast<Pilot*>(car->GetDriver())) return p->Login();
    return car->gameObject()->name();
}
} // namespace

// Extends the parent's table, so the fields of ScreenView stay reachable under their own names.
// The static is built on the first call and shared by every instance.
const Engine::FieldTable& InGameView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("colorKill", &InGameView::m_colorKill),
        Engine::Field("colorBonus", &InGameView::m_colorBonus),
        Engine::Field("colorHeal", &InGameView::m_colorHeal),
        Engine::Field("colorOther", &InGameView::m_colorOther),
        Engine::Field("zoneGreen", &InGameView::m_zoneGreen),
        Engine::Field("zoneOrange", &InGameView::m_zoneOrange),
        Engine::Field("zoneRed", &InGameView::m_zoneRed),
        Engine::Field("lapColorDefault", &InGameView::m_lapColorDefault),
        Engine::Field("lapColorBest", &InGameView::m_lapColorBest),
        Engine::Field("rankColor1", &InGameView::m_rankColor1),
        Engine::Field("rankColor2", &InGameView::m_rankColor2),
        Engine::Field("rankColor3", &InGameView::m_rankColor3),
        Engine::Field("rankColorOther", &InGameView::m_rankColorOther),
        Engine::Field("overlayHealthy", &InGameView::m_overlayHealthy),
        Engine::Field("overlayBroken", &InGameView::m_overlayBroken),
        Engine::Field("introSeconds", &InGameView::m_introSeconds),
        Engine::Field("stickDelay", &InGameView::m_stickDelay),
        Engine::Field("bannerSeconds", &InGameView::m_bannerSeconds),
        Engine::Field("logMaxLines", &InGameView::m_logMaxLines),
        Engine::Field("logAutoRemove", &InGameView::m_logAutoRemove),
        Engine::Field("logSpacing", &InGameView::m_logSpacing),
        Engine::Field("pointerMargin", &InGameView::m_pointerMargin),
        Engine::Field("pointerTopBand", &InGameView::m_pointerTopBand),
        Engine::Field("stickZoneTop", &InGameView::m_stickZoneTop),
        Engine::Field("edgeLookSeconds", &InGameView::m_edgeLookSeconds),
        Engine::Field("edgeLookMin", &InGameView::m_edgeLookMin),
        Engine::Field("edgeRingRadius", &InGameView::m_edgeRingRadius),
        Engine::Field("edgeHoldSeconds", &InGameView::m_edgeHoldSeconds),
    });
    return table;
}

// The paths must match the node tree of the view. The corner, lap time and zone lists are appended
// to, not replaced, so the binding has to run once per instance.
void InGameView::BindNodes() {
    ScreenView::BindNodes();
    using Engine::CanvasGroup;
    using Engine::GameObject;
    using Engine::Text;
    using Engine::UIImage;
    m_damageOverlay.Reset(RequireChild<CanvasGroup>("DamageOverlay"));
    for (const char* c : {"TopLeft/Image", "TopRight/Image", "BottomLeft/Image", "BottomRight/Image"})
        m_overlayCorners.emplace_back(RequireChild<UIImage>(std::string("DamageOverlay/") + c));
    m_warningOverlay.Reset(RequireChild<CanvasGroup>("WarningOverlay"));
    m_pointers.Reset(RequireChild<GameObject>("Pointers"));
    m_carsCounter.Reset(RequireChild<GameObject>("SafeArea/Top/CarsCounter"));
    m_counterLabel.Reset(RequireChild<Text>("SafeArea/Top/CarsCounter/Label"));
    m_counterCaption.Reset(RequireChild<Text>("SafeArea/Top/CarsCounter/Caption"));
    m_pauseButton.Reset(RequireChild<Engine::Button>("SafeArea/Top/Pause"));
    m_lapCounter.Reset(RequireChild<GameObject>("SafeArea/Top/LapCounter"));
    m_lapLabel.Reset(RequireChild<Text>("SafeArea/Top/LapCounter/Label"));
    m_lapTimes.Reset(RequireChild<GameObject>("SafeArea/LapTimes"));
    for (const char* c : {"1Time", "2Time", "3Time"})
        m_lapTimeLabels.emplace_back(RequireChild<Text>(std::string("SafeArea/LapTimes/") + c));
    m_damageState.Reset(RequireChild<GameObject>("SafeArea/DamageState"));
    for (const char* s : c_Slots)
        m_zones.emplace_back(RequireChild<UIImage>(std::string("SafeArea/DamageState/Background/") + s));
    // Both lists run parallel to m_zones; Update reads all three with one index, so the sizes have
    // to stay equal.
    m_zoneBlink.assign(6, false);
    m_zoneColor.assign(6, m_zoneGreen);
    m_logs.Reset(RequireChild<GameObject>("SafeArea/Logs"));
    m_banner.Reset(RequireChild<GameObject>("SafeArea/Banner"));
    m_bannerLabel.Reset(RequireChild<Text>("SafeArea/Banner/Label"));
    m_indicator.Reset(RequireChild<GameObject>("SafeArea/Indicator"));
    m_indicatorAnchor.Reset(RequireChild<GameObject>("SafeArea/Indicator/Anchor"));
    // Nothing is kept from these lookups. ShowIndicator finds the same children by name later and
    // passes silently over one that is absent, so a name changed here must change there too.
    for (const char* c : {"TurnLeft", "TurnRight", "ULeft", "URight", "ChicaneLeft", "ChicaneRight", "Warning"})
        RequireChild<GameObject>(std::string("SafeArea/Indicator/Anchor/") + c);
    m_bossBar.Reset(RequireChild<GameObject>("SafeArea/BossBar"));
    m_bossFill.Reset(RequireChild<UIImage>("SafeArea/BossBar/BgBgBar/FillBar"));
    m_countDown.Reset(RequireChild<GameObject>("CountDown"));
    // The same node is bound twice: m_countDown switches it on and off, m_countGroup sets its
    // alpha.
    m_countGroup.Reset(RequireChild<CanvasGroup>("CountDown"));
    m_countLabel.Reset(RequireChild<Text>("CountDown/Text"));
    m_ready.Reset(RequireChild<GameObject>("CountDown/Ready"));
    m_stick.Reset(RequireChild<VirtualStick>("VirtualStick"));
    m_score.Reset(RequireChild<GameObject>("SafeArea/Top/Score"));
    m_scoreLabel.Reset(RequireChild<Text>("SafeArea/Top/Score/Label"));
    m_edge.Reset(RequireChild<GameObject>("SafeArea/EdgeWarning"));
    m_edgeGroup.Reset(RequireChild<CanvasGroup>("SafeArea/EdgeWarning"));
    m_edgeArrow.Reset(RequireChild<Engine::RectTransform>("SafeArea/EdgeWarning/Arrow"));
}

void InGameView::Initialize() {
    if (VirtualStick* s = m_stick.Get()) s->m_touchZoneTop = m_stickZoneTop;
    if (Engine::Button* b = m_pauseButton.Get())
        m_buttonSubs.push_back(b->onClick.Subscribe([this] { OnPauseButtonClicked(); }));
}

// The pause button's subscription is made once in Initialize and outlives Clean, which Close also
// calls, so it is released here and not with the match's subscriptions.
void InGameView::OnDestroy() {
    m_buttonSubs.clear();
    Clean();
}

bool InGameView::IsRace() const { return m_match && m_match->IsRace(); }

Car* InGameView::PlayerCar() const { return m_player.Get(); }

void InGameView::OnLocaleChanged() {
    // The counter's caption and its position suffix are set from code.
    m_prevCounter = -1;
    // RefreshCounter returns early when its value has not changed. The -1 stands for "nothing
    // shown yet" and gets past that test, so the texts are written again in the new language.
    RefreshCounter();
}

// ------------------------------------------------------------------ open and close

void InGameView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    // What an earlier match left on the widgets is wiped before the view is seen. Widgets that
    // depend on the kind of match, such as the lap counter and the log, are switched later by
    // SetupCameras.
    m_gameStarted = false;
    m_pausable = false;
    m_countingDown = false;
    m_lapRunning = false;
    m_prevCounter = -1;
    m_countText.clear();
    if (Engine::Text* t = m_countLabel.Get()) t->SetText("");
    Activate(m_countDown, false);
    Activate(m_banner, false);
    Activate(m_indicator, false);
    Activate(m_bossBar, false);
    Activate(m_score, false);
    Activate(m_edge, false);
    m_edgeHold = 0.0f;
    Activate(m_carsCounter, true);
    Activate(m_damageState, true);
    if (Engine::CanvasGroup* w = m_warningOverlay.Get()) {
        w->alpha = 0.0f;
        w->gameObject()->SetActive(false);
    }
    ShowStick(false);
    // Show tests this flag: from here on a match handed in starts its intro at once, while before
    // it the match waits for the check below.
    m_shown = true;
    // A match handed over before the view opened (a retry, or a view still fading in).
    if (m_match) m_introRoutine = StartRoutine(SetupCameras());
}

// Only stores the feed and starts nothing, so it can be called ahead of Open, which then finds
// m_match set. The values stay until Close clears them.
void InGameView::Watch(const MatchFeed& feed, std::function<void()> startPlay) {
    m_match = feed.match;
    m_bonusTaken = feed.bonusTaken;
    m_startPlay = std::move(startPlay);
}

// On a view that is already open this also starts the intro. A routine handle still held blocks a
// second start, which would otherwise subscribe and run the intro twice.
void InGameView::Show(const MatchFeed& feed, std::function<void()> startPlay) {
    Watch(feed, std::move(startPlay));
    if (m_shown && m_match && !m_introRoutine) m_introRoutine = StartRoutine(SetupCameras());
}

// Ends everything tied to one match. The coroutines go first, so neither can resume and act on
// what is torn down below. The stored feed and m_shown are left alone; Close resets those.
void InGameView::Clean() {
    if (m_introRoutine) StopRoutine(m_introRoutine);
    if (m_countRoutine) StopRoutine(m_countRoutine);
    m_introRoutine = {};
    m_countRoutine = {};
    m_damageSub.Reset();
    m_outSub.Reset();
    m_bonusSub.Reset();
    m_lapSub.Reset();
    m_indicatorSub.Reset();
    m_specialSub.Reset();
    // Drops the delayed calls too, such as hiding the banner or removing a log line, which would
    // otherwise fire into the next match.
    CancelInvoke();
    ClearPointers();
    for (auto& l : m_log)
        if (Engine::GameObject* go = l.go.Get()) Engine::Component::Destroy(go);
    // A leaving line has left m_log but keeps its object until its fade ends in Update, so this
    // list has to be destroyed separately.
    for (auto& l : m_leavingLines)
        if (Engine::GameObject* go = l.go.Get()) Engine::Component::Destroy(go);
    m_log.clear();
    m_leavingLines.clear();
    m_player.Reset();
    m_damages.Reset();
    m_football.Reset();
    Activate(m_edge, false);
    m_edgeHold = 0.0f;
    m_gameStarted = false;
    m_pausable = false;
    m_countingDown = false;
    m_introRunning = false;
    m_lapRunning = false;
}

// Clean runs while the match pointers are still set, so the subscriptions are dropped before the
// view forgets their source. With m_shown false, a later Show only stores its feed until the next
// Open.
void InGameView::Close() {
    if (MusicManager* music = Ctx().music.Get()) music->StopTrack();
    Clean();
    m_shown = false;
    m_match = nullptr;
    m_bonusTaken = nullptr;
    m_startPlay = nullptr;
    ScreenView::Close();
}

// Coroutine that ties the view to the match and then plays the intro. It has three ways out: a
// match that needs no intro goes straight to OnPlayStarted, an ordinary match waits
// m_introSeconds, and a race waits for its fly-over. The last two end in SkipIntro.
Engine::Routine InGameView::SetupCameras() {
    // While this is set during a race, Update takes a tap as a request to skip.
    m_introRunning = true;
    MatchView* cm = m_match;
    Car* car = cm ? cm->GetPlayerCar() : nullptr;
    m_player.Reset(car);
    // Damage overlay and diagram on the player's car.
    if (car)
        if (auto* d = car->gameObject()->GetComponent<CarDamages>()) {
            m_damages.Reset(d);
            m_damageSub = d->OnDamageUpdate.Subscribe([this] { RefreshDamage(); });
        }
    // Called even without a CarDamages component: m_damages is then empty and the diagram is
    // painted as undamaged.
    RefreshDamage();
    if (cm) m_outSub = cm->CarOuts().Subscribe([this](const CarOutRecord& r) { OnCarOut(r); });
    // This event belongs to the Arena class and not to one match, so the subscription lasts until
    // Clean resets it.
    m_specialSub = Arena::OnSpecialEvent.Subscribe([this](const std::string& evt) {
        if (evt == "goal") ShowBanner(Engine::Localize("hud.goal"), m_colorHeal);
    });
    m_indicatorSub = Indicator::OnShowIndicator.Subscribe(
        [this](IndicatorMessageType m, bool flipped) { ShowIndicator(m, flipped); });
    if (m_bonusTaken)
        m_bonusSub = m_bonusTaken->Subscribe([this](Car& c, const std::string& id) { OnBonusTaken(&c, id); });
    if (car)
        if (auto* rp = car->gameObject()->GetComponent<CarRaceProgress>())
            m_lapSub = rp->OnLapChanged.Subscribe([this](float t, bool best) { OnLapChanged(t, best); });
    const bool race = IsRace();
    m_football.Reset(nullptr);
    if (MatchHost* host = cm ? cm->Host() : nullptr)
        if (Arena* arena = host->HostedArena()) m_football.Reset(dynamic_cast<FootArena*>(arena));
    // With -1 in both places the RefreshScore below is sure to write its text, and it does so
    // without the bounce, which needs an earlier score of zero or more.
    m_scoreShown[0] = m_scoreShown[1] = -1;
    Activate(m_score, m_football.Get() != nullptr);
    RefreshScore();
    Activate(m_lapCounter, race);
    Activate(m_lapTimes, race);
    Activate(m_logs, !race);
    // Counts from 1 and names the lap being driven; OnLapChanged moves it on.
    m_currentLap = 1;
    for (auto& h : m_lapTimeLabels)
        if (Engine::Text* t = h.Get()) {
            t->SetText(Engine::Formats::NoRaceTime());
            t->SetColor(m_lapColorDefault);
        }
    RefreshCounter();
    if (car) car->Startup();

    // A director that starts by itself (the simulator) needs no intro and no countdown.
    if (!cm || cm->StartsByItself() || cm->IsStarted()) {
        // No countdown runs on this path, so m_startPlay is not called here.
        m_introRunning = false;
        // A match that starts by itself but has not yet done so is given one frame before
        // OnPlayStarted reads its cars for the pointers.
        if (cm && !cm->IsStarted()) co_await Engine::NextFrame();
        OnPlayStarted();
        co_return;
    }
    if (car) {
        if (Player* player = car->gameObject()->GetComponent<Player>())
            player->SetupCameras();
        else
            Player::AimMatchCameras(car);
    }
    // A null cm has already left through the branch above, so it can be used without a test from
    // here on.
    MatchHost* host = cm->Host();
    if (host) host->SwitchCamera(race ? "RaceIntroCamera" : "IntroCamera");
    if (FadingShape* fade = Ctx().fade.Get()) fade->Open(false);
    if (!race) {
        co_await Engine::WaitForSeconds(m_introSeconds);
        SkipIntro();
        co_return;
    }
    // A race flies over its track when the arena has a fly-over; a tap skips it.
    CameraIntro* intro = nullptr;
    if (Arena* arena = host ? host->HostedArena() : nullptr)
        intro = arena->gameObject()->GetComponentInChildren<CameraIntro>(true);
    Engine::VirtualCamera* cam = host ? host->HostCamera("RaceIntroCamera") : nullptr;
    // With no fly-over or no such camera the length is 0, the wait is passed over, and the
    // countdown starts at once.
    float length = (intro && cam) ? intro->Play(cam->transform()) : 0.0f;
    if (length > 0.0f) co_await Engine::WaitForSeconds(length);
    // Reached only when the wait ran to its end: a tap calls SkipIntro from Update, which stops
    // this routine.
    SkipIntro();
}

// Both the tap in Update and the end of SetupCameras come here. The flag lets the first caller
// through and turns a second into a no-op, so the countdown is started once per intro.
void InGameView::SkipIntro() {
    if (!m_introRunning) return;
    m_introRunning = false;
    if (m_match)
        if (MatchHost* host = m_match->Host()) host->SwitchCamera("IntroCamera");
    if (m_introRoutine) StopRoutine(m_introRoutine);
    m_introRoutine = {};
    // A countdown still running is stopped first, since two of them would write to the same label
    // and each would call OnCountDownComplete.
    if (m_countRoutine) StopRoutine(m_countRoutine);
    m_countRoutine = StartRoutine(CountDown(false));
}

// ------------------------------------------------------------------ countdown

Engine::Routine InGameView::CountDown(bool resume) {
    // Waits are in real time because a resume counts down while the clock is still paused; game
    // time would never get it to the end. A fresh start takes three seconds plus four steps of one
    // second, seven in all; a resume takes only the four.
    m_countingDown = true;
    Activate(m_countDown, true);
    Engine::Text* label = m_countLabel.Get();
    Engine::Transform* lt = label ? label->transform() : nullptr;
    // Scaled to nothing, the label stays invisible until the first number pops up.
    if (lt) lt->SetLocalScale(glm::vec3(0.0f));
    if (Engine::CanvasGroup* g = m_countGroup.Get()) g->alpha = 1.0f;
    // A fresh start waits 3 s first ("ready" after one), a resume goes straight to "3".
    Activate(m_ready, !resume);
    // A fresh start passes here with 6, 5 and 4; a resume begins at 3, fails the test and skips
    // the loop. "ready" is announced after the first of the three seconds.
    for (int i = resume ? 3 : 6; i >= 4; --i) {
        co_await Engine::WaitForSecondsRealtime(1.0f);
        if (i == 6) UISound::Announce("ready");
    }
    Activate(m_ready, false);
    // Runs through 3, 2, 1 and 0, where 0 shows the "go" text. Each step grows the label, holds it
    // to the half second, then shrinks it.
    for (int i = 3; i >= 0; --i) {
        UISound::Play(i > 0 ? "bip1" : "bip2", 0.2f);
        UISound::AnnounceCount(i);
        m_countText = i > 0 ? std::to_string(i) : Engine::Localize("hud.go");
        if (label) label->SetText(m_countText);
        if (lt) {
            // Any tween left from the step before is ended, so that it cannot pull on the scale
            // while the new one grows it.
            Engine::Tweens::Kill(lt);
            lt->SetLocalScale(glm::vec3(0.6f));
            // SetUpdate(true) goes with the realtime waits: the label also has to move during a
            // resume, when the clock is paused.
            Engine::Tweens::Scale(lt, 1.0f, 0.25f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
        }
        if (i == 3) OnMidCountDown();
        co_await Engine::WaitForSecondsRealtime(0.5f);
        if (lt) Engine::Tweens::Scale(lt, 0.0f, 0.25f)->SetEase(Engine::Ease::InBack)->SetUpdate(true);
        co_await Engine::WaitForSecondsRealtime(0.5f);
    }
    m_countText.clear();
    if (label) label->SetText("");
    Activate(m_countDown, false);
    m_countingDown = false;
    // Cleared before the handler runs, so that a later ResumeGame, SkipIntro or Clean does not try
    // to stop a routine that has finished.
    m_countRoutine = {};
    OnCountDownComplete();
}

// Runs as "3" appears, so the play camera has three seconds to take over before "go". On a resume
// the game has already started, the play camera is in use, and nothing is done.
void InGameView::OnMidCountDown() {
    if (m_gameStarted) return;
    if (m_match)
        if (MatchHost* host = m_match->Host()) host->SwitchCamera(m_match->PlayCameraName());
    // The pending call is replaced, not doubled, when a countdown is started again.
    CancelInvoke("ShowStick");
    Invoke("ShowStick", m_stickDelay, [this] {
        if (VirtualStick* s = m_stick.Get()) s->Reset();
        ShowStick(true);
    });
}

// Fresh start and resume end here alike; m_gameStarted tells them apart, since it turns true in
// OnPlayStarted at the end of the first countdown.
void InGameView::OnCountDownComplete() {
    if (m_gameStarted) {
        // The end of a resume countdown.
        if (TimeManager* tm = Ctx().clock.Get()) tm->Pause(false);
        m_pausable = true;
        return;
    }
    // The flow starts play.
    if (m_startPlay) m_startPlay();
    OnPlayStarted();
}

// Common entry into play for a finished countdown and for a match that needed none. Until it has
// run, the pause button, ResumeGame and the edge warning do nothing.
void InGameView::OnPlayStarted() {
    m_gameStarted = true;
    m_pausable = true;
    ShowStick(true);
    CreatePointers();
    m_lapRunning = IsRace();
}

// ------------------------------------------------------------------ pause

void InGameView::OnPauseButtonClicked() {
    // False during the intro, during any countdown and while the pause view is up, so repeated
    // clicks cannot open that view twice.
    if (!m_pausable) return;
    // Stays false until the resume countdown has ended, not merely until the pause view closes.
    m_pausable = false;
    ShowStick(false);
    if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Pause);
    if (AudioSnapshotActivator* snap = Ctx().mix.Get()) snap->SetPauseSound(true);
}

// Starts the short countdown but leaves the clock paused; OnCountDownComplete releases it after
// "go". Before play has started there is nothing to resume, and a countdown already running is
// replaced.
void InGameView::ResumeGame() {
    if (!m_gameStarted) return;
    if (m_countRoutine) StopRoutine(m_countRoutine);
    m_countRoutine = StartRoutine(CountDown(true));
    if (AudioSnapshotActivator* snap = Ctx().mix.Get()) snap->SetPauseSound(false);
    ShowStick(true);
}

void InGameView::ShowStick(bool show) {
    VirtualStick* s = m_stick.Get();
    if (!s) return;
    s->gameObject()->SetActive(show);
    if (show) s->FadeStick(false); // shown once touched
}

// ------------------------------------------------------------------ boss hooks

void InGameView::EnableBossWarning(bool enable) {
    Engine::CanvasGroup* w = m_warningOverlay.Get();
    if (!w) return;
    Engine::Tweens::Kill(w);
    if (enable) {
        w->gameObject()->SetActive(true);
        w->alpha = 0.0f;
        // Update derives the warning's alpha from this time, and at zero the formula gives 0, so
        // the warning fades in from nothing. The damage overlay shares the timer, so its breathing
        // starts over as well.
        m_overlayTime = 0.0f;
    } else {
        w->gameObject()->SetActive(false);
    }
}

// The bar takes the place of the cars counter and gives it back when disabled. It starts full,
// whatever an earlier boss left in it.
void InGameView::EnableBossHealthBar(bool enable) {
    Activate(m_bossBar, enable);
    Activate(m_carsCounter, !enable);
    if (enable) SetBossHealth(1.0f);
}

// Sets only the target, towards which Update eases the fill. A full ratio is written at once, so a
// new bar does not visibly refill from an old value.
void InGameView::SetBossHealth(float ratio) {
    m_bossTarget = std::clamp(ratio, 0.0f, 1.0f);
    if (Engine::UIImage* f = m_bossFill.Get())
        if (m_bossTarget >= 1.0f) f->SetFillAmount(1.0f);
}

void InGameView::HideUI() {
    Activate(m_bossBar, false);
    Activate(m_damageState, false);
    ShowStick(false);
}

// ------------------------------------------------------------------ banners and the log

std::string InGameView::RankSuffix(int rank) { return ContentText::OrdinalSuffix(rank); }

// The kind is an index into the colour array of OnBonusTaken: 0 takes m_colorKill, 1 m_colorBonus,
// 2 m_colorHeal, 3 m_colorOther. A new row has to stay within that range. An id not listed gives
// an empty text and kind 1.
std::string InGameView::BonusBanner(const std::string& id, int& kind) {
    struct Row {
        const char* id;
        const char* text;
        int kind;
    };
    static const Row rows[] = {
        {"bonus_landmine", "hud.bonus.landmine", 0}, {"bonus_gun", "hud.bonus.gun", 0},
        {"bonus_shield", "hud.bonus.shield", 1},     {"bonus_size", "hud.bonus.size", 1},
        {"bonus_icecube", "hud.bonus.icecube", 1},   {"bonus_heal", "hud.bonus.heal", 2},
        {"bonus_hammer", "hud.bonus.hammer", 3},     {"bonus_ball", "hud.bonus.ball", 3},
        {"bonus_fire", "hud.bonus.fire", 3},
    };
    for (const Row& r : rows)
        if (id == r.id) {
            kind = r.kind;
            return Engine::Localize(r.text);
        }
    kind = 1;
    return "";
}

// The banner names the lap that begins, not the one just done. With a goal of 3, one lap done
// gives lap "2", two done give the final lap, and three give the finish. The finish is tested
// first, so going past the goal still reads as finished.
std::string InGameView::LapBanner(int done, int goal) {
    if (done >= goal) return Engine::Localize("hud.finished");
    if (goal == done + 1) return Engine::Localize("hud.final_lap");
    return Engine::LocalizeFormat("hud.lap", {std::to_string(done + 1)});
}

// The total is written smaller behind the count: 5 of 8 gives "5<size=60%>/8</size>".
std::string InGameView::FormatCarsCounter(int alive, int total) {
    return std::to_string(alive) + "<size=60%>/" + std::to_string(total) + "</size>";
}

// There is one banner for kills, bonuses, laps and goals, so a new text replaces the one on show
// and starts its display time afresh.
void InGameView::ShowBanner(const std::string& text, glm::vec4 color) {
    Engine::Text* label = m_bannerLabel.Get();
    Engine::GameObject* banner = m_banner.Get();
    if (!label || !banner) return;
    label->SetText(text);
    label->SetColor(color);
    banner->SetActive(true);
    Engine::Transform* t = banner->transform();
    Engine::Tweens::Kill(t);
    t->SetLocalScale(glm::vec3(0.4f));
    Engine::Tweens::Scale(t, 1.0f, 0.3f)->SetEase(Engine::Ease::OutBack);
    // Without this the timer of the previous banner would hide the new one too early.
    CancelInvoke("HideBanner");
    Invoke("HideBanner", m_bannerSeconds, [this] { Activate(m_banner, false); });
}

// Pickups by other cars are ignored; the event reports every car it is raised for.
void InGameView::OnBonusTaken(Car* car, const std::string& bonusId) {
    if (!car || car != PlayerCar()) return;
    int kind = 1;
    std::string text = BonusBanner(bonusId, kind);
    // The order has to match the kinds handed out by BonusBanner.
    const glm::vec4 colors[4] = {m_colorKill, m_colorBonus, m_colorHeal, m_colorOther};
    ShowBanner(text, colors[kind]);
}

// Called when a lap is completed. m_currentLap still names that lap until it is raised below, so
// its final time lands in the label UpdateLapTimes has been writing to.
void InGameView::OnLapChanged(float lapTime, bool best) {
    Car* car = PlayerCar();
    auto* rp = car ? car->gameObject()->GetComponent<CarRaceProgress>() : nullptr;
    if (!rp) return;
    ShowBanner(LapBanner(rp->CurrentLaps(), rp->TotalLaps()), m_colorOther);
    UISound::Play("lap");
    // The lap times: the lap just done, and only the best lap in colour.
    const size_t index = static_cast<size_t>(std::clamp(m_currentLap, 1, 3) - 1);
    if (Engine::Text* t = m_lapTimeLabels[index].Get()) {
        t->SetText(Engine::Formats::RaceTime(lapTime));
        t->SetColor(best ? m_lapColorBest : m_lapColorDefault);
    }
    // A new best takes the colour away from the laps before it. A lap that is not the best leaves
    // them alone, so an earlier best keeps its colour.
    if (best)
        for (size_t i = 0; i < index; ++i)
            if (Engine::Text* t = m_lapTimeLabels[i].Get()) t->SetColor(m_lapColorDefault);
    ++m_currentLap;
    // In a race of 3 laps the counter reaches 4 after the last one. The live clock stops there and
    // the final time stays on the label.
    if (m_currentLap > rp->TotalLaps()) m_lapRunning = false;
    RefreshCounter();
}

// Two separate results: a kill banner if the player's car wrecked another one close by, and
// outside races a log line for any car that goes out, the player's included. A car that finished
// produces neither.
void InGameView::OnCarOut(const CarOutRecord& r) {
    Car* car = r.car.Get();
    if (!car) return;
    if (r.cause == CarOutCause::Finish) return;
    Car* killer = r.killer.Get();
    if (killer && killer == PlayerCar() && r.cause == CarOutCause::Wreck) {
        // Only a kill made close by is cheered.
        ProgressionManager* pm = Ctx().progression.Get();
        // Without a progression manager a reach of 5 units is used.
        const float reach = pm ? pm->Settings().MaxKillDistanceForFeedbacks : 5.0f;
        if (IsCloseKill(killer->GetPosition(), car->GetPosition(), reach)) {
            if (Engine::EffectRng::Value() > 0.5f) UISound::Play("cheer2", 0.7f);
            ShowBanner(Engine::Localize(c_KillTexts[Engine::EffectRng::Range(0, 4)]), m_colorKill);
        }
    }
    if (!IsRace()) AddLog(PilotName(car), car->Color(), Engine::Localize(c_OutTexts[Engine::EffectRng::Range(0, 6)]));
}

// Builds one line from a template and places it below the existing ones, fully transparent. Update
// then moves it up into its slot and fades it in. The coloured name fills the "{0}" of the
// message.
void InGameView::AddLog(const std::string& name, glm::vec4 color, const std::string& message) {
    Engine::GameObject* logs = m_logs.Get();
    if (!logs || !Engine::Templates::Exists("ui/widgets/log_line")) return;
    Engine::GameObject* go = Engine::Templates::Instantiate("ui/widgets/log_line", logs->transform());
    if (!go) return;
    if (auto* t = go->GetComponentInChildren<Engine::Text>(true))
        t->SetText(Engine::FormatText(message, {"<color=#" + Hex(ReadableOnDark(color)) + ">" + name + "</color>"}));
    LogLine line;
    line.go.Reset(go);
    // Only a starting height: the first line starts at -80 and rises to 0, a third one starts at
    // -240. Update works out the real slots from the lines' heights.
    line.y = -static_cast<float>(m_log.size()) * 80.0f - 80.0f;
    if (auto* rt = go->GetComponent<Engine::RectTransform>()) rt->SetAnchoredPosition({0.0f, line.y});
    if (auto* g = go->GetComponent<Engine::CanvasGroup>()) g->alpha = 0.0f;
    // The loop below keeps at least one line even if the limit is zero or negative, so the line
    // just added is not the one removed.
    m_log.push_back(line);
    while (static_cast<int>(m_log.size()) > std::max(1, m_logMaxLines)) RemoveOldestLog();
    // Each new line restarts the timer, so the oldest line goes m_logAutoRemove seconds after the
    // latest arrival and not after its own.
    CancelInvoke("RemoveLog");
    Invoke("RemoveLog", m_logAutoRemove, [this] { RemoveOldestLog(); });
}

// Destroys nothing: the line moves to m_leavingLines, where Update lets it rise, fade and only
// then destroys it. While lines remain the timer is set again, so a quiet log empties one line at
// a time.
void InGameView::RemoveOldestLog() {
    if (m_log.empty()) return;
    LogLine l = m_log.front();
    m_log.pop_front();
    l.leaving = true;
    m_leavingLines.push_back(l);
    CancelInvoke("RemoveLog");
    if (!m_log.empty()) Invoke("RemoveLog", m_logAutoRemove, [this] { RemoveOldestLog(); });
}

// ------------------------------------------------------------------ counters and damage

void InGameView::RefreshCounter() {
    // Runs every frame. The lap text is written each time, but the counter, its colour and its
    // caption only when the value differs from the one last shown.
    MatchView* cm = m_match;
    Engine::Text* label = m_counterLabel.Get();
    if (!cm || !label) return;
    const bool race = IsRace();
    Car* car = PlayerCar();
    auto* rp = car ? car->gameObject()->GetComponent<CarRaceProgress>() : nullptr;
    if (race && rp) {
        const int laps = rp->TotalLaps();
        // Shows the lap being driven, which is one more than the laps done, held at the total:
        // with 3 of 3 done it stays at 3 and does not go to 4. The inner maximum keeps the number
        // at 1 or more if the total is 0.
        if (Engine::Text* lap = m_lapLabel.Get())
            lap->SetText(std::to_string(std::min(rp->CurrentLaps() + 1, std::max(1, laps))) + "<size=60%>/" +
                         std::to_string(laps) + "</size>");
    }
    const int value = race ? cm->PlayerPosition() : cm->CarsAlive();
    if (value == m_prevCounter) return;
    m_prevCounter = value;
    if (race) {
        label->SetText(std::to_string(value) + "<size=60%>" + RankSuffix(value) + "</size>");
        label->SetColor(value == 1   ? m_rankColor1
                        : value == 2 ? m_rankColor2
                        : value == 3 ? m_rankColor3
                                     : m_rankColorOther);
        if (Engine::Text* c = m_counterCaption.Get()) c->SetText(Engine::Localize("hud.position"));
    } else {
        label->SetText(FormatCarsCounter(value, cm->CarsTotal()));
        label->SetColor(m_rankColorOther);
        if (Engine::Text* c = m_counterCaption.Get()) c->SetText(Engine::Localize("hud.cars_left"));
    }
}

// Conditions run from 1 for intact down to 0. The corners are tinted by the worst one, so a
// minimum of 0.25 blends three quarters of the way to the broken colour. Without a damage
// component every value counts as 1.
void InGameView::RefreshDamage() {
    CarDamages* d = m_damages.Get();
    const float worst = d ? d->GetMinimumCondition() : 1.0f;
    const float k = std::clamp(1.0f - worst, 0.0f, 1.0f);
    const glm::vec4 c = m_overlayHealthy + (m_overlayBroken - m_overlayHealthy) * k;
    for (auto& h : m_overlayCorners)
        if (Engine::UIImage* img = h.Get()) img->SetColor(c);
    for (size_t i = 0; i < 6; ++i) {
        const float v = d ? d->GetDamageForSlot(c_Slots[i]) : 1.0f;
        using AccessOptions::DamageZone;
        // Both limits belong to the better zone: 0.75 is still Good and 0.4 still Worn, while 0.39
        // is Broken.
        const DamageZone zone = v >= 0.75f ? DamageZone::Good : v >= 0.4f ? DamageZone::Worn : DamageZone::Broken;
        // The view's own colour is only a proposal; what AccessOptions returns for the zone is
        // painted.
        m_zoneColor[i] = AccessOptions::DamageZoneColor(zone, zone == DamageZone::Good   ? m_zoneGreen
                                                              : zone == DamageZone::Worn ? m_zoneOrange
                                                                                         : m_zoneRed);
        // Uses the same limit as the Broken zone, so the two numbers must change together. Update
        // repaints the zones from these lists each frame, which is why the colour is stored as
        // well as set.
        m_zoneBlink[i] = v < 0.4f;
        if (Engine::UIImage* img = m_zones[i].Get()) img->SetColor(m_zoneColor[i]);
    }
}

// Shows the running lap's time in the label that OnLapChanged will fill in finally, so the index
// is derived in the same way in both.
void InGameView::UpdateLapTimes() {
    if (!m_lapRunning) return;
    Car* car = PlayerCar();
    auto* rp = car ? car->gameObject()->GetComponent<CarRaceProgress>() : nullptr;
    if (!rp) return;
    const size_t index = static_cast<size_t>(std::clamp(m_currentLap, 1, 3) - 1);
    if (Engine::Text* t = m_lapTimeLabels[index].Get()) t->SetText(Engine::Formats::RaceTime(rp->LapTime()));
}

// ------------------------------------------------------------------ pointers

float InGameView::PointerAngle(glm::vec2 p, glm::vec2 size) {
    // Finds the angle at the screen's centre between the middle of the right edge and p, by the
    // law of cosines; a, b and c are squared side lengths. On a screen of 100 by 200, p at the top
    // middle (50, 200) gives a = 10000, b = 2500 and c = 12500, so the cosine is 0 and the angle
    // 90 degrees.
    const glm::vec2 center = size * 0.5f;
    const glm::vec2 right(size.x, size.y * 0.5f);
    const float a = glm::dot(center - p, center - p);
    const float b = glm::dot(center - right, center - right);
    const float c = glm::dot(right - p, right - p);
    // A point in the very centre has no direction, and a screen without width no reference; either
    // would divide by zero.
    if (a <= 0.0f || b <= 0.0f) return 0.0f;
    // Rounding can push the quotient slightly past 1, for which acos has no result.
    const float cosv = std::clamp((a + b - c) / std::sqrt(4.0f * a * b), -1.0f, 1.0f);
    const float deg = glm::degrees(std::acos(cosv));
    // acos cannot tell up from down, so the half of the screen gives the sign: positive above the
    // centre, negative below.
    return p.y > size.y * 0.5f ? deg : -deg;
}

// Makes one pointer for each car except the player's, after removing the old ones, so a repeated
// call does not double them. A car that joins later gets none until this runs again.
void InGameView::CreatePointers() {
    ClearPointers();
    Engine::GameObject* root = m_pointers.Get();
    MatchView* cm = m_match;
    if (!root || !cm || !Engine::Templates::Exists("ui/widgets/car_pointer")) return;
    for (Car* car : cm->GetCars()) {
        if (car == PlayerCar()) continue;
        Engine::GameObject* go = Engine::Templates::Instantiate("ui/widgets/car_pointer", root->transform());
        if (!go) continue;
        for (const char* inner : {"OffScreen/Inner", "OnScreen/Inner"})
            if (Engine::Transform* t = go->transform()->Find(inner))
                if (auto* img = t->gameObject()->GetComponent<Engine::UIImage>()) img->SetColor(car->Color());
        if (Engine::Transform* n = go->transform()->Find("OnScreen/NickName"))
            if (auto* t = n->gameObject()->GetComponent<Engine::Text>()) t->SetText(PilotName(car));
        for (const char* part : {"OffScreen", "OnScreen"})
            if (Engine::Transform* t = go->transform()->Find(part)) t->gameObject()->SetActive(false);
        // The parts are looked up by name once and kept as handles, so FixedUpdate need not search
        // the tree for each pointer at every step.
        Pointer p;
        p.go.Reset(go);
        p.car.Reset(car);
        if (Engine::Transform* t = go->transform()->Find("OffScreen")) p.off.Reset(t->gameObject());
        if (Engine::Transform* t = go->transform()->Find("OnScreen")) p.on.Reset(t->gameObject());
        p.rect.Reset(go->GetComponent<Engine::RectTransform>());
        m_pointerList.push_back(p);
    }
}

void InGameView::ClearPointers() {
    for (auto& p : m_pointerList)
        if (Engine::GameObject* go = p.go.Get()) Engine::Component::Destroy(go);
    m_pointerList.clear();
}

namespace {
// Takes a null part, and writes only on a change, since it is called for each pointer at every
// step.
void ShowPart(Engine::Transform* t, bool v) {
    if (t && t->gameObject()->activeSelf() != v) t->gameObject()->SetActive(v);
}
// Written only when it differs: a write marks the pointer's whole tree as moved.
void Upright(Engine::Transform* t) {
    if (t->localRotation() != glm::quat(1, 0, 0, 0)) t->SetLocalRotation(glm::quat(1, 0, 0, 0));
}
} // namespace

// Works in two passes. PlacePointer handles each car, anchors those on screen directly and
// collects the ones at an edge in the frame; then those are spread as a group and anchored, as
// their places depend on each other.
void InGameView::FixedUpdate() {
    if (m_pointerList.empty()) return;
    Engine::GameObject* root = m_pointers.Get();
    auto* rootRect = root ? root->GetComponent<Engine::RectTransform>() : nullptr;
    PointerFrame frame;
    frame.cam = Engine::Camera::Main();
    // With no camera, or before the root has a size, the pointers simply keep their last state.
    if (!frame.cam || !rootRect) return;
    frame.size = rootRect->size();
    if (frame.size.x <= 0 || frame.size.y <= 0) return;
    frame.aspect = frame.size.x / frame.size.y;
    frame.race = IsRace();
    Car* player = PlayerCar();
    frame.player = player ? player->gameObject()->GetComponent<CarRaceProgress>() : nullptr;
    for (auto& p : m_pointerList) PlacePointer(p, frame);
    // Pointers on the same edge are moved apart so that none hides another.
    SpreadAlongEdges(frame.edgePoints, frame.size, m_pointerMargin, PointerTop(), c_PointerSpacing);
    // edgeRects and edgePoints were filled in step, and the spreading changes coordinates but not
    // their order, so an index still means the same pointer in both.
    for (size_t i = 0; i < frame.edgeRects.size(); ++i)
        frame.edgeRects[i]->SetAnchors(frame.edgePoints[i], frame.edgePoints[i]);
}

// Ends in one of three states: both parts hidden, the name tag over a visible car, or the arrow at
// the edge. Edge pointers are not anchored here; they are only added to the frame for FixedUpdate.
void InGameView::PlacePointer(Pointer& p, PointerFrame& frame) {
    Engine::GameObject* go = p.go.Get();
    Car* car = p.car.Get();
    if (!go) return;
    Engine::GameObject* offGo = p.off.Get();
    Engine::Transform* off = offGo ? offGo->transform() : nullptr;
    Engine::Transform* on = p.on.Get() ? p.on.Get()->transform() : nullptr;
    // The pointer of a car that is out or inactive is hidden but not destroyed, so it reappears if
    // the car does.
    if (!car || !car->Alive() || !car->gameObject()->activeInHierarchy()) {
        ShowPart(off, false);
        ShowPart(on, false);
        return;
    }
    // Aims 1.5 units above the car's position. The result runs from 0 to 1 across the screen, and
    // a negative z means behind the camera.
    glm::vec3 v = frame.cam->WorldToViewportPoint(car->GetPosition() + glm::vec3(0, 1.5f, 0), frame.aspect);
    auto* rt = p.rect.Get();
    const bool onScreen = v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= 0;
    if (onScreen) {
        ShowPart(off, false);
        ShowPart(on, true);
        // Viewport coordinates serve directly as anchors; with both corners equal the pointer is
        // pinned to that point at any screen size.
        if (rt) rt->SetAnchors({v.x, v.y}, {v.x, v.y});
        Upright(go->transform());
        return;
    }
    ShowPart(on, false);
    // Looked up once and kept; a car without the component is asked again at each step.
    if (!p.progress) p.progress.Reset(car->gameObject()->GetComponent<CarRaceProgress>());
    auto* rp = p.progress.Get();
    // In a race only cars ahead of the player get an arrow: at rank 3 these are ranks 1 and 2. If
    // either car has no race progress, none is shown. Outside races every opponent gets one.
    const bool wanted = !frame.race || (rp && frame.player && rp->Rank() < frame.player->Rank());
    ShowPart(off, wanted);
    if (!wanted) return;
    glm::vec2 s(v.x, v.y);
    if (v.z < 0) s = glm::vec2(1.0f) - s; // behind the camera: mirrored
    // Kept below the top band of the HUD's widgets and off the borders.
    const float m = m_pointerMargin;
    // Pulls a point outside the screen back to the allowed box: with a margin of 0.05, a car at
    // (1.4, 0.5) lands at (0.95, 0.5).
    s = glm::clamp(s, glm::vec2(m), glm::vec2(1.0f - m, PointerTop()));
    if (rt) {
        frame.edgeRects.push_back(rt);
        frame.edgePoints.push_back(s);
    }
    // Scaled to the real size first, because on a screen that is not square an angle taken from
    // the 0 to 1 coordinates would be skewed.
    const float angle = PointerAngle(s * frame.size, frame.size);
    if (off) off->SetLocalRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0, 0, 1)));
    // Only the arrow part turns; the pointer's root stays upright.
    Upright(go->transform());
}

// The highest anchor an edge pointer may have: a band of 0.2 gives 0.8. It cannot fall below the
// margin, so the clamp in PlacePointer has a valid range.
float InGameView::PointerTop() const { return std::clamp(1.0f - m_pointerTopBand, m_pointerMargin, 1.0f); }

// Moves points on the same edge apart, in place, until neighbours are at least the spacing away
// from each other. Points and margins run from 0 to 1, while the spacing is in the units of size.
// If an edge cannot hold all its points, those pushed past its start are set on the start and
// overlap there.
void InGameView::SpreadAlongEdges(std::vector<glm::vec2>& points, glm::vec2 size, float margin, float top,
                                  float spacing) {
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    // The points were clamped to the margins beforehand; the tolerance makes up for float rounding
    // when they are compared with them.
    const float eps = 1e-4f;
    // 0 left, 1 right, 2 bottom, 3 top: the sides run along y, the bottom and top along x.
    auto edgeOf = [&](glm::vec2 p) {
        // The sides are tested before bottom and top, so a point in a corner counts for a side and
        // belongs to one edge only.
        if (p.x <= margin + eps) return 0;
        if (p.x >= 1.0f - margin - eps) return 1;
        if (p.y <= margin + eps) return 2;
        return 3;
    };
    for (int edge = 0; edge < 4; ++edge) {
        const int axis = edge < 2 ? 1 : 0;
        // Converts the spacing to a share of the edge's length: 100 on a height of 2000 is 0.05.
        const float gap = spacing / (axis == 1 ? size.y : size.x);
        std::vector<size_t> idx;
        for (size_t i = 0; i < points.size(); ++i)
            if (edgeOf(points[i]) == edge) idx.push_back(i);
        if (idx.size() < 2) continue;
        // Sorts indices and not the points, as the caller matches points to its rects by position.
        std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return points[a][axis] < points[b][axis]; });
        const float lo = margin, hi = axis == 1 ? top : 1.0f - margin;
        // First pass, pushing upwards. With a gap of 0.1, points at 0.82, 0.85 and 0.88 become
        // 0.82, 0.92 and 1.02.
        for (size_t k = 1; k < idx.size(); ++k)
            points[idx[k]][axis] = std::max(points[idx[k]][axis], points[idx[k - 1]][axis] + gap);
        // Pushed past the end: back from the end, as far as the edge allows.
        if (points[idx.back()][axis] > hi) {
            // Second pass, from the end back. In that example, with an end at 0.9, the last point
            // is set to 0.9 and the others drop to 0.8 and 0.7.
            points[idx.back()][axis] = hi;
            for (size_t k = idx.size() - 1; k-- > 0;)
                points[idx[k]][axis] = std::min(points[idx[k]][axis], points[idx[k + 1]][axis] - gap);
        }
        for (size_t i : idx) points[i][axis] = std::clamp(points[i][axis], lo, hi);
    }
}

// ------------------------------------------------------------------ indicators

void InGameView::ShowIndicator(IndicatorMessageType message, bool flipped) {
    Engine::GameObject* ind = m_indicator.Get();
    Engine::Transform* anchor = m_indicatorAnchor.Get() ? m_indicatorAnchor.Get()->transform() : nullptr;
    if (!ind || !anchor) return;
    // The hide timer of an earlier sign must not cut this one short; a new one is set below.
    CancelInvoke("HideIndicator");
    ind->SetActive(true);
    // All signs share one anchor, so the previous one is hidden before the new one is shown.
    for (size_t i = 0; i < anchor->childCount(); ++i) anchor->GetChild(i)->gameObject()->SetActive(false);
    // Used for each message type that has no case below.
    const char* name = "Warning";
    switch (message) {
    case IndicatorMessageType::Left: name = "TurnLeft"; break;
    case IndicatorMessageType::Right: name = "TurnRight"; break;
    case IndicatorMessageType::ULeft: name = "ULeft"; break;
    case IndicatorMessageType::URight: name = "URight"; break;
    case IndicatorMessageType::BaffleLeftRight: name = "ChicaneLeft"; break;
    case IndicatorMessageType::BaffleRightLeft: name = "ChicaneRight"; break;
    default: break;
    }
    // A flipped sign is turned by 180 degrees and sits 60 units lower.
    if (auto* rt = anchor->gameObject()->GetComponent<Engine::RectTransform>())
        rt->SetAnchoredPosition({0.0f, flipped ? -440.0f : -380.0f});
    anchor->SetLocalRotation(glm::angleAxis(glm::radians(flipped ? 180.0f : 0.0f), glm::vec3(0, 0, 1)));
    if (Engine::Transform* c = anchor->Find(name)) {
        c->gameObject()->SetActive(true);
        c->SetLocalScale(glm::vec3(0.5f));
        Engine::Tweens::Kill(c);
        Engine::Tweens::Scale(c, 1.0f, 0.25f)->SetEase(Engine::Ease::OutBack);
    }
    Invoke("HideIndicator", 1.0f, [this] { Activate(m_indicator, false); });
    UISound::Haptic("light");
    UISound::Play("indication");
}

// ------------------------------------------------------------------ football score

void InGameView::RefreshScore() {
    // Goals() counts both sides together, so the rest is the opponents': 5 goals with 3 by the
    // player show as "3 - 2". Without a football arena both are 0.
    FootArena* foot = m_football.Get();
    const int mine = foot ? foot->PlayerGoals() : 0;
    const int theirs = foot ? std::max(0, foot->Goals() - mine) : 0;
    if (mine == m_scoreShown[0] && theirs == m_scoreShown[1]) return;
    // The first score after SetupCameras follows a -1 and is not a goal, so the board does not
    // bounce for it.
    const bool scored = m_scoreShown[0] >= 0 && (mine != m_scoreShown[0] || theirs != m_scoreShown[1]);
    m_scoreShown[0] = mine;
    m_scoreShown[1] = theirs;
    if (Engine::Text* t = m_scoreLabel.Get()) t->SetText(std::to_string(mine) + " - " + std::to_string(theirs));
    if (Engine::GameObject* board = m_score.Get(); board && scored) {
        Engine::Transform* tr = board->transform();
        // A second goal can fall during the bounce; going back to scale 1 first keeps the punches
        // from adding up.
        Engine::Tweens::Kill(tr);
        tr->SetLocalScale(glm::vec3(1.0f));
        Engine::Tweens::PunchScale(tr, glm::vec3(0.25f), 0.5f);
    }
}

// ------------------------------------------------------------------ edge warning

glm::vec4 InGameView::ReadableOnDark(glm::vec4 c) {
    // A dark car colour (navy, black) is lifted towards white until it reads on the HUD's dark
    // panels; bright colours stay as they are.
    const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    const float floor = 0.45f;
    if (luma >= floor) return c;
    // Solves for the share of white that brings the brightness exactly to the floor. Black gets k
    // = 0.45 and becomes an even grey of 0.45; pure blue, at 0.0722, gets about 0.41 and becomes
    // roughly (0.41, 0.41, 1). The divisor is above 0.55 here, as brighter colours have already
    // returned.
    const float k = (floor - luma) / (1.0f - luma);
    return glm::vec4(glm::vec3(c) + (glm::vec3(1.0f) - glm::vec3(c)) * k, c.a);
}

bool InGameView::IsCloseKill(const glm::vec3& killer, const glm::vec3& victim, float maxDistance) {
    return glm::distance(killer, victim) <= maxDistance;
}

// Gives the points at which NearestEdge looks for missing ground: eight in a ring around the car,
// and three more ahead of a moving one. Vertical speed is ignored, so a jump does not tilt the
// probes.
std::vector<glm::vec3> InGameView::EdgeProbes(const glm::vec3& position, const glm::vec3& velocity, float lookSeconds,
                                              float lookMin, float ringRadius) {
    const glm::vec3 v(velocity.x, 0.0f, velocity.z);
    const float speed = glm::length(v);
    std::vector<glm::vec3> out;
    glm::vec3 dir(0.0f, 0.0f, 1.0f);
    // At 2 units per second or less the heading means little, and at zero it would divide by zero,
    // so the ring then keeps the default +z direction.
    if (speed > 2.0f) {
        // Ahead: a third, two thirds and all of the way covered in lookSeconds.
        dir = v / speed;
        // At speed 10 with 0.5 seconds and a minimum of 3, the reach is 5 and the probes lie about
        // 1.7, 3.3 and 5 units ahead.
        const float reach = std::max(lookMin, speed * lookSeconds);
        for (float k : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) out.push_back(position + dir * (reach * k));
    }
    // All around, close by: an edge beside or behind a slow car.
    const glm::vec3 side(dir.z, 0.0f, -dir.x);
    for (int i = 0; i < 8; ++i) {
        const float a = glm::radians(45.0f * static_cast<float>(i));
        out.push_back(position + (dir * std::cos(a) + side * std::sin(a)) * ringRadius);
    }
    return out;
}

bool InGameView::EdgeWarningShown() const {
    const Engine::GameObject* go = m_edge.Get();
    return go && go->activeSelf();
}

// Writes edgeAt only when it returns true. Races, a match not yet in play, a car that is out and a
// car already over the void give no warning.
bool InGameView::NearestEdge(const Car* car, glm::vec3& edgeAt) const {
    if (!car || !m_gameStarted || IsRace() || !car->Alive() || car->AboveVoid()) return false;
    bool found = false;
    const glm::vec3 p = car->GetPosition();
    const CarContext& ctx = car->Context();
    // The nearest point without ground (or on a warned floor) wins.
    static const int walls = Engine::Layers::Mask({"Wall"});
    for (const glm::vec3& probe :
         EdgeProbes(p, car->GetVelocity(), m_edgeLookSeconds, m_edgeLookMin, m_edgeRingRadius)) {
        // A probe is of interest if it has no ground or if its ground is a hazard.
        if (ctx.GroundBelow(probe) && !ctx.IsHazard(probe)) continue;
        // Void behind a wall is no edge to fall from.
        const glm::vec3 from = p + glm::vec3(0.0f, 1.0f, 0.0f);
        // The ray runs level, one unit above the car's position, so a wall is met whatever the
        // height of the probe.
        const glm::vec3 to(probe.x, from.y, probe.z);
        if (Engine::Physics::Raycast(from, to - from, glm::distance(from, to), walls)) continue;
        // On the first hit edgeAt is not read, as the caller may have left anything in it.
        if (!found || glm::distance(probe, p) < glm::distance(edgeAt, p)) edgeAt = probe;
        found = true;
    }
    return found;
}

// Projects car and edge onto the screen and turns the arrow along the line between them. If the
// two fall on the same spot there is no direction, and the arrow keeps its last one.
void InGameView::PointEdgeArrow(const Car& car, const glm::vec3& edgeAt) {
    Engine::Camera* cam = Engine::Camera::Main();
    Engine::RectTransform* arrow = m_edgeArrow.Get();
    if (!cam || !arrow) return;
    Engine::GameObject* root = m_pointers.Get();
    auto* rootRect = root ? root->GetComponent<Engine::RectTransform>() : nullptr;
    const glm::vec2 size = rootRect ? rootRect->size() : glm::vec2(1125.0f, 2436.0f);
    const float aspect = size.y > 0.0f ? size.x / size.y : 0.46f;
    const glm::vec3 a = cam->WorldToViewportPoint(car.GetPosition(), aspect);
    const glm::vec3 b = cam->WorldToViewportPoint(edgeAt, aspect);
    // Back from 0 to 1 coordinates to real proportions, for otherwise the angle would be off on a
    // tall screen.
    const glm::vec2 d((b.x - a.x) * size.x, (b.y - a.y) * size.y);
    if (glm::length(d) <= 1e-4f) return;
    // atan2 gives 90 degrees for straight up, so taking 90 away makes an unrotated arrow stand for
    // up.
    const float deg = glm::degrees(std::atan2(d.y, d.x)) - 90.0f;
    arrow->transform()->SetLocalRotation(glm::angleAxis(glm::radians(deg), glm::vec3(0, 0, 1)));
}

// The sign appears as soon as an edge is found and stays m_edgeHoldSeconds after the last find, so
// it does not flicker while probes come and go. During that time the arrow keeps its direction.
void InGameView::UpdateEdgeWarning(float dt) {
    Car* car = PlayerCar();
    Engine::GameObject* sign = m_edge.Get();
    if (!sign) return;
    glm::vec3 edgeAt(0.0f);
    if (NearestEdge(car, edgeAt)) {
        m_edgeHold = m_edgeHoldSeconds;
        if (!sign->activeSelf()) {
            sign->SetActive(true);
            m_edgeTime = 0.0f;
        }
        // The arrow points at the edge on the screen.
        PointEdgeArrow(*car, edgeAt);
    } else if (sign->activeSelf()) {
        m_edgeHold -= dt;
        if (m_edgeHold <= 0.0f) sign->SetActive(false);
    }
    if (sign->activeSelf()) {
        m_edgeTime += dt;
        // The alpha swings between 1.0 and 0.7 about twice a second, and starts at full because
        // the time is reset when the sign appears.
        if (Engine::CanvasGroup* g = m_edgeGroup.Get()) g->alpha = 0.85f + 0.15f * std::cos(m_edgeTime * 12.566f);
    }
}

// ------------------------------------------------------------------ every frame

void InGameView::Update() {
    // dt follows the game clock and moves the log; udt follows real time and drives the overlays,
    // the boss bar and the edge warning.
    const float dt = static_cast<float>(Engine::Time::deltaTime);
    const float udt = static_cast<float>(Engine::Time::unscaledDeltaTime);
    // A tap skips a race's fly-over.
    if (m_introRunning && IsRace() && Engine::Input::GetMouseButtonDown(0)) SkipIntro();
    // These are polled every frame. Counter and score compare with what they last showed, so an
    // unchanged value costs no text update.
    RefreshCounter();
    UpdateLapTimes();
    RefreshScore();
    UpdateEdgeWarning(udt);
    // Blinking zones alternate every half second of real time.
    const bool dark = static_cast<long>(std::lround(Engine::Time::realtimeSinceStartup * 10.0 / 5.0)) % 2 == 1;
    for (size_t i = 0; i < m_zones.size(); ++i)
        if (Engine::UIImage* img = m_zones[i].Get())
            img->SetColor(m_zoneBlink[i] && dark ? glm::vec4(0, 0, 0, 1) : m_zoneColor[i]);
    // The overlay breathes between full and a fifth once damaged.
    m_overlayTime += udt;
    // One breath takes two seconds and runs whatever the car's condition; how strongly it shows
    // depends on the corner colours set by RefreshDamage.
    if (Engine::CanvasGroup* g = m_damageOverlay.Get()) g->alpha = 0.6f + 0.4f * std::cos(m_overlayTime * 3.14159f);
    if (Engine::CanvasGroup* w = m_warningOverlay.Get(); w && w->gameObject()->activeSelf())
        w->alpha = 0.5f - 0.5f * std::cos(m_overlayTime * 6.2832f);
    // Covers a share of the remaining way each frame, about a sixth at 60 frames per second. The
    // cap at 1 lets a long frame land on the target and not beyond it.
    if (Engine::UIImage* f = m_bossFill.Get())
        f->SetFillAmount(f->fillAmount() + (m_bossTarget - f->fillAmount()) * std::min(1.0f, udt * 10.0f));
    // The log: lines ease to their places; leaving lines rise and fade.
    float y = 0.0f;
    for (auto& l : m_log) {
        Engine::GameObject* go = l.go.Get();
        if (!go) continue;
        auto* rt = go->GetComponent<Engine::RectTransform>();
        // A line counts as at least 60 high, so lines whose text has little or no height yet do
        // not pile up.
        float h = rt ? std::max(60.0f, rt->size().y) : 70.0f;
        // Positions run downwards from 0, hence the minus. When the oldest line leaves, the sum
        // starts lower for the rest and they glide up.
        l.y += (-y - l.y) * std::min(1.0f, dt * 12.0f);
        l.alpha = std::min(1.0f, l.alpha + dt / 0.15f);
        if (rt) rt->SetAnchoredPosition({0.0f, l.y});
        if (auto* g = go->GetComponent<Engine::CanvasGroup>()) g->alpha = l.alpha;
        y += h + m_logSpacing;
    }
    for (auto it = m_leavingLines.begin(); it != m_leavingLines.end();) {
        Engine::GameObject* go = it->go.Get();
        // A fully visible line is gone after 0.15 seconds, in which it rises about 60 units.
        it->alpha -= dt / 0.15f;
        it->y += dt * 400.0f;
        if (!go || it->alpha <= 0.0f) {
            // The object is destroyed before the entry goes, because the entry holds the handle to
            // it. An entry whose object has already vanished is just erased.
            if (go) Engine::Component::Destroy(go);
            it = m_leavingLines.erase(it);
            continue;
        }
        if (auto* rt = go->GetComponent<Engine::RectTransform>()) rt->SetAnchoredPosition({0.0f, it->y});
        if (auto* g = go->GetComponent<Engine::CanvasGroup>()) g->alpha = it->alpha;
        ++it;
    }
}
