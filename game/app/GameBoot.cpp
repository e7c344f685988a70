#include "game/app/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/platform/InstanceLink.h"
#include "engine/ui/EventSystem.h"
#include "game/audio/HapticManager.h"
#include "game/audio/SoundManager.h"
#include "game/audio/Speaker.h"
#include "game/cars/Car.h"
#include "game/cars/CarEngineSoundProfile.h"
#include "game/core/Pool.h"
#include "game/flow/TestDrive.h"
#include "game/app/GameConsole.h"
#include "game/core/IdList.h"
#include "engine/ui/UIRenderer.h"
#include "game/ui/ProgressReset.h"
#include "game/ui/UIConsole.h"
#include "game/core/ConstantKeys.h"
#include "game/ui/UIManager.h"
#include "game/ui/InGameView.h"
#include "game/boss/BossManager.h"
#include "game/progression/ProgressionManager.h"
#include "engine/audio/AudioClip.h"
#include "game/services/BackendManager.h"
#include "game/services/BackendSettings.h"
#include "game/services/RemoteConfigService.h"
#include "game/drivers/DriveConsole.h"
#include "game/drivers/InputManager.h"
#include "game/ads/AdManager.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/MusicManager.h"
#include "game/bonuses/BonusManager.h"
#include "game/camera/CameraManager.h"
#include "game/services/MobileNotificationManager.h"
#include "game/services/ReviewDialogManager.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/InventoryManager.h"
#include "game/services/ConsentManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/FadingShape.h"
#include "game/ui/GarageContent.h"
#include "game/flow/LevelLauncher.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "game/match/PlayerMarker.h"
#include "game/match/LevelData.h"
#include "game/app/MatchConsole.h"
#include "game/app/ServicesConsole.h"
#include "game/app/MatchSimulator.h"
#include "game/progression/EconomyContent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif
#include <cerrno>

namespace {
// Starts the program again in this process with the options it was launched with (a link it
// was started with is not delivered twice). Returns only when that fails. (In the browser the
// page loads itself again instead, once the saves are stored: Web::Ended.)
void RestartProgram(const std::vector<std::string>& launchArgs) {
#if defined(__EMSCRIPTEN__)
    (void)launchArgs;
#else
    std::vector<std::string> keep;
    for (const std::string& a : launchArgs)
        if (a.rfind("skidlark://", 0) != 0) keep.push_back(a);
    std::vector<char*> argvv;
    argvv.reserve(keep.size() + 1);
    for (std::string& a : keep) argvv.push_back(a.data());
    argvv.push_back(nullptr);
    Engine::Log::Info("[App] Starting again");
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argvv.data());
    Engine::Log::Warning(std::string("[App] Could not start again: ") + std::strerror(errno));
#endif
}

// Where the sub-command "simulate" is in args: the first word that is neither an option nor
// an option's value, so "skidlark --profile DIR simulate ..." works as well as "skidlark
// simulate ...". 0 when that word is something else, or there is none.
size_t FindSubCommand(const Engine::App& app, const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) == 0) {
            if (a.find('=') == std::string::npos && app.TakesValue(a)) ++i;
            continue;
        }
        return a == "simulate" ? i : 0;
    }
    return 0;
}

// The arguments of a simulator run (without the word "simulate"): its batch seed taken out,
// headless and quiet, on a fresh profile unless one is named. The fresh profile's folder, or "".
std::string SimulatorArguments(std::vector<std::string>& args) {
    std::string simProfile;
    auto has = [&args](const char* o) {
        for (auto& a : args)
            if (a == o || a.rfind(std::string(o) + "=", 0) == 0) return true;
        return false;
    };
    // The batch seed belongs to the simulator (one seed per match); start-up always runs
    // on the same seed, so a match replays alone exactly as it ran in its batch.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--seed" && i + 1 < args.size()) {
            MatchSimulator::SetBatchSeed(args[i + 1]);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            --i;
        } else if (args[i].rfind("--seed=", 0) == 0) {
            MatchSimulator::SetBatchSeed(args[i].substr(7));
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
    }
    args.push_back("--seed");
    args.push_back(std::to_string(MatchSimulator::c_StartUpSeed));
    if (!has("--headless")) args.push_back("--headless");
    if (!has("--profile")) {
        char tmpl[] = "/tmp/skidlark-simulate-XXXXXX";
        if (char* d = mkdtemp(tmpl)) {
            simProfile = d;
            args.push_back("--profile");
            args.push_back(simProfile);
        }
    }
    if (!has("--verbose")) args.push_back("--quiet");
    return simProfile;
}

