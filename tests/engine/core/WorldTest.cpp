// Lifecycle order, deferred destruction, handles, routines, invokes and events.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestUtil.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {
// One list shared by the hooks of the test components, so it shows the order of calls between
// objects as well as within one. It outlives each test; many tests also clear it halfway to look
// at one phase alone.
std::vector<std::string> g_calls;

class Recorder : public ComponentT<Recorder> {
public:
    static constexpr const char* c_TypeName = "TestRecorder";
    // Tells objects apart in the list: "a.Awake" against "b.Awake". A component given no tag
    // records as "r", and a tag set after AddComponent counts only for the calls that follow.
    std::string tag = "r";
    void Deserialize(const Fields& f) override { f.Get("tag", tag); }
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(tag + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};
// Recorder is the one class here that a template creates by its type name, "TestRecorder"; the
// others are added in code.
REGISTER_COMPONENT(Recorder)

class Runner : public ComponentT<Runner> {
public:
    static constexpr const char* c_TypeName = "TestRunner";
    std::vector<std::string> log;
    bool flag = false;
    // The line before the wait shows whether a routine runs at once when started. The body writes
    // to the component's own log, so it must not be resumed once the component is gone.
    Routine Timed(float s) {
        log.push_back("begin");
        co_await WaitForSeconds(s);
        log.push_back("game:" + std::to_string(Time::frameCount));
    }
    Routine Real(float s) {
        co_await WaitForSecondsRealtime(s);
        log.push_back("real:" + std::to_string(Time::frameCount));
    }
    Routine Owning(std::shared_ptr<int> token) {
        // The predicate owns a reference: the wait must release it exactly once.
        co_await WaitUntil([keep = std::move(token), this] { return flag && *keep == 1; });
        log.push_back("owning");
    }
    // Passes through three kinds of wait in turn. The frame count is logged as a difference, so
    // "next:1" means resumed exactly one frame later, whatever frame the test began on.
    Routine Frames() {
        long long f0 = Time::frameCount;
        co_await NextFrame();
        log.push_back("next:" + std::to_string(Time::frameCount - f0));
        co_await EndOfFrame();
        log.push_back("eof");
        co_await WaitUntil([this] { return flag; });
        log.push_back("until");
    }
};

// A base that is not a ComponentT overrides Update for the classes made from it.
class UpdatingBase : public Component {
public:
    // Logged without a tag, so a call reads the same whichever derived class it came through.
    void Update() override { g_calls.push_back("base.Update"); }
};
// Declares no hook itself. Its Update comes from the class in between, so a check that looked at
// ViaBase's own members alone would wrongly conclude it has none.
class ViaBase : public ComponentT<ViaBase, UpdatingBase> {
public:
    static constexpr const char* c_TypeName = "TestViaBase";
};
class TriggerOnly : public ComponentT<TriggerOnly> {
public:
    static constexpr const char* c_TypeName = "TestTriggerOnly";
    void OnTriggerEnter(Collider*) override { g_calls.push_back("trigger"); }
};

// An interface beside Component, as the car's driver seat is: look-ups cross to it.
class Seat {
public:
    virtual ~Seat() = default;
    // Reading 7 through a found Seat pointer shows the pointer was adjusted to the Seat part of
    // the object; the Component address taken as a Seat would read something else.
    int seat = 7;
};
class Seated : public ComponentT<Seated, UpdatingBase>, public Seat {
public:
    static constexpr const char* c_TypeName = "TestSeated";
};

class WorldTest : public TestSupport::WorldFixture {
protected:
    // The base set-up goes first, and the clear after it, so a test starts with an empty list
    // whatever earlier tests or the set-up recorded.
    void SetUp() override {
        WorldFixture::SetUp();
        g_calls.clear();
    }
};
} // namespace

