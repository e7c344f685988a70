// The game's sound managers on the loopback device, over the committed sounds: sources per
// id, unknown ids, the switch, snapshots, the music's intro then loop, the announcer's lock
// and rates, and the haptics' repeated pulses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "game/app/GameBoot.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/HapticManager.h"
#include "game/audio/MusicManager.h"
#include "game/audio/SoundManager.h"
#include "game/audio/Speaker.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/drivers/VirtualStick.h"
#include "game/ui/UISound.h"
#include "game/ui/WalletView.h"
#include "tests/support/TestUtil.h"

namespace {
// Gives each test its own world with the managers together on one object. The device runs in
// loopback mode, so sound time advances only by the Update calls in Step.
class AudioManagersTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // A fixed seed makes random choices repeat from run to run, which the counted-lines test
        // relies on.
        Engine::Rng::Seed(5);
        // Open returns the mode it really got, so a fallback to another mode stops the test here.
        ASSERT_EQ(Engine::AudioDevice::Open(Engine::AudioMode::Loopback), Engine::AudioMode::Loopback);
        Engine::GameObject* go = m_world->CreateObject("Audio");
        m_state = go->AddComponent<StateManager>();
        m_save = go->AddComponent<SaveManager>();
        m_sounds = go->AddComponent<SoundManager>();
        m_music = go->AddComponent<MusicManager>();
        m_snap = go->AddComponent<AudioSnapshotActivator>();
        m_speaker = go->AddComponent<Speaker>();
        m_haptics = go->AddComponent<HapticManager>();
    }
    // The world goes first, so the managers are destroyed while the device is still open; the base
    // fixture is torn down last.
    void TearDown() override {
        m_world.reset();
        Engine::AudioDevice::Close();
        WorldFixture::TearDown();
    }
    // Frames of game and sound time together, as the game's loop runs them.
    void Step(float seconds, float dt = 1.0f / 60.0f) {
        // The small slack stops rounding in the summed dt from adding a frame: Step(0.1f) runs 6
        // frames, and Step(0.02f) runs 2, since a started frame counts whole.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            m_world->Frame(dt);
            Engine::AudioDevice::Update(dt);
        }
    }
    Engine::AudioMixerGroup* Group(const char* name) {
        return Engine::AudioMixer::Main()->FindMatchingGroups(name).at(0);
    }
    StateManager* m_state = nullptr;
    SaveManager* m_save = nullptr;
    SoundManager* m_sounds = nullptr;
    MusicManager* m_music = nullptr;
    AudioSnapshotActivator* m_snap = nullptr;
    Speaker* m_speaker = nullptr;
    HapticManager* m_haptics = nullptr;
};
} // namespace

TEST_F(AudioManagersTest, EachIdHasItsSourcesAndABusyIdDropsTheRequest) {
    Step(0.2f);
    ASSERT_TRUE(m_sounds->Built());
    // "impact-shield" has two sources.
    EXPECT_NE(m_sounds->PlaySound("impact-shield", 1.0f, 1.0f), nullptr);
    EXPECT_NE(m_sounds->PlaySound("impact-shield", 1.0f, 1.0f), nullptr);
    // With both sources busy the third request gets null; neither playing sound is cut off to make
    // room, so the count stays at 2.
    EXPECT_EQ(m_sounds->PlaySound("impact-shield", 1.0f, 1.0f), nullptr);
    EXPECT_EQ(m_sounds->PlayingCount("impact-shield"), 2);
    Step(1.0f); // both have ended
    EXPECT_EQ(m_sounds->PlayingCount("impact-shield"), 0);
    Engine::AudioSource* s = m_sounds->PlaySound("impact-shield", 0.5f, 1.5f);
    ASSERT_NE(s, nullptr);
    // The requested volume scales the sound's own volume, while the pitch is used as given.
    EXPECT_FLOAT_EQ(s->volume(), 0.5f * m_sounds->GetSoundById("impact-shield")->volume);
    EXPECT_FLOAT_EQ(s->pitch(), 1.5f);
    EXPECT_EQ(s->group(), m_sounds->GetSoundGroupByID("Effects"));
    m_sounds->StopSound("impact-shield");
    EXPECT_EQ(m_sounds->PlayingCount("impact-shield"), 0);
}

