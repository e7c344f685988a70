/*
 * Keeps the level catalogue, builds the arena of the picked level and connects a running match to
 * the rest of the game. Awake loads the level files and Start sorts them by unlock rank; a
 * selection is an index into that sorted list, which PickLevel turns into a level and Init into an
 * arena under this object. As the match's host it passes start, boss fight and end of match to the
 * game manager, and camera requests to the camera manager. Progression, cameras, pool and music
 * come from the scene handles and are checked on each use.
 */
#include "game/flow/LevelManager.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "game/audio/MusicManager.h"
#include "game/audio/SoundManager.h"
#include "engine/render/Renderer.h"
#include "game/camera/CameraIntro.h"
#include "game/camera/CameraManager.h"
#include "game/flow/GameManager.h"
#include "game/match/CarsManager.h"
#include "game/match/MatchRules.h"
#include "game/core/Pool.h"
#include "game/match/Arena.h"
#include "game/match/CarSpawner.h"
#include "engine/core/World.h"
#include "game/progression/CarStats.h"
#include "game/progression/EconomyContent.h"
#include "game/progression/ProgressionManager.h"

REGISTER_COMPONENT(LevelManager)

const Engine::FieldTable& LevelManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("levels", &LevelManager::m_levelFiles),
        Engine::Field("debugLevel", &LevelManager::m_debugLevel),
    };
    return table;
}

void LevelManager::Awake() {
    if (!RegisterSingleton()) return;
    ApplyDefaultRules();
    LoadCatalogue();
}

// The rank rule reads progression through m_scene. Without it every level counts as unlisted, and
// the stable sort leaves the file order as it was.
void LevelManager::Start() {
    SortCatalogue();
    HostMatches();
}

// Both rules look progression up at each call instead of capturing it, so they can be set before
// the scene is handed over. Until progression is there, a level has rank -1 and counts as locked.
void LevelManager::ApplyDefaultRules() {
    m_unlockRankOf = [this](const std::string& id) {
        ProgressionManager* pm = m_scene.progression.Get();
        return pm ? pm->Road().GetContentUnlockRank(id) : -1;
    };
    m_isUnlocked = [this](const std::string& id) {
        ProgressionManager* pm = m_scene.progression.Get();
        return pm ? pm->Road().IsContentUnlocked(id) : false;
    };
}

void LevelManager::LoadCatalogue() {
    m_levels.clear();
    std::vector<std::string> files = m_levelFiles;
    if (files.empty()) files = Engine::Resources::List(c_LevelsFolder);
    for (const std::string& file : files) {
        // A level the scene names must exist: a missing file is a content error, not a level
        // quietly left out of the catalogue.
        if (!Engine::Resources::Exists(file, {".json"}))
            throw Engine::ContentError(file + ".json", "",
                                       "level file not found (named by the LevelManager's m_levels)");
        try {
            m_levels.push_back(LevelData::Load(file));
        } catch (const Engine::ContentError& e) {
            // The start-up check refuses such content; a level made bad afterwards is left out.
            Engine::Log::Error(std::string("[LevelManager] Level left out: ") + e.what());
        }
    }
    // Done after the loop because SetDebugLevel searches m_levels. An unknown id leaves no debug
    // level, so the normal selection applies.
    m_debug.reset();
    if (!m_debugLevel.empty() && !SetDebugLevel(m_debugLevel))
        Engine::Log::Error("[LevelManager] Unknown debug level : " + m_debugLevel);
    m_loaded = true;
}