TEST_F(WorldTest, HooksRunInLifecycleOrderAndStartFollowsEveryAwakeOfAnInstantiation) {
    Json node;
    ASSERT_TRUE(Json::Parse(R"({"name":"A","components":[{"type":"TestRecorder","tag":"a"}],
        "children":[{"name":"B","components":[{"type":"TestRecorder","tag":"b"}]}]})",
                            node));
    // Awake and OnEnable run inside this call, object by object with the parent first. Start is
    // held back for the next frame, so a Start can count on every Awake of the new tree having
    // run.
    GameObject* a = Templates::Instantiate(node, "inline", nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_calls.clear();
    Frames(1, 0.02f); // exactly one physics step
    // Each phase passes through both objects before the next begins: both Starts, then the physics
    // step, then Update, then LateUpdate.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                 "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    g_calls.clear();
    // Destroy disables the whole subtree at once, parent first, but frees nothing yet, which is
    // why a can still be asked whether it is active. OnDestroy later runs the other way, child
    // before parent.
    Component::Destroy(a);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.OnDisable", "b.OnDisable"}));
    EXPECT_FALSE(a->activeInHierarchy());
    g_calls.clear();
    Frames(1);
    // Destroyed objects get no more frame calls; OnDestroy comes at the end of the frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.OnDestroy", "a.OnDestroy"}));
}

TEST_F(WorldTest, InactiveObjectsGetNoCallsUntilActivated) {
    GameObject* go = m_world->CreateObject("X");
    go->SetActive(false);
    // Added while the object is already inactive, so even Awake has to wait for the activation.
    go->AddComponent<Recorder>();
    Frames(2);
    EXPECT_TRUE(g_calls.empty());
    go->SetActive(true);
    Frames(1);
    // Only the first three calls are fixed here, since updates of the same frame follow them. The
    // assert stops the test before a short list is indexed.
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0], "r.Awake");
    EXPECT_EQ(g_calls[1], "r.OnEnable");
    EXPECT_EQ(g_calls[2], "r.Start");
}

TEST_F(WorldTest, HooksAClassDoesNotOverrideAreKnownBeforeItsFirstCall) {
    GameObject* go = m_world->CreateObject("X");
    go->SetActive(false);
    // The object stays inactive while the hooks are asked about, so no hook has run yet and the
    // answers cannot come from having watched a call.
    Component* via = go->AddComponent<ViaBase>();
    Component* trigger = go->AddComponent<TriggerOnly>();
    Component* all = go->AddComponent<Recorder>();
    struct Case {
        Component* c;
        unsigned hook;
        bool may;
    };
    const Case cases[] = {
        {via, Component::c_HookUpdate, true}, // overridden by the base
        {via, Component::c_HookFixedUpdate, false},     {via, Component::c_HookLateUpdate, false},
        {via, Component::c_HookTriggerEnter, false},    {trigger, Component::c_HookTriggerEnter, true},
        {trigger, Component::c_HookTriggerExit, false}, {trigger, Component::c_HookCollisionStay, false},
        {trigger, Component::c_HookUpdate, false},      {all, Component::c_HookFixedUpdate, true},
        {all, Component::c_HookUpdate, true},           {all, Component::c_HookLateUpdate, true},
    };
    for (const Case& k : cases) EXPECT_EQ(k.c->MayOverride(k.hook), k.may) << k.c->TypeName() << " hook " << k.hook;
    go->SetActive(true);
    // The answers must not cost a real call: over one frame with one physics step, the inherited
    // Update and the Recorder's FixedUpdate each arrive once.
    Frames(1, 0.02f);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "base.Update"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.FixedUpdate"), 1);
}