TEST_F(AudioManagersTest, UnknownIdsAreReportedOnceAndListedIdsWithoutASoundOnlyAsNotRegistered) {
    // A sound list holding one of the listed ids only.
    std::string root = m_dir + "/content";
    std::filesystem::create_directories(root + "/audio");
    std::ofstream(root + "/audio/one.json")
        << R"({"Sounds":[{"id":"bip1","clip":"audio/sfx/bip1","soundGroup":"Effects"}]})";
    // Both roots are needed: the committed one supplies the id list and the clip, the temporary
    // one supplies the short sound list. Roots and list name are set before the first Step,
    // because the manager builds its sounds while the first frames run.
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, root});
    m_sounds->m_soundList = "audio/one";
    Step(0.2f);
    Engine::LogCapture log;
    EXPECT_EQ(m_sounds->PlaySound("no-such-sound"), nullptr);
    EXPECT_EQ(m_sounds->PlaySound("no-such-sound"), nullptr);
    // Two requests for the same unknown id leave one line of each message, so a sound asked for
    // every frame cannot flood the log.
    EXPECT_EQ(log.Count("sound id no-such-sound not found in SoundIds file"), 1u);
    EXPECT_EQ(log.Count("SoundAsset no-such-sound not registered"), 1u);
    // "gear" is in the id list but not in this sound list, so only the second message may appear.
    EXPECT_EQ(m_sounds->PlaySound("gear"), nullptr);
    EXPECT_FALSE(log.Contains("sound id gear not found"));
    EXPECT_EQ(log.Count("SoundAsset gear not registered"), 1u);
    EXPECT_NE(m_sounds->PlaySound("bip1"), nullptr);
}

TEST_F(AudioManagersTest, TheSavedSwitchSilencesEveryEffect) {
    m_save->SetSoundEnabled(false);
    Step(0.3f); // the switch is read 0.15 s after the start
    EXPECT_FALSE(m_sounds->IsActive());
    // Both forms of PlaySound, with and without volume and pitch, must obey the switch.
    EXPECT_EQ(m_sounds->PlaySound("gear"), nullptr);
    EXPECT_EQ(m_sounds->PlaySound("gear", 1.0f, 1.0f), nullptr);
    // Setting the switch on the manager works at once, with no frame in between.
    m_sounds->SetSoundActive(true);
    EXPECT_NE(m_sounds->PlaySound("gear"), nullptr);
}