// Builds the game's scene (or the one --scene names) and, for --level, starts there.
void BuildGameScene(Engine::App& a, bool simulate) {
    if (simulate) MatchSimulator::SceneBuilding();
    // Content does not change while the program runs: the simulator's later scenes skip
    // the check the first one passed.
    static bool checked = false;
    if (!checked) {
        GameBoot::ValidateContent();
        checked = true;
    }
    GameConsole::Register();
    MatchConsole::Register();
    UIConsole::Register();
    ServicesConsole::Register();
    BackendManager::RegisterConsoleCommands();
    SoundManager::RegisterConsoleCommands();
    if (auto scene = a.Option("--scene")) {
        Engine::Templates::Instantiate(*scene);
        return;
    }
    // A progress reset asked before the restart takes effect before anything reads the save.
    ProgressReset::ApplyPending(Engine::Prefs::Current());
    GameBoot::BuildScene();
    auto level = a.Option("--level");
    if (a.Flag("--autopilot"))
        if (CarsManager* cm = CarsManager::Instance()) cm->m_autopilot = true;
    if (simulate || !level) return;
    if (*level == "test_arena") {
        // The test ground lives beside the scene: no level arena underneath it.
        if (LevelManager* lm = LevelManager::Instance()) lm->m_buildsEnabled = false;
        TestDrive* drive = TestDrive::Build(a.Option("--car").value_or(TestDrive::c_DefaultCar));
        if (drive) drive->SetCameras(CameraManager::Instance());
    } else if (GameManager* gm = GameManager::Instance(); !gm || !LevelLauncher::Create(*level, *gm)) {
        throw Engine::ContentError("levels/" + *level, "", "unknown level '" + *level + "'");
    }
}