// Look-ups find what dynamic_cast finds, by base class or a second base, every time asked.
TEST_F(WorldTest, ComponentLookUpsFindBasesAndInterfacesAsACastWould) {
    GameObject* a = m_world->CreateObject("A");
    a->AddComponent<Recorder>();
    auto* seated = a->AddComponent<Seated>();
    a->AddComponent<ViaBase>();
    // The second round repeats the same questions, so an answer remembered from the first has to
    // be as right as a fresh one, the null for a missing type included.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a->GetComponent<Seated>(), seated);
        // Seated and ViaBase both derive from UpdatingBase. The single look-up gives the one added
        // first, while the plural one below gives both.
        EXPECT_EQ(a->GetComponent<UpdatingBase>(), static_cast<UpdatingBase*>(seated));
        EXPECT_EQ(a->GetComponent<Seat>(), static_cast<Seat*>(seated));
        EXPECT_EQ(a->GetComponent<Seat>()->seat, 7);
        EXPECT_EQ(a->GetComponents<UpdatingBase>().size(), 2u);
        EXPECT_EQ(a->GetComponents<Seat>().size(), 1u);
        EXPECT_EQ(a->GetComponent<TriggerOnly>(), nullptr);
    }
}

TEST_F(WorldTest, ClearingTheSceneCopesWithADestroyedObjectMovedToTheRoot) {
    GameObject* parent = m_world->CreateObject("Parent");
    GameObject* child = m_world->CreateObject("Child", parent->transform());
    child->AddComponent<Recorder>();
    Component::Destroy(child);
    child->transform()->SetParent(nullptr); // now a root, already queued for destruction
    m_world->CreateObject("Other");
    // Clear can now meet the child twice, as a root and as an entry waiting for destruction. The
    // count of one OnDestroy catches both a second destruction and a skipped one.
    m_world->Clear();
    EXPECT_EQ(m_world->ObjectCount(), 0u);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.OnDestroy"), 1);
}

// Objects destroyed over several frames, from the front, the middle and the end of the
// lists: the others keep their order of calls, and each later destruction (which finds its
// entries by the places noted when the lists were closed up) takes out exactly its own.
TEST_F(WorldTest, DestructionsOverFramesKeepTheOthersInOrder) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 10; ++i) {
        GameObject* go = m_world->CreateObject("O" + std::to_string(i));
        go->AddComponent<Recorder>()->tag = std::to_string(i);
        objects.push_back(go);
    }
    Frames(1);
    std::vector<int> alive = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Takes the middle, the front and the end, then 5 from the middle of what is left (1 2 3 5 6 7
    // 8) and 1 from its new front, leaving 2 3 6 7 8.
    for (int gone : {4, 0, 9, 5, 1}) {
        Component::Destroy(objects[static_cast<size_t>(gone)]);
        // This frame carries out the destruction. The list is cleared after it, so the next frame
        // shows the survivors alone.
        Frames(1);
        std::erase(alive, gone);
        g_calls.clear();
        Frames(1);
        std::vector<std::string> expected;
        expected.reserve(alive.size());
        for (int i : alive) expected.push_back(std::to_string(i) + ".Update");
        std::vector<std::string> updates;
        // The dot in the suffix matters: without it "3.FixedUpdate" and "3.LateUpdate" would match
        // too.
        for (const std::string& c : g_calls)
            if (c.ends_with(".Update")) updates.push_back(c);
        EXPECT_EQ(updates, expected) << "after destroying " << gone;
        EXPECT_EQ(m_world->ObjectCount(), alive.size());
        EXPECT_NE(m_world->Find("O" + std::to_string(alive.back())), nullptr);
    }
    // One added after the closings goes last.
    m_world->CreateObject("Late")->AddComponent<Recorder>()->tag = "late";
    Frames(1);
    g_calls.clear();
    Frames(1);
    ASSERT_FALSE(g_calls.empty());
    // LateUpdate is the last phase, so the final call of a frame belongs to the last object in
    // order.
    EXPECT_EQ(g_calls.back(), "late.LateUpdate");
}