TEST_F(AudioManagersTest, SnapshotsMoveTheGroupGains) {
    Step(0.1f);
    struct Case {
        const char* what;
        std::function<void()> act;
        float music, effects, voices;
    };
    // The cases run in order on one activator, each starting from the gains the last one left. So
    // "resume" has to undo the pause, and "menu" and "success" each have to lift the music from
    // 0.35 and the effects from 0.5 back to 1.
    const Case cases[] = {
        {"pause", [&] { m_snap->SetPauseSound(true); }, 0.3f, 0.0f, 0.0f},
        {"resume", [&] { m_snap->SetPauseSound(false); }, 1.0f, 1.0f, 1.0f},
        {"dead", [&] { m_snap->ActivateDeadSnapshot(); }, 0.35f, 0.5f, 1.0f},
        {"menu", [&] { m_snap->OnStateEntered(GameState::Menu); }, 1.0f, 1.0f, 1.0f},
        {"dead again", [&] { m_snap->ActivateDeadSnapshot(); }, 0.35f, 0.5f, 1.0f},
        {"success", [&] { m_snap->OnStateEntered(GameState::Success); }, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        c.act();
        // Three frames: the new gains must be fully reached within 0.05 s.
        Step(0.05f);
        EXPECT_NEAR(Group("Music")->gain(), c.music, 1e-4f) << c.what;
        EXPECT_NEAR(Group("Effects")->gain(), c.effects, 1e-4f) << c.what;
        EXPECT_NEAR(Group("Voices")->gain(), c.voices, 1e-4f) << c.what;
    }
}

TEST_F(AudioManagersTest, AMatchPlaysTheIntroThenTheLoopFromItsStart) {
    Step(0.1f);
    m_music->SetAudioClips("music/menu", "music/fight_intro", "music/fight_loop");
    m_music->PlayGameLoop(0.0f, 0.5f);
    Step(0.1f);
    EXPECT_TRUE(m_music->IntroSource().IsPlaying());
    EXPECT_FALSE(m_music->LoopSource().IsPlaying());
    // The length comes from the clip itself, so the timings below still hold if the sound file is
    // replaced by a longer or shorter one.
    float intro = Veko::Sound::SoundManager::Clip("music/fight_intro")->length();
    // 0.1 s has already played, so this stops about 0.2 s before the intro ends; the next Step
    // goes about 0.3 s past it.
    Step(intro - 0.3f);
    EXPECT_FALSE(m_music->LoopSource().IsPlaying()) << "the loop waits for the intro's end";
    Step(0.5f);
    EXPECT_FALSE(m_music->IntroSource().IsPlaying());
    ASSERT_TRUE(m_music->LoopSource().IsPlaying());
    // About 0.3 s into the loop: it started from its beginning when the intro ended, not when the
    // match music was asked for.
    EXPECT_LT(m_music->LoopSource().time(), 0.4f);
    EXPECT_EQ(m_music->LoopClipName(), "music/fight_loop");
    EXPECT_EQ(m_music->LoopSource().group(), Group("Music"));
    m_music->StopTrack();
    EXPECT_FALSE(m_music->LoopSource().IsPlaying());
}

TEST_F(AudioManagersTest, TheBossTakesOverTheMatchMusicUntilTheNextMatch) {
    Step(0.1f);
    m_music->SetAudioClips("music/menu", "music/fight_intro", "music/fight_loop");
    // No match music has been started yet, so the boss state alone must not start any.
    m_music->OnStateEntered(GameState::BossFight);
    Step(0.1f);
    EXPECT_FALSE(m_music->IntroSource().IsPlaying()) << "no boss music outside a match";
    m_music->PlayGameLoop(0.0f, 0.5f);
    Step(2.0f);
    m_music->OnStateEntered(GameState::BossFight);
    Step(0.1f);
    ASSERT_TRUE(m_music->IntroSource().IsPlaying());
    // Comparing pointers works because Clip hands out the same object each time for one name.
    EXPECT_EQ(m_music->IntroSource().clip(), Veko::Sound::SoundManager::Clip("music/boss_intro").get());
    EXPECT_LT(m_music->IntroSource().time(), 0.3f) << "the boss's intro starts from its beginning";
    // The target volume times the elapsed share of the fade: 0.5 * 0.1 / 0.5 = 0.1 after 0.1 s.
    // The tolerance covers a frame or so of difference.
    EXPECT_NEAR(m_music->IntroSource().volume(), 0.5f * 0.1f / 0.5f, 0.05f) << "it fades in to the match's volume";
    // With the 0.1 s already played, this ends about 0.3 s after the boss intro, so the boss loop
    // must have taken over at the match's full volume.
    Step(Veko::Sound::SoundManager::Clip("music/boss_intro")->length() + 0.2f);
    EXPECT_FALSE(m_music->IntroSource().IsPlaying());
    ASSERT_TRUE(m_music->LoopSource().IsPlaying());
    EXPECT_EQ(m_music->LoopClipName(), "music/boss_loop");
    EXPECT_FLOAT_EQ(m_music->LoopSource().volume(), 0.5f);
    // A retry plays the level's own music again.
    m_music->PlayGameLoop(0.0f, 0.5f);
    Step(0.1f);
    EXPECT_EQ(m_music->IntroSource().clip(), Veko::Sound::SoundManager::Clip("music/fight_intro").get());
    m_music->OnStateEntered(GameState::Success);
    m_music->PlayTrack(0.0f, 0.8f);
    Step(0.1f);
    EXPECT_EQ(m_music->LoopClipName(), "music/menu");
}

TEST_F(AudioManagersTest, TheMenuTrackFadesInAndIsNotRestartedByTheNextMenu) {
    Step(0.1f);
    m_music->SetAudioClips("music/menu", "music/fight_intro", "music/fight_loop");
    m_music->PlayTrack(1.0f, 0.8f);
    // Checked before any frame runs: the fade starts from silence at the call itself.
    EXPECT_FLOAT_EQ(m_music->LoopSource().volume(), 0.0f);
    Step(0.5f);
    // Halfway through the 1 s fade to 0.8 the volume is 0.4; one frame moves it by about 0.013, so
    // 0.03 allows for two.
    EXPECT_NEAR(m_music->LoopSource().volume(), 0.4f, 0.03f);
    // 1.1 s in total, past the end of the fade, so the volume must stop at 0.8 and not overshoot.
    Step(0.6f);
    EXPECT_FLOAT_EQ(m_music->LoopSource().volume(), 0.8f);
    float before = m_music->LoopSource().time();
    // The menu track is already playing, so the whole request is ignored, its volume included: the
    // position keeps rising and the volume stays at 0.8, not 0.3.
    m_music->PlayTrack(0.0f, 0.3f);
    Step(0.1f);
    EXPECT_GT(m_music->LoopSource().time(), before);
    EXPECT_FLOAT_EQ(m_music->LoopSource().volume(), 0.8f);
    EXPECT_EQ(m_music->LoopClipName(), "music/menu");
}

TEST_F(AudioManagersTest, CountdownLinesAndTheRobotIgnoreTheLock) {
    Step(0.2f);
    struct Case {
        int count;
        const char* line;
    };
    // Counts 3, 2 and 1 have their own lines; the others tried here, 0 and 7, both give the crash
    // line. Only two frames separate the calls, so each line must come through right after the one
    // before it.
    for (Case c : {Case{3, "s-three"}, Case{2, "s-two"}, Case{1, "s-one"}, Case{0, "s-crash"}, Case{7, "s-crash"}}) {
        m_speaker->CountDown(c.count);
        Step(0.02f);
        EXPECT_EQ(m_speaker->LastLine(), c.line) << c.count;
    }
    EXPECT_TRUE(m_speaker->Kill());
    // The kill line is spoken 0.3 s after the call and the lock comes with it, so 0.4 s is enough
    // to find the speaker locked.
    Step(0.4f);
    EXPECT_TRUE(m_speaker->IsLocked());
    m_speaker->RobotRage();
    Step(0.02f);
    EXPECT_EQ(m_speaker->LastLine(), "r-reloading");
    // LastLine only shows which line was chosen; this shows that it really sounds.
    EXPECT_EQ(m_sounds->PlayingCount("r-reloading"), 1);
}

TEST_F(AudioManagersTest, AKillLineLocksOutADeathLineOneSecondLater) {
    Step(0.2f);
    ASSERT_TRUE(m_speaker->Kill());
    Step(1.0f); // the kill line spoke at 0.3 s
    int said = m_speaker->LinesSaid();
    EXPECT_EQ(said, 1);
    std::string killLine = m_speaker->LastLine();
    m_speaker->Death(); // due at 2.0 s, while the lock holds until 2.3 s
    // Reaches about 2.1 s, after the death line was due and before the lock ends.
    Step(1.1f);
    EXPECT_EQ(m_speaker->LinesSaid(), said) << "the death line was dropped";
    EXPECT_EQ(m_speaker->LastLine(), killLine);
    // Reaches about 2.4 s, just after the lock has ended.
    Step(0.3f);
    EXPECT_FALSE(m_speaker->IsLocked());
    m_speaker->Bonus();
    Step(0.3f);
    // Exactly one more line: the bonus line was said, and the dropped death line was not kept back
    // to be said once the lock ended.
    EXPECT_EQ(m_speaker->LinesSaid(), said + 1);
    EXPECT_EQ(m_sounds->PlayingCount(m_speaker->LastLine()), 1);
}

TEST_F(AudioManagersTest, HitsAreCommentedAboutOnceInTwentyAndOnlyInAMatch) {
    Step(0.2f);
    m_state->ChangeState(GameState::Menu);
    for (int i = 0; i < 200; ++i) m_speaker->Impact();
    Step(0.02f);
    // LinesStarted counts lines accepted at the call, while LinesSaid counts those spoken after
    // their delay and the lock check.
    int inMenu = m_speaker->LinesStarted();
    EXPECT_EQ(inMenu, 0);
    m_state->ChangeState(GameState::Game);
    // One in twenty of 4000 calls is 200 on average, with a standard deviation of about 14, so the
    // bounds of 150 and 250 lie more than three deviations away.
    for (int i = 0; i < 4000; ++i) m_speaker->Impact();
    int started = m_speaker->LinesStarted();
    EXPECT_GT(started, 150);
    EXPECT_LT(started, 250);
    // Kill and death lines are said every time by default, bonus lines too.
    int before = m_speaker->LinesStarted();
    // No frame runs between these calls, so none of the lines has been spoken yet and no lock
    // stands in the way; all ten are accepted.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(m_speaker->Kill());
    // A rate of 0 refuses the line at the call: Kill returns false and the started count does not
    // move.
    m_speaker->m_killRate = 0.0f;
    EXPECT_FALSE(m_speaker->Kill());
    EXPECT_EQ(m_speaker->LinesStarted(), before + 10);
}

TEST_F(AudioManagersTest, TheDriftPulsesRepeatOnGameTimeUntilStopped) {
    Step(0.2f);
    m_haptics->m_canVibrate = true; // a pad could be plugged in
    int start = m_haptics->PlayedCount();
    m_haptics->StartCustomContinuousHaptic(0.15f);
    Step(1.0f);
    // Pulses fall at 0, 0.15, 0.30, 0.45, 0.60, 0.75 and 0.90 s, which makes 7; the next would
    // come at 1.05 s.
    EXPECT_EQ(m_haptics->PlayedCount() - start, 7); // now, then every 0.15 s
    EXPECT_EQ(m_haptics->LastPlayed(), HapticType::LightImpact);
    m_haptics->StopContinuousHaptic();
    int stopped = m_haptics->PlayedCount();
    // Long enough for three more pulses had the repeat not been stopped.
    Step(0.5f);
    EXPECT_EQ(m_haptics->PlayedCount(), stopped);
    m_haptics->SetHapticsActive(false);
    m_haptics->HapticHeavyImpact();
    EXPECT_EQ(m_haptics->PlayedCount(), stopped);
}

TEST(SoundContent, TheCommittedSoundsMatchTheirIdListAndEveryFileIsListed) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    EXPECT_NO_THROW(Veko::Sound::SoundManager::ValidateContent());
    Veko::Core::SoundIds ids;
    ASSERT_TRUE(ids.LoadFromResources("SoundIds"));
    auto list = Veko::Sound::SoundManager::LoadSoundList("audio/sounds", ids);
    // Different counts mean that some id has no sound or has more than one.
    EXPECT_EQ(list.size(), ids.Ids.size());
    std::set<std::string> clips;
    for (const SoundAsset& a : list) clips.insert(a.clip);
    // Catches files that no sound uses. The stem drops the extension, because clips are named
    // without it: "gear.ogg" in audio/sfx is compared as "audio/sfx/gear".
    for (const char* folder : {"audio/sfx", "audio/voice"})
        for (const auto& e : std::filesystem::directory_iterator(std::string(SKIDLARK_CONTENT_DIR) + "/" + folder))
            EXPECT_TRUE(clips.count(std::string(folder) + "/" + e.path().stem().string())) << e.path();
    // Ties the announcer's lines to the id list, so a misspelled one fails here and not in the
    // middle of a match.
    for (const std::string& line : Speaker::AllLines()) EXPECT_TRUE(ids.Exists(line)) << line;
}