// Hands the links of this launch to the game already running on the profile; false when none runs.
bool HandOffToRunningGame(Engine::App& a) {
    std::vector<std::string> links;
    for (const std::string& arg : a.Positional())
        if (arg.rfind("skidlark://", 0) == 0) links.push_back(arg);
    // A windowed launch also brings the running game's window to the front; a headless
    // one with no link has nothing to hand over (and is refused by the profile lock).
    const bool raise = !a.headless();
    if (!Engine::InstanceLink::HandOff(Engine::Application::ProfileDir(), links, raise)) return false;
    if (!links.empty())
        std::fprintf(stderr, "skidlark: the game already running on this profile took the link\n");
    else
        std::fprintf(stderr, "skidlark: the game already runs on this profile; its window was brought to the front\n");
    return true;
}
} // namespace

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    app.AddOption({"--level", true, "ID",
                   "start in a level without the menus (a level id, or test_arena: the driving test ground)"});
    app.AddOption({"--car", true, "ID", "the car of --level test_arena (default car_rally)"});
    app.AddOption({"--autopilot", false, "", "a computer driver drives the player's car (always on in simulate)"});
    MatchSimulator::AddOptions(app);
    app.AddOption({"--scene", true, "NAME", "build the scene template NAME instead of scenes/main (render demos)"});
    app.AddOption({"--backend", true, "URL",
                   "backend address (default: SKIDLARK_BACKEND_URL, else the game's own local backend)"});
    // "skidlark simulate ...": the match simulator, always headless, on a throw-away profile
    // unless one is named, so balancing runs never touch the player's progress.
    std::vector<std::string> args(argv, argv + argc);
    const std::vector<std::string> launchArgs = args;
    const size_t simAt = FindSubCommand(app, args);
    for (size_t i = simAt + 1; simAt == 0 && i < args.size(); ++i)
        if (args[i] == "simulate") {
            std::fprintf(stderr, "skidlark: 'simulate' must be the first word after the options "
                                 "(skidlark [options] simulate --level ID ...)\n");
            return 2;
        }
    const bool simulate = simAt != 0;
    std::string simProfile;
    if (simulate) {
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(simAt));
        simProfile = SimulatorArguments(args);
        hooks.run = [](Engine::App& a) { return MatchSimulator::Run(a); };
        hooks.silent = true; // nobody listens to a balancing run
        Engine::AudioClip::SetKeepSamples(false);
        // A balancing run posts nothing online: no player, no scores, no times.
        BackendManager::SetWritesEnabled(false);
    }
    DriveConsole::Register();
    hooks.buildScene = [simulate](Engine::App& a) { BuildGameScene(a, simulate); };
    hooks.handOff = [simulate](Engine::App& a) { return !simulate && HandOffToRunningGame(a); };
    // Settings and cache files of older versions sat in the data folder: moved once to
    // their XDG folders (nothing moves with --profile, where all three are the profile).
    hooks.profileOpened = [](Engine::App&) {
        Engine::Application::MoveFromProfile(Game::Backend::BackendSettings::c_SettingsFile,
                                             Engine::Application::ConfigDir());
        Engine::Application::MoveFromProfile(RemoteConfigService::c_CacheFile, Engine::Application::CacheDir());
    };
    hooks.afterFirstFrame = [simulate](Engine::App& a) {
        // From now on later launches on this profile hand their links to this game.
        if (!simulate) Engine::InstanceLink::Listen(Engine::Application::ProfileDir());
        // Deep links arrive as arguments ("skidlark skidlark://survey"), once the scene runs.
        for (const std::string& arg : a.Positional()) {
            if (arg.rfind("skidlark://", 0) == 0)
                Engine::Application::DeliverDeepLink(arg);
            else
                Engine::Log::Warning("[App] Ignored argument : " + arg);
        }
    };
    // The UI draws over the 3D scene (order 0).
    hooks.windowCreated = [](Engine::App& a) { Engine::UIRenderer::Install(a); };
    hooks.usage =
        "  Deep links: skidlark://survey\n"
        "  Match simulator: skidlark [options] simulate --level ID [--matches N] [--seed S] [--json] [--summary]\n"
        "                   [--timeout S] [--rank R] [--verbose] [--boss] [--driver computer|idle]\n"
        "                   | skidlark simulate --list";
    std::vector<char*> argvv;
    argvv.reserve(args.size() + 1);
    for (auto& a : args) argvv.push_back(a.data());
    argvv.push_back(nullptr);
    int rc = app.Main(static_cast<int>(args.size()), argvv.data(), hooks);
    // Stopped by Ctrl-C or a session's end (after a clean shutdown): the shell's convention.
    if (int sig = Engine::Application::QuitSignal()) rc = 128 + sig;
    if (!simProfile.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(simProfile, ec);
    }
    if (Engine::Application::RestartRequested() && !Engine::Application::QuitSignal()) RestartProgram(launchArgs);
    return rc;
}