TEST_F(WorldTest, HandleReadsEmptyAfterDeferredDestroy) {
    GameObject* go = m_world->CreateObject("X");
    Recorder* r = go->AddComponent<Recorder>();
    Handle<GameObject> hg(go);
    Handle<Recorder> hr(r);
    Component::Destroy(go);
    // After the next frame go and r dangle; only the handles may be asked. The component's handle
    // empties together with its object's.
    EXPECT_TRUE(hg); // still there until the end of the frame
    Frames(1);
    EXPECT_FALSE(hg);
    EXPECT_FALSE(hr);
    EXPECT_EQ(hr.Get(), nullptr);
}

TEST_F(WorldTest, FixedStepsFollowScaledTime) {
    GameObject* go = m_world->CreateObject("X");
    go->AddComponent<Recorder>();
    // A frame of no length gets the first-frame calls out of the way without adding game time.
    Frames(1, 0.0f);
    auto countFixed = [] {
        int n = 0;
        for (auto& c : g_calls) n += c == "r.FixedUpdate";
        return n;
    };
    g_calls.clear();
    Frames(60); // one second: 50 steps of 0.02
    // One step of slack, because 60 frames do not divide evenly into steps of 0.02. At a scale of
    // 0.2 the same second holds 0.2 s of game time, so 10 steps; at zero the count must be exact.
    EXPECT_NEAR(countFixed(), 50, 1);
    g_calls.clear();
    Time::timeScale = 0.2f;
    Frames(60);
    EXPECT_NEAR(countFixed(), 10, 1);
    g_calls.clear();
    Time::timeScale = 0.0f;
    Frames(60);
    EXPECT_EQ(countFixed(), 0);
}

TEST_F(WorldTest, RoutinesWaitOnGameTimeRealTimeFramesAndPredicates) {
    GameObject* go = m_world->CreateObject("X");
    Runner* r = go->AddComponent<Runner>();
    Frames(1);
    r->StartRoutine(r->Timed(0.5f));
    r->StartRoutine(r->Real(0.5f));
    EXPECT_EQ(r->log, std::vector<std::string>{"begin"}); // ran at once to its first wait
    Time::timeScale = 0.0f; // paused: the game-time wait holds, the real-time one does not
    Frames(60);
    ASSERT_EQ(r->log.size(), 2u);
    EXPECT_EQ(r->log[1].rfind("real:", 0), 0u);
    Time::timeScale = 0.5f; // half speed: 0.5 s of game time takes 1 s
    // 50 frames at half speed give about 0.42 s of game time, short of 0.5; the 12 after them
    // bring it to about 0.52.
    Frames(50);
    EXPECT_EQ(r->log.size(), 2u);
    Frames(12);
    EXPECT_EQ(r->log.size(), 3u);

    r->log.clear();
    Time::timeScale = 1.0f;
    r->StartRoutine(r->Frames());
    Frames(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"next:1", "eof"}));
    // With flag still false the predicate holds the routine, however many frames pass.
    Frames(3);
    EXPECT_EQ(r->log.size(), 2u);
    r->flag = true;
    Frames(1);
    EXPECT_EQ(r->log.back(), "until");
}