TEST(SoundContent, ABrokenOrMissingSoundStopsTheStartWithItsName) {
    TestSupport::TempDir tmp("sounds");
    const std::string& root = tmp.path();
    std::filesystem::create_directories(root + "/audio");
    std::filesystem::create_directories(root + "/ids");
    std::ofstream(root + "/ids/SoundIds.json") << R"({"Ids":["a","b"]})";
    std::ofstream(root + "/audio/broken.ogg") << "OggS not really";
    // The temporary root comes first, so its id list with only "a" and "b" is found before the
    // committed one, while clips such as audio/sfx/gear still come from the committed content.
    Engine::Resources::SetRoots({root, SKIDLARK_CONTENT_DIR});
    struct Case {
        const char* list;
        const char* expect;
    };
    // Each list has one fault: an unreadable clip, a missing clip, an unlisted id, an unknown
    // group, a source count of 0, and an id left without a sound. The second string must appear in
    // the error, so whoever reads it learns which entry to mend.
    for (Case c : {Case{R"({"Sounds":[{"id":"a","clip":"audio/broken","soundGroup":"Effects"}]})", "audio/broken.ogg"},
                   Case{R"({"Sounds":[{"id":"a","clip":"audio/gone","soundGroup":"Effects"}]})", "audio/gone"},
                   Case{R"({"Sounds":[{"id":"c","clip":"audio/sfx/gear","soundGroup":"Effects"}]})", "'c' is not in"},
                   Case{R"({"Sounds":[{"id":"a","clip":"audio/sfx/gear","soundGroup":"Loud"}]})", "'Loud'"},
                   Case{R"({"Sounds":[{"id":"a","clip":"audio/sfx/gear","soundGroup":"Effects","maxSources":0}]})",
                        "maxSources"},
                   Case{R"({"Sounds":[{"id":"a","clip":"audio/sfx/gear","soundGroup":"Effects"}]})",
                        "no sound for the id 'b'"}}) {
        // Truncating replaces the previous case's list, and the temporary stream closes at the end
        // of the statement, so the file is complete before it is validated.
        std::ofstream(root + "/audio/list.json", std::ios::trunc) << c.list;
        try {
            Veko::Sound::SoundManager::ValidateContent("audio/list");
            // Reached only when validation accepts the broken list.
            ADD_FAILURE() << c.list;
        } catch (const Engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

// The screens' sounds and taps reach the scene's players.
TEST_F(AudioManagersTest, TheScreensSoundsAndTapsReachTheScenesPlayers) {
    Step(0.2f);
    m_haptics->m_canVibrate = true;
    int before = m_haptics->PlayedCount();
    // These calls name no manager, so they have to find the scene's own haptic and sound managers
    // themselves.
    UISound::Haptic("medium");
    EXPECT_EQ(m_haptics->PlayedCount(), before + 1);
    EXPECT_EQ(m_haptics->LastPlayed(), HapticType::MediumImpact);
    UISound::Play("select");
    EXPECT_EQ(m_sounds->PlayingCount("select"), 1);
}