void LevelManager::SortCatalogue() {
    auto rank = [this](const std::shared_ptr<LevelData>& l) {
        // A negative rank is swapped for c_UnlistedRank; left at -1, an unlisted level would sort
        // ahead of rank 0.
        int r = m_unlockRankOf ? m_unlockRankOf(l->LevelId) : -1;
        return r < 0 ? c_UnlistedRank : r;
    };
    // Equal ranks keep their file order, so a seed replays the same catalogue.
    std::stable_sort(m_levels.begin(), m_levels.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

// Throws on the first faulty level and returns the ids when all pass. Unlike LoadCatalogue it
// reads the whole levels folder, whatever the scene names, and lets load errors through instead of
// leaving the level out.
std::vector<std::string> LevelManager::ValidateLevels() {
    std::vector<std::string> ids;
    auto items = EconomyContent::LoadItems(EconomyContent::c_CarsFile);
    for (const std::string& name : Engine::Resources::List(c_LevelsFolder)) {
        auto level = LevelData::Load(name);
        ids.push_back(level->LevelId);
        // Computer cars are drawn from this list: each must be a catalogue car with a model.
        for (const std::string& id : level->OpponentsCars) {
            // An item with the right id that is not a CarStats also leaves this null, so it is
            // refused just like a missing id.
            const CarStats* car = nullptr;
            for (auto& it : items)
                if (it->Id == id) car = dynamic_cast<const CarStats*>(it.get());
            if (!car) throw Engine::ContentError(name, "/OpponentsCars", "'" + id + "' is not a car of the catalogue");
            if (!Engine::Templates::Exists(car->Template))
                throw Engine::ContentError(name, "/OpponentsCars",
                                           "the car '" + id + "' has no template '" + car->Template + "'");
        }
        // The level's music must load: a missing track is named here, not silent later.
        for (const std::string* track : {&level->AudioTrack, &level->AudioIntro, &level->AudioLoop})
            if (!track->empty()) {
                // Rethrown under the level's own file name, so the error points to the level that
                // asks for the track.
                try {
                    SoundManager::Clip(*track);
                } catch (const Engine::ContentError& e) {
                    throw Engine::ContentError(name, "/Audio", e.what());
                }
            }
        // The arena is built once in a scratch world to check what only a built arena shows.
        Engine::World scratch;
        Engine::GameObject* go = Engine::Templates::Instantiate(level->Arena, nullptr);
        Arena* arena = go ? go->GetComponent<Arena>() : nullptr;
        if (!arena)
            throw Engine::ContentError(name, "/Arena", "the template '" + level->Arena + "' has no Arena on its root");
        if (!go->GetComponentInChildren<CarSpawner>(true))
            throw Engine::ContentError(name, "/Arena", "the arena '" + level->Arena + "' has no car spawner");
        arena->Init();
        // A lap is only complete after the last checkpoint, so a race needs two at least.
        if (MatchRules::ForLevel(*level)->FollowsTrack() && arena->CheckpointsCount() < 2)
            throw Engine::ContentError(name, "/Arena", "a race track needs at least two spline points");
    }
    return ids;
}

// An index out of range or a null entry is stored as -1, which tells PickLevel to choose by
// itself. With 5 levels, 4 is kept while 5 and -3 both become -1. The double XP flag is taken over
// in either case.
void LevelManager::SelectLevelIndex(int index, bool doubleXP) {
    m_doubleXP = doubleXP;
    if (index >= 0 && index < static_cast<int>(m_levels.size()) && m_levels[static_cast<size_t>(index)])
        m_selectedIndex = index;
    else
        m_selectedIndex = -1;
}

// A successful selection by id also clears double XP. An unknown id leaves the previous index and
// flag untouched.
bool LevelManager::SelectLevelId(const std::string& id) {
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (m_levels[i]->LevelId == id) {
            SelectLevelIndex(static_cast<int>(i), false);
            return true;
        }
    return false;
}

// An empty id clears the debug level and counts as success; an unknown one returns false and keeps
// the level already set.
bool LevelManager::SetDebugLevel(const std::string& id) {
    if (id.empty()) {
        m_debug.reset();
        return true;
    }
    for (auto& l : m_levels)
        if (l->LevelId == id) {
            m_debug = l;
            return true;
        }
    return false;
}

Arena* LevelManager::GetArena() const { return m_currentArena.Get(); }

// Gives the last unlocked position, not a count: for unlocked, locked, unlocked it returns 2. It
// also returns 0 when nothing is unlocked or the catalogue is empty, so check the size before
// indexing with it.
int LevelManager::GetLastUnlockedIndex() {
    int last = 0;
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (m_isUnlocked && m_isUnlocked(m_levels[i]->LevelId)) last = static_cast<int>(i);
    Engine::Log::Info("LAST UNLOCK INDEX = " + std::to_string(last));
    return last;
}

LevelData* LevelManager::GetLastUnlockedLevel() {
    if (m_levels.empty()) return nullptr;
    return m_levels[static_cast<size_t>(GetLastUnlockedIndex())].get();
}

std::string LevelManager::GetArenaNameFromIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_levels.size())) return "";
    return m_levels[static_cast<size_t>(index)]->LevelId;
}