namespace {
// The identifier lists the managers load by name: without one the game would run and fail
// later (a match that never reaches its results without the view ids).
constexpr const char* c_RequiredIdLists[] = {"StateIds",    "ViewIds",  "PoolIds",
                                             "ParticleIds", "SoundIds", "SoundGroupIds"};
// Templates the code builds by name when it first needs them (a kill line, a car pointer).
const char* const c_TemplatesByName[] = {"scenes/main", "ui/widgets/virtual_stick", "ui/widgets/log_line",
                                         "ui/widgets/car_pointer", PlayerMarker::c_Template};

bool EndsWithTemplate(const std::string& key) {
    static const std::string tail = "template";
    if (key.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[key.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

// Every member named "...Template" (any case) holding a name names an existing template.
void CheckTemplateReferences(const Engine::Json& j, const std::string& file, const std::string& place) {
    if (j.IsArray()) {
        for (size_t i = 0; i < j.size(); ++i)
            CheckTemplateReferences(j[i], file, std::string(place).append("/").append(std::to_string(i)));
        return;
    }
    if (!j.IsObject()) return;
    for (const auto& [key, value] : j.members()) {
        const std::string where = std::string(place).append("/").append(key);
        if (EndsWithTemplate(key) && value.IsString() && !value.AsString().empty() &&
            !Engine::Templates::Exists(value.AsString()))
            throw Engine::ContentError(file, where, "the template '" + value.AsString() + "' does not exist");
        CheckTemplateReferences(value, file, where);
    }
}
} // namespace

void GameBoot::ValidateContent() {
    Engine::Physics::LoadSettings();
    for (const char* list : c_RequiredIdLists)
        if (!Engine::Resources::Exists(std::string("ids/") + list))
            throw Engine::ContentError(std::string("ids/") + list + ".json", "", "the identifier list is missing");
    for (const char* name : c_TemplatesByName)
        if (!Engine::Templates::Exists(name))
            throw Engine::ContentError(std::string("templates/") + name + ".json", "",
                                       "the template is missing (the game builds it by name)");
    // Templates that content names (views' cells, pools, levels' cars and bosses) must exist.
    for (const std::string& root : Engine::Resources::Roots()) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            std::string name = std::filesystem::relative(it->path(), root).replace_extension().generic_string();
            if (!Engine::Resources::IsSafeName(name)) continue;
            if (auto doc = Engine::Resources::LoadJson(name)) CheckTemplateReferences(*doc, name + ".json", "");
        }
    }
    // The check builds every template; the game parses again those it builds, so the check
    // keeps none parsed (the arenas of every level need not stay in memory, nor all at once).
    Engine::Templates::SetTransient(true);
    struct Untransient {
        ~Untransient() { Engine::Templates::SetTransient(false); }
    } untransient;
    // Every identifier list and template must load: a broken file stops the game here, with
    // its name and place, instead of failing later in a match.
    for (const std::string& name : Engine::Resources::List("ids")) {
        Veko::Core::IdList list;
        list.LoadFromResources(name.substr(4));
    }
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
    for (const std::string& name : Engine::Resources::List("templates/cars")) Car::CheckTemplate(name.substr(10));
    EconomyContent::Validate();
    // Every level the reward road unlocks is a level of the catalogue.
    const std::vector<std::string> levelIds = LevelManager::ValidateLevels();
    EconomyContent::CheckUnlocksAgainstLevels(EconomyContent::LoadUnlocks(EconomyContent::c_UnlocksFile), levelIds,
                                              std::string(EconomyContent::c_UnlocksFile) + ".json");
    SoundManager::ValidateContent();
    CarEngineSoundProfile::ValidateAll();
    Pool::ValidateScene("scenes/main");
    // Every announcer line must have its sound: a missing one is a silent match otherwise.
    Veko::Core::SoundIds sounds;
    sounds.LoadFromResources(SoundManager::c_SoundIds);
    for (const std::string& line : Speaker::AllLines())
        if (!sounds.Exists(line))
            throw Engine::ContentError("ids/SoundIds.json", "/Ids", "the announcer line '" + line + "' is not listed");
}

namespace {
Engine::SubscriptionSet s_bossHooks;

InGameView* MatchScreen() {
    UIManager* ui = UIManager::Instance();
    return ui ? ui->GetView<InGameView>(ViewId::Game) : nullptr;
}
} // namespace

void GameBoot::BuildScene() {
    Engine::Templates::Instantiate("scenes/main");
    WireScene();
}

void GameBoot::WireScene() {
    UIManager* ui = UIManager::Instance();
    if (GameManager* gm = GameManager::Instance()) {
        // The flow drives the scene's parts, handed here ...
        FlowScene scene;
        scene.levels.Reset(LevelManager::Instance());
        scene.cars.Reset(CarsManager::Instance());
        scene.bonuses.Reset(BonusManager::Instance());
        scene.boss.Reset(BossManager::Instance());
        scene.cameras.Reset(CameraManager::Instance());
        scene.music.Reset(MusicManager::Instance());
        scene.mix.Reset(AudioSnapshotActivator::Instance());
        scene.haptics.Reset(HapticManager::Instance());
        scene.progression.Reset(ProgressionManager::Instance());
        scene.wallet.Reset(InventoryManager::Instance());
        scene.save.Reset(SaveManager::Instance());
        scene.clock.Reset(TimeManager::Instance());
        scene.pool.Reset(Pool::Instance());
        scene.ads.Reset(AdManager::Instance());
        scene.consent.Reset(ConsentManager::Instance());
        scene.remoteConfig.Reset(RemoteConfigManager::Instance());
        scene.review.Reset(ReviewDialogManager::Instance());
        scene.notifications.Reset(MobileNotificationManager::Instance());
        gm->SetScene(scene);
        // ... and, sitting below the screens, shows them through the UI manager.
        gm->SetScreens(ui);
    }
    // The screens are handed what they show.
    if (ui) {
        ScreenContext ctx;
        ctx.flow.Reset(GameManager::Instance());
        ctx.states.Reset(StateManager::Instance());
        ctx.screens.Reset(ui);
        ctx.fade.Reset(FadingShape::Instance());
        ctx.progression.Reset(ProgressionManager::Instance());
        ctx.wallet.Reset(InventoryManager::Instance());
        ctx.levels.Reset(LevelManager::Instance());
        ctx.save.Reset(SaveManager::Instance());
        ctx.clock.Reset(TimeManager::Instance());
        ctx.ads.Reset(AdManager::Instance());
        ctx.remoteConfig.Reset(RemoteConfigManager::Instance());
        ctx.consent.Reset(ConsentManager::Instance());
        ctx.backend.Reset(BackendManager::Instance());
        ctx.mix.Reset(AudioSnapshotActivator::Instance());
        ctx.music.Reset(MusicManager::Instance());
        ctx.sound.Reset(SoundManager::Instance());
        ctx.haptics.Reset(HapticManager::Instance());
        ctx.input.Reset(InputManager::Instance());
        ctx.events.Reset(Engine::EventSystem::current());
        ctx.garage.Reset(GarageContent::Instance());
        ui->SetContext(ctx);
    }
    // The boss director sits below the screens and the announcer: the boss fight drives the
    // match screen and the announcer through its events, connected here.
    s_bossHooks.Clear();
    if (BossManager* boss = BossManager::Instance()) {
        s_bossHooks.Add(boss->OnBossWarning.Subscribe([](bool on) {
            if (InGameView* v = MatchScreen()) v->EnableBossWarning(on);
        }));
        s_bossHooks.Add(boss->OnBossHealthBar.Subscribe([](bool on) {
            if (InGameView* v = MatchScreen()) v->EnableBossHealthBar(on);
        }));
        s_bossHooks.Add(boss->OnBossHealth.Subscribe([](float ratio) {
            if (InGameView* v = MatchScreen()) v->SetBossHealth(ratio);
        }));
        s_bossHooks.Add(boss->OnHideUI.Subscribe([] {
            if (InGameView* v = MatchScreen()) v->HideUI();
        }));
        s_bossHooks.Add(boss->OnAnnounce.Subscribe([](const std::string& line) {
            Speaker* sp = Speaker::Instance();
            if (!sp) return;
            if (line == "RobotIntro")
                sp->RobotIntro();
            else if (line == "RobotRage")
                sp->RobotRage();
            else if (line == "RobotDeath")
                sp->RobotDeath();
        }));
    }
}