TEST_F(WorldTest, AWaitWhosePredicateOwnsStateReleasesItOnce) {
    GameObject* go = m_world->CreateObject("X");
    Runner* r = go->AddComponent<Runner>();
    Frames(1);
    auto token = std::make_shared<int>(1);
    r->StartRoutine(r->Owning(token));
    Frames(3);
    // The waiting routine holds the token beside the test's own reference. Back at exactly one
    // below, the predicate's copy was let go; a leak would leave the count higher.
    EXPECT_GT(token.use_count(), 1);
    r->flag = true;
    Frames(1);
    EXPECT_EQ(r->log, std::vector<std::string>{"owning"});
    Frames(1);
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(WorldTest, RoutinesStopWhenTheOwnerIsDisabledOrDestroyed) {
    GameObject* go = m_world->CreateObject("X");
    Runner* r = go->AddComponent<Runner>();
    Frames(1);
    RoutineId id = r->StartRoutine(r->Timed(0.1f));
    EXPECT_TRUE(r->IsRoutineRunning(id));
    r->SetEnabled(false);
    // Far longer than the 0.1 s wait, so a routine merely left running would have logged its
    // second line. Enabling the component again does not bring it back.
    Frames(30);
    EXPECT_EQ(r->log, std::vector<std::string>{"begin"});
    EXPECT_FALSE(r->IsRoutineRunning(id));
    r->SetEnabled(true);
    // Ten seconds cannot pass in two frames, so a count of zero can only come from the
    // destruction.
    r->StartRoutine(r->Timed(10.0f));
    Component::Destroy(go);
    Frames(2);
    EXPECT_EQ(m_world->RoutineCount(), 0u);
}

TEST_F(WorldTest, InvokesFireOnceRepeatAndCancelByName) {
    GameObject* go = m_world->CreateObject("X");
    Runner* r = go->AddComponent<Runner>();
    int once = 0, rep = 0, cancelled = 0;
    r->Invoke("once", 0.5f, [&] { ++once; });
    r->InvokeRepeating("rep", 0.0f, 0.25f, [&] { ++rep; });
    r->Invoke("cancel", 0.2f, [&] { ++cancelled; });
    r->CancelInvoke("cancel");
    EXPECT_TRUE(r->IsInvoking("once"));
    EXPECT_FALSE(r->IsInvoking("cancel"));
    // Just over one second: the repeating call is due at 0, 0.25, 0.5, 0.75 and 1.0, hence five,
    // give or take one at the edges.
    Frames(61);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_NEAR(rep, 5, 1);
    // Without a name it cancels everything the component still has pending.
    r->CancelInvoke();
    int before = rep;
    Frames(60);
    EXPECT_EQ(rep, before);
}

TEST(EventTest, SubscriptionsDuringDispatchAreSafe) {
    Event<int> ev;
    std::vector<std::string> calls;
    // Declared ahead of first because its handler captures them by reference. All the tokens come
    // after ev, so they are destroyed before it.
    Subscription second;
    Subscription late;
    Subscription first = ev.Subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        second.Reset(); // removing a later handler during the dispatch
        late = ev.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    second = ev.Subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    // The first handler drops second and adds late while this dispatch is under way. Neither may
    // run in it: the removed one is skipped and the new one waits for the next Invoke.
    ev.Invoke(1);
    EXPECT_EQ(calls, std::vector<std::string>{"first1"});
    calls.clear();
    // Without this, the next Invoke would run the first handler again and replace late.
    first.Reset();
    ev.Invoke(2);
    EXPECT_EQ(calls, std::vector<std::string>{"late2"});
    {
        Subscription scoped = ev.Subscribe([&](int) { calls.push_back("scoped"); });
    }
    calls.clear();
    ev.Invoke(3);
    EXPECT_EQ(calls, std::vector<std::string>{"late3"}); // the token ended with its scope
}

// The log keeps its last lines only, as many as it is told (a long simulator batch keeps few).
TEST(LogTest, KeepsTheLastLinesItIsToldTo) {
    Engine::Log::SetKeep(3);
    // Lines written by earlier tests have lower indices, so reading from here leaves them out.
    const uint64_t first = Engine::Log::NextIndex();
    for (int i = 0; i < 5; ++i) Engine::Log::Write(Engine::LogLevel::Info, "line " + std::to_string(i));
    std::vector<Engine::LogLine> kept = Engine::Log::Since(first);
    // Put back before the assert, which would leave the test on failure and keep the short limit
    // for later tests.
    Engine::Log::SetKeep(Engine::Log::c_Keep);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().text, "line 2");
    EXPECT_EQ(kept.back().text, "line 4");
    // Dropping old lines does not renumber the rest: the fifth line written keeps index first + 4.
    EXPECT_EQ(kept.back().index, first + 4);
}