// The pointer is borrowed from the catalogue. LoadCatalogue clears that list, so do not keep it
// across a reload.
LevelData* LevelManager::GetLevelFromId(const std::string& id) const {
    for (auto& l : m_levels)
        if (l->LevelId == id) return l.get();
    return nullptr;
}

// The debug level wins, then the selected index, then the last unlocked level. That automatic pick
// is stored in m_selectedIndex, so later calls reuse it instead of searching again.
LevelData* LevelManager::PickLevel() {
    if (m_debug) return m_debug.get();
    if (m_levels.empty()) return nullptr;
    if (m_selectedIndex == -1) {
        int found = -1;
        for (size_t i = 0; i < m_levels.size(); ++i)
            if (m_isUnlocked && m_isUnlocked(m_levels[i]->LevelId)) found = static_cast<int>(i);
        // Nothing unlocked (a broken unlock table): the first level of the catalogue, so the
        // menu still has an arena and the player can still play.
        if (found < 0) {
            Engine::Log::Warning("[LevelManager] No level is unlocked; showing the first one");
            found = 0;
        }
        m_selectedIndex = found;
    }
    return m_levels[static_cast<size_t>(m_selectedIndex)].get();
}

void LevelManager::Init(bool photoboothActive) {
    Clean();
    HostMatches();
    // Set before the first early return, so it records which kind of arena was asked for, not that
    // one was built.
    m_menu = photoboothActive;
    if (!m_buildsEnabled) return;
    LevelData* level = PickLevel();
    if (!level) {
        Engine::Log::Error("[LevelManager] The level catalogue is empty; nothing to build");
        return;
    }
    // Matches the raw pointer back to the shared_ptr that holds it. This happens before the arena
    // is built, so a failed build still leaves the new level as the current one.
    for (auto& l : m_levels)
        if (l.get() == level) m_currentLevel = l;
    if (m_debug.get() == level) m_currentLevel = m_debug;
    Engine::GameObject* go = nullptr;
    try {
        go = Engine::Templates::Instantiate(level->Arena, transform());
    } catch (const Engine::ContentError& e) {
        Engine::Log::Error(std::string("[LevelManager] Arena does not build: ") + e.what());
        return;
    }
    Arena* arena = go ? go->GetComponent<Arena>() : nullptr;
    if (!arena) {
        Engine::Log::Error("[LevelManager] Template " + level->Arena + " has no Arena on its root");
        // Clean only destroys the arena in m_currentArena, so an object without an Arena has to be
        // removed here or it would stay under the level.
        if (go) Engine::Component::Destroy(go);
        return;
    }
    m_currentArena.Reset(arena);
    arena->SetPhotoboothActive(photoboothActive);
    arena->Init();
    if (MusicManager* music = m_scene.music.Get())
        music->SetAudioClips(level->AudioTrack, level->AudioIntro, level->AudioLoop);
    CurrentFOV = 40.0f;
    Engine::Log::Info("[LevelManager] Built " + level->LevelId + (photoboothActive ? " (showroom)" : ""));
}

