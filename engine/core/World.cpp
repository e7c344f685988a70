/*
 * Runs a scene's objects and components through their lifecycle each frame and frees them at the
 * end of it. A component enters through RegisterComponent, is woken by Wake, enabled by CallEnable
 * and queued for Start, and the per-frame hook lists call it only after Start. The frame parts run
 * in the order Frame shows, since they share the Time values, the pending starts and the destroy
 * queues. Hooks may create or destroy things while a list is being walked, so the walks go by
 * index, and removal leaves a null entry or a dead flag. EndFrame then sweeps routines, frees what
 * was queued and closes the holes.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

World* World::s_current = nullptr;

// Worlds nest like a stack: a new one becomes current and remembers the one before it, which the
// destructor puts back.
World::World() : m_previous(s_current) { s_current = this; }

World::~World() {
    // Objects go while the members their hooks reach through this World still exist.
    Clear();
    // A World that is no longer current leaves s_current alone, so it cannot displace a newer one.
    if (s_current == this) s_current = m_previous;
}

GameObject* World::CreateObject(const std::string& name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(this, name);
    GameObject* raw = obj.get();
    // Set before parenting, so the object already counts as under construction when it joins the
    // hierarchy.
    raw->m_building = m_buildDepth > 0;
    if (m_buildDepth > 0) m_built.emplace_back(raw);
    // The index is the slot that the push_back below fills. DestroyNow relies on it to find the
    // owning pointer without a search.
    m_objectIndex[raw] = m_objects.size();
    m_objects.push_back(std::move(obj));
    if (parent) raw->transform()->SetParent(parent, false);
    return raw;
}

void World::BeginBuild(GameObject*) { ++m_buildDepth; }

// Ends one build level and destroys the objects made since the mark. Objects below the mark belong
// to an enclosing build and stay.
void World::AbortBuild(size_t mark) {
    if (m_buildDepth > 0) --m_buildDepth;
    // Newest first, so objects made later go before those they were built on. Handles are used
    // because destroying one object takes its children along, which may be on the list too.
    for (size_t i = m_built.size(); i > mark; --i)
        if (GameObject* o = m_built[i - 1].Get()) DestroyImmediate(o);
    m_built.resize(std::min(mark, m_built.size()));
    if (m_buildDepth == 0) m_built.clear();
}

void World::EndBuild(GameObject* root) {
    if (m_buildDepth > 0) --m_buildDepth;
    if (m_buildDepth == 0) m_built.clear();
    // Only the outermost EndBuild wakes anything; an inner build leaves its objects for the
    // enclosing one.
    if (m_buildDepth > 0 || !root) return;
    // Clear the build flags first so that hooks see a finished tree, then wake in tree order.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->m_building = false;
        order.push_back(o);
        auto& ch = o->transform()->children();
        // Pushed in reverse so that the first child is popped first. A root with children A and B
        // gives root, A, everything under A, then B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    // Awake may destroy objects further down the order, so the list is held as handles and each is
    // checked when its turn comes.
    std::vector<Handle<GameObject>> handles(order.begin(), order.end());
    for (auto& h : handles) {
        GameObject* o = h.Get();
        if (!o || !o->activeInHierarchy()) continue;
        // By index with the size read again each time, because Awake may add components to the
        // same object.
        for (size_t i = 0; i < o->m_components.size(); ++i) Wake(o->m_components[i].get());
    }
}

// Copies the tree parent first inside a build, so no copied component wakes until the whole tree
// stands. The active flag is copied before the components are added.
GameObject* World::Clone(GameObject* original, Transform* parent, bool keepWorldPose) {
    if (!original) return nullptr;
    ++m_buildDepth;
    std::function<GameObject*(GameObject*, Transform*)> copy = [&](GameObject* src, Transform* dstParent) {
        GameObject* o = CreateObject(src->name(), dstParent);
        o->SetTag(src->tag());
        o->SetLayer(src->layer());
        Transform* t = o->transform();
        t->SetLocalPosition(src->transform()->localPosition());
        t->SetLocalRotation(src->transform()->localRotation());
        t->SetLocalScale(src->transform()->localScale());
        if (!src->activeSelf()) o->SetActive(false);
        for (auto& c : src->components()) o->AddComponent(c->Clone());
        for (Transform* ch : src->transform()->children()) copy(ch->gameObject(), t);
        return o;
    };
    GameObject* root = copy(original, parent);
    // Only the world position and rotation are restored; the scale remains the copied local one
    // and so follows the new parent. This comes before EndBuild so that Awake sees the final
    // placement.
    if (keepWorldPose) {
        root->transform()->SetPosition(original->transform()->position());
        root->transform()->SetRotation(original->transform()->rotation());
    }
    EndBuild(root);
    return root;
}

// Lists the component among all components and in the list of each frame hook it may override. A
// hook already known to be the default gets no entry and costs nothing per frame.
void World::RegisterComponent(Component* c) {
    c->m_worldIndex = static_cast<uint32_t>(m_components.size());
    m_components.push_back(c);
    c->m_noHooks |= c->DefaultHooks();
    static constexpr unsigned c_ListHooks[3] = {Component::c_HookFixedUpdate, Component::c_HookUpdate,
                                                Component::c_HookLateUpdate};
    for (int i = 0; i < 3; ++i)
        if (c->MayOverride(c_ListHooks[i])) {
            c->m_hookIndex[i] = static_cast<uint32_t>(m_hookLists[i].size());
            m_hookLists[i].push_back(c);
        }
}

namespace {
// Clears c's entry of a list at its noted place (searching only if the note is stale).
void ClearEntry(std::vector<Component*>& list, Component* c, uint32_t& index) {
    if (index < list.size() && list[index] == c) {
        list[index] = nullptr;
    } else if (index != UINT32_MAX) {
        auto at = std::find(list.begin(), list.end(), c);
        if (at != list.end()) *at = nullptr;
    }
    index = UINT32_MAX; // not listed
}
} // namespace

void World::ForgetComponent(Component* c) {
    ClearEntry(m_components, c, c->m_worldIndex);
    for (int k = 0; k < 3; ++k) ClearEntry(m_hookLists[k], c, c->m_hookIndex[k]);
}

// Runs BindNodes, Awake and then, if the component is active, OnEnable. The flag is set first so
// that a nested call cannot wake it twice.
void World::Wake(Component* c) {
    if (c->m_awoken || c->m_destroyQueued) return;
    c->m_awoken = true;
    // BindNodes and Awake may destroy the component, so the handle is tested after each before c
    // is touched again.
    Handle<Component> h(c);
    c->BindNodes();
    if (!h) return;
    c->Awake();
    if (!h) return;
    if (c->m_enabled && c->m_gameObject->activeInHierarchy() && !c->m_gameObject->IsDestroyed()) CallEnable(c);
}

// m_enabledCalled pairs the hooks: OnEnable runs once until CallDisable clears the flag, however
// often the active state is reported. A component not yet awake is refused, and Wake calls back
// here after Awake.
void World::CallEnable(Component* c) {
    if (c->m_enabledCalled || !c->m_awoken) return;
    c->m_enabledCalled = true;
    c->OnEnable();
    QueueStart(c);
}

void World::CallDisable(Component* c) {
    if (!c->m_enabledCalled) return;
    c->m_enabledCalled = false;
    // Routines end before OnDisable runs. Pending invokes are left alone and still fire while the
    // component is disabled.
    StopRoutines(c);
    c->OnDisable();
}

void World::QueueStart(Component* c) {
    if (c->m_started || c->m_startQueued) return;
    c->m_startQueued = true;
    // Re-enabling before Start has run adds no second entry, thanks to m_startQueued.
    m_pendingStart.push_back(c);
}

void World::RunStarts() {
    // Start may create objects whose Start also runs here.
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i];
        if (!c) continue;
        // Cleared even if Start is not run below: a component that is inactive now leaves the
        // queue, and its next CallEnable can queue it again.
        c->m_startQueued = false;
        if (!c->m_started && c->isActiveAndEnabled()) {
            c->m_started = true;
            c->Start();
        }
    }
    m_pendingStart.clear();
}

void World::ForEachComponent(int hook) {
    static constexpr void (Component::*c_Hooks[3])() = {&Component::FixedUpdate, &Component::Update,
                                                        &Component::LateUpdate};
    // The hook number is also its bit in m_noHooks: hook 2, LateUpdate, tests bit 4.
    const unsigned bit = 1u << hook;
    auto& list = m_hookLists[hook];
    // The count is taken up front, so components added by a hook wait for the next pass.
    const size_t n = list.size();
    bool prune = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) continue;
        if (c->m_noHooks & bit) {
            // Dropping the entry now would shift the ones still to be visited, so it waits until
            // the loop is over.
            prune = true;
            continue;
        }
        // isActiveAndEnabled, read in place: this loop runs over every hooked component.
        if (c->m_started && c->m_enabled && !c->m_destroyQueued && c->m_gameObject &&
            c->m_gameObject->m_activeInHierarchy)
            (c->*c_Hooks[hook])();
    }
    // Entries still in the list are alive (destruction clears them), so their flags can be read.
    if (prune) {
        std::erase_if(list, [bit, hook](Component* c) {
            if (!c || !(c->m_noHooks & bit)) return false;
            c->m_hookIndex[hook] = Component::c_NotListed;
            return true;
        });
        // Erasing moved later entries forward, so their noted places are written again for
        // ClearEntry. Null holes stay for Compact.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]) list[i]->m_hookIndex[hook] = static_cast<uint32_t>(i);
    }
}

void World::BeginFrame(float realDt) {
    Time::unscaledDeltaTime = realDt;
    Time::unscaledTime += realDt;
    Time::realtimeSinceStartup = Time::unscaledTime;
    // The cap applies before the scale: a 0.5 s stall with a maximum of 0.1 and a scale of 2 gives
    // 0.2. It also bounds how many fixed steps a stall can cause, while the unscaled clock takes
    // the full 0.5.
    float dt = std::min(realDt, Time::maximumDeltaTime) * Time::timeScale;
    Time::deltaTime = dt;
    Time::time += dt;
    Time::frameCount++;
    RunStarts();
}

void World::RunFixedSteps() {
    m_fixedAccumulator += Time::deltaTime;
    const double step = Time::fixedDeltaTime;
    const float frameDelta = Time::deltaTime;
    // Time left over carries to the next frame: with a step of 0.02, a frame of 0.05 runs two
    // steps and keeps 0.01. The small tolerance stops rounding from delaying a step that is just
    // due.
    while (m_fixedAccumulator >= step - 1e-7) {
        m_fixedAccumulator -= step;
        Time::fixedTime += step;
        Time::inFixedStep = true;
        // Hooks reading deltaTime in a fixed step get the step length; the frame's value is put
        // back after each step.
        Time::deltaTime = Time::fixedDeltaTime;
        ForEachComponent(0);
        if (m_stepper) m_stepper->Step(Time::fixedDeltaTime);
        Time::inFixedStep = false;
        Time::deltaTime = frameDelta;
    }
    // Objects made during the fixed steps get their Start before this frame's Update.
    RunStarts();
}

void World::RunUpdate() {
    ForEachComponent(1);
    ResumeRoutines(false);
    RunInvokes();
}

void World::RunLateUpdate() { ForEachComponent(2); }

void World::EndFrame() {
    ResumeRoutines(true);
    FlushDestroyed();
    Compact();
}

void World::Frame(float realDt) {
    BeginFrame(realDt);
    RunFixedSteps();
    RunUpdate();
    RunLateUpdate();
    if (onRender) onRender();
    EndFrame();
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner->isActiveAndEnabled()) {
        Log::Warning("[Routine] " + owner->name() + ": a routine cannot start on an inactive or disabled component");
        h.destroy();
        return {};
    }
    uint64_t id = ++m_nextRoutineId;
    m_routines.push_back({id, owner, h, false});
    Resume(m_routines.back());
    return {id};
}

void World::Resume(RoutineEntry& entry) {
    // Id and handle are copied out because the resumed code may start routines and move the
    // entries, leaving the reference dangling.
    uint64_t id = entry.id;
    Routine::Handle h = entry.handle;
    h.resume();
    // The vector may have grown during the resume: find the entry again.
    if (h.done()) {
        for (auto& r : m_routines)
            if (r.id == id) r.dead = true;
    }
}

bool World::RoutineDue(RoutineEntry& r, bool endOfFrame) const {
    const RoutineWait& w = r.handle.promise().wait;
    // The end-of-frame pass resumes only EndOfFrame waits, and the Update pass never does, so no
    // single wait is due in both.
    if (endOfFrame) return w.kind == WaitKind::EndOfFrame;
    switch (w.kind) {
    case WaitKind::None: return true;
    case WaitKind::GameTime: return Time::time >= w.until - 1e-9;
    case WaitKind::RealTime: return Time::unscaledTime >= w.until - 1e-9;
    // A wait holding frame 10 is due from frame 11 on.
    case WaitKind::NextFrame: return Time::frameCount > w.frame;
    case WaitKind::EndOfFrame: return false;
    // An empty predicate is never due; such a routine waits until it is stopped.
    case WaitKind::Until: return w.predicate && w.predicate();
    case WaitKind::Routine: return !IsRoutineRunning({w.routineId});
    }
    return true;
}

void World::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass have already run to their first wait, so they are left for
    // a later pass.
    const size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_routines[i].dead) continue;
        if (!RoutineDue(m_routines[i], endOfFrame)) continue;
        if (m_routines[i].dead) continue; // a predicate may stop routines
        // Reset before resuming, so a suspension that sets no new wait counts as None and is due
        // in the next Update pass.
        m_routines[i].handle.promise().wait = {};
        RoutineEntry copy = m_routines[i];
        Resume(copy);
    }
    // Sweep finished and stopped routines; none is executing here.
    for (auto& r : m_routines)
        if (r.dead && r.handle) {
            r.handle.destroy();
            r.handle = nullptr;
        }
    std::erase_if(m_routines, [](const RoutineEntry& r) { return r.dead; });
}

void World::StopRoutine(RoutineId id) {
    // Only marked: the routine may be the one now executing, and destroying a running coroutine is
    // undefined. ResumeRoutines frees the handle in its sweep.
    for (auto& r : m_routines)
        if (r.id == id.id) r.dead = true;
}

void World::StopRoutines(Component* owner) {
    for (auto& r : m_routines)
        if (r.owner == owner) r.dead = true;
}

bool World::IsRoutineRunning(RoutineId id) const {
    for (auto& r : m_routines)
        if (r.id == id.id) return !r.dead;
    return false;
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (auto& r : m_routines) n += r.dead ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------- invokes

void World::AddInvoke(Component* owner, const std::string& name, float delay, float rate, std::function<void()> fn) {
    // A negative delay counts as zero, so the call is due at the next RunInvokes.
    m_invokes.push_back({owner, name, Time::time + std::max(0.0f, delay), rate, std::move(fn), false});
}

void World::CancelInvokes(Component* owner, const std::string* name) {
    for (auto& inv : m_invokes)
        if (inv.owner == owner && (!name || inv.name == *name)) inv.dead = true;
}

bool World::IsInvoking(const Component* owner, const std::string& name) const {
    for (auto& inv : m_invokes)
        if (!inv.dead && inv.owner == owner && inv.name == name) return true;
    return false;
}

void World::RunInvokes() {
    const size_t n = m_invokes.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_invokes[i].dead || Time::time < m_invokes[i].due - 1e-9) continue;
        // Copied because the call may add invokes and reallocate the vector that holds the
        // function being run.
        std::function<void()> fn = m_invokes[i].fn;
        if (m_invokes[i].rate > 0.0f)
            m_invokes[i].due += m_invokes[i].rate;
        else
            m_invokes[i].dead = true;
        fn();
    }
    std::erase_if(m_invokes, [](const InvokeEntry& e) { return e.dead; });
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject* object) {
    if (!object || object->m_destroyed) return;
    object->SetActive(false);
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->m_destroyed = true;
        for (auto& c : o->m_components) c->m_destroyQueued = true;
        for (Transform* ch : o->transform()->children()) stack.push_back(ch->gameObject());
    }
    m_destroyQueue.push_back(object);
    // During Clear there is no later frame to wait for, so the queue is flushed at once.
    if (m_clearing) FlushDestroyed();
}

void World::Destroy(Component* component) {
    if (!component || component->m_destroyQueued) return;
    // Runs while the component is not yet marked as queued, so OnDisable still sees it as live.
    CallDisable(component);
    component->m_destroyQueued = true;
    m_componentDestroyQueue.push_back(component);
}

void World::DestroyImmediate(GameObject* object) {
    if (!object) return;
    if (!object->m_destroyed) {
        object->SetActive(false);
        object->m_destroyed = true;
    }
    DestroyNow(object);
}

void World::DestroyNow(GameObject* object) {
    auto it = m_objectIndex.find(object);
    // The pointer is only looked up, not followed, so an object that was queued and then destroyed
    // by other means can be passed here.
    if (it == m_objectIndex.end()) return; // already gone
    // A copy, because each child detaches itself from this object's list as it is destroyed.
    auto kids = object->transform()->children();
    for (Transform* ch : kids) {
        ch->gameObject()->m_destroyed = true;
        DestroyNow(ch->gameObject());
    }
    // Hooks run for all the components before any is forgotten, so one component's OnDestroy can
    // still reach its siblings.
    for (auto& c : object->m_components) {
        CallDisable(c.get());
        if (c->m_awoken) c->OnDestroy();
        StopRoutines(c.get());
        CancelInvokes(c.get(), nullptr);
    }
    // Every reference is dropped after the last OnDestroy, which also catches an invoke that a
    // sibling's hook added meanwhile.
    for (auto& c : object->m_components) {
        ForgetComponent(c.get());
        for (auto& p : m_pendingStart)
            if (p == c.get()) p = nullptr;
        for (auto& r : m_routines)
            if (r.owner == c.get()) r.owner = nullptr;
        for (auto& inv : m_invokes)
            if (inv.owner == c.get()) inv.dead = true;
    }
    m_componentsDirty = true;
    object->transform()->DetachFromParent();
    size_t index = m_objectIndex[object];
    m_objectIndex.erase(object);
    // The slot stays as an empty hole, so the other indices in m_objectIndex remain right until
    // Compact.
    m_objects[index].reset();
}

void World::FlushDestroyed() {
    // Destruction may queue more (OnDestroy destroying another object).
    while (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty()) {
        // The queue is moved out first, so a hook can queue more without disturbing this loop; the
        // outer loop picks that up.
        auto objects = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (GameObject* o : objects) DestroyNow(o);
        auto comps = std::move(m_componentDestroyQueue);
        m_componentDestroyQueue.clear();
        for (Component* c : comps) {
            // Skip components whose object went away in the same flush.
            bool alive = false;
            // Compares addresses only, because c may already have been freed along with its
            // object.
            for (Component* k : m_components)
                if (k == c) alive = true;
            if (!alive) continue;
            if (c->m_awoken) c->OnDestroy();
            StopRoutines(c);
            CancelInvokes(c, nullptr);
            ForgetComponent(c);
            for (auto& p : m_pendingStart)
                if (p == c) p = nullptr;
            GameObject* owner = c->m_gameObject;
            auto& list = owner->m_components;
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& u) { return u.get() == c; }), list.end());
            m_componentsDirty = true;
        }
    }
}

void World::Compact() {
    if (!m_componentsDirty) return;
    // Closes the holes of a list, noting the new places of the entries after the first one.
    auto close = [](std::vector<Component*>& list, auto&& note) {
        auto first = std::find(list.begin(), list.end(), nullptr);
        if (first == list.end()) return;
        const size_t from = static_cast<size_t>(first - list.begin());
        // std::remove keeps the order of the remaining entries, which is the order the hooks run
        // in.
        list.erase(std::remove(first, list.end(), nullptr), list.end());
        for (size_t i = from; i < list.size(); ++i) note(list[i], static_cast<uint32_t>(i));
    };
    close(m_components, [](Component* c, uint32_t i) { c->m_worldIndex = i; });
    for (int k = 0; k < 3; ++k) close(m_hookLists[k], [k](Component* c, uint32_t i) { c->m_hookIndex[k] = i; });
    size_t w = 0;
    // The index already names the place of every object before the first hole.
    for (size_t r = 0; r < m_objects.size(); ++r) {
        if (!m_objects[r]) continue;
        // Objects past a hole move down and get a new index: slots A, empty, B become A, B, with
        // B's index going from 2 to 1.
        if (w != r) {
            m_objects[w] = std::move(m_objects[r]);
            m_objectIndex[m_objects[w].get()] = w;
        }
        ++w;
    }
    m_objects.resize(w);
    m_componentsDirty = false;
}

void World::Clear() {
    m_clearing = true;
    // Handles: destroying one root flushes the queue, which may free roots listed later
    // (an object destroyed earlier and then moved to the root).
    std::vector<Handle<GameObject>> roots;
    for (GameObject* root : Roots()) roots.emplace_back(root);
    for (auto& root : roots)
        if (GameObject* r = root.Get()) Destroy(r);
    FlushDestroyed();
    m_clearing = false;
    // Frees the coroutines still listed, stopped ones included. None of them may be executing, so
    // Clear must not be called from inside a routine.
    for (auto& r : m_routines)
        if (r.handle) r.handle.destroy();
    m_routines.clear();
    m_invokes.clear();
    m_pendingStart.clear();
    m_componentsDirty = true;
    Compact();
}

// ---------------------------------------------------------------- queries

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (o && !o->transform()->parent()) out.push_back(o.get());
    return out;
}

GameObject* World::Find(const std::string& path) const {
    // For "Arena/Spawner" this is "Arena", and the rest goes to Transform::Find. Without a slash
    // it is the whole path.
    std::string first = path.substr(0, path.find('/'));
    for (auto& o : m_objects) {
        if (!o || o->transform()->parent() || o->name() != first || o->IsDestroyed()) continue;
        if (first.size() == path.size()) return o.get();
        // If the rest is not found here, the search goes on, since another root may have the same
        // name.
        if (Transform* t = o->transform()->Find(path.substr(first.size() + 1))) return t->gameObject();
    }
    return nullptr;
}

void World::BroadcastPause(bool paused) {
    // The size is read again each time, so a component added by a handler is reached as well if it
    // is active.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}
void World::BroadcastFocus(bool focused) {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
}
void World::BroadcastQuit() {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->isActiveAndEnabled()) c->OnApplicationQuit();
}

} // namespace Engine