// Must cope with having no arena: a retry cleans the match and then calls Init, which cleans again
// and finds the handle already empty.
void LevelManager::Clean() {
    Arena* arena = m_currentArena.Get();
    if (arena) arena->StopGame();
    // Pooled objects parked under the level (crates, weapons, scorch marks) go back to the
    // pool before their arena goes.
    if (Pool* pool = m_scene.pool.Get())
        for (Poolable* p : gameObject()->GetComponentsInChildren<Poolable>(false)) pool->PoolObject(p);
    if (arena) {
        // Deactivated at once and gone at the end of the frame; searches skip inactive objects.
        Engine::Component::Destroy(arena->gameObject());
    }
    m_currentArena.Reset();
}

void LevelManager::StartGame() {
    if (Arena* arena = m_currentArena.Get()) arena->StartGame();
}

void LevelManager::HostMatches() {
    if (CarsManager* cars = m_scene.cars.Get()) cars->SetHost(this, this);
}

Engine::Transform* LevelManager::HostNode() const { return transform(); }

Engine::VirtualCamera* LevelManager::HostCamera(const std::string& name) const {
    CameraManager* cams = m_scene.cameras.Get();
    return cams ? cams->GetVirtualCamera(name) : nullptr;
}

void LevelManager::ShakeCamera(float duration, float amplitude) {
    if (CameraManager* cams = m_scene.cameras.Get()) cams->Shake(duration, amplitude);
}

void LevelManager::SwitchCamera(const std::string& name) {
    if (CameraManager* cams = m_scene.cameras.Get()) cams->SwitchToVirtualCamera(name);
}

// True means the intro is running and finished will be called from its end event. On false
// finished is not called, so the caller has to carry on by itself.
bool LevelManager::PlayIntro(const std::string& cameraName, std::function<void()> finished) {
    // Drops the callback of an earlier intro first, so its end cannot start play a second time.
    m_introSub.Reset();
    Engine::Renderer* renderer = Engine::Renderer::Current();
    Arena* arena = GetArena();
    CameraManager* cams = m_scene.cameras.Get();
    if (!renderer || renderer->IsNull() || !arena || !cams) return false; // nobody would see it
    CameraIntro* intro = arena->gameObject()->GetComponentInChildren<CameraIntro>();
    Engine::VirtualCamera* vcam = cams->GetVirtualCamera(cameraName);
    if (!intro || !vcam) {
        Engine::Log::Warning("[LevelManager] No intro to play on " + cameraName);
        return false;
    }
    // The path drives the camera: nothing else may aim it meanwhile.
    vcam->SetFollow(nullptr);
    vcam->SetLookAt(nullptr);
    cams->SwitchToVirtualCamera(cameraName);
    // By now the camera has lost its targets and has been switched to, and returning false does
    // not undo that.
    if (intro->Play(vcam->transform()) <= 0.0f) return false;
    m_introSub = intro->OnIntroFinished.Subscribe([finished = std::move(finished)] {
        if (finished) finished();
    });
    return true;
}

void LevelManager::SetFlow(GameManager* flow) { m_flow.Reset(flow); }

// The flow's StartGame starts the cars and the bonus spawns as well, so the cars are started
// directly only when there is no flow. The unqualified call at the end is this class's own and
// starts the arena in both cases.
void LevelManager::StartPlay(CarsManager& cars) {
    if (GameManager* flow = m_flow.Get())
        flow->StartGame();
    else
        cars.StartGame();
    StartGame();
}

void LevelManager::BossFightDue() {
    if (GameManager* flow = m_flow.Get()) flow->OnBossFightDue();
}

// The flow enters GameState::Success whatever the player's place; whether it counts as a win is
// worked out afterwards from the player's position.
void LevelManager::MatchOver() {
    if (GameManager* flow = m_flow.Get()) flow->OnMatchOver();
}
