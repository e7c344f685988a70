#pragma once
// The scene: owns every GameObject, drives the frame (lifecycle hooks, fixed steps,
// routines, delayed calls) and the deferred destruction. One World is current at a time;
// tests make their own.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Engine {

// Something stepped once per fixed step after FixedUpdate (the physics world).
class IFixedStepper {
public:
    virtual ~IFixedStepper() = default;
    virtual void Step(float dt) = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current() { return s_current; }

    GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
    // Deep copy of a live object (its components cloned), placed under parent.
    GameObject* Clone(GameObject* original, Transform* parent, bool keepWorldPose = false);

    // Begins/ends a batch in which new components are not woken; EndBuild wakes them in
    // tree order (Awake then OnEnable per component) so Start comes after every Awake.
    void BeginBuild(GameObject* root);
    void EndBuild(GameObject* root);
    // Objects made since the mark; AbortBuild destroys them at once (a template that failed).
    size_t BuildMark() const { return m_built.size(); }
    void AbortBuild(size_t mark);

    // Runs one frame of realDt seconds of real time.
    void Frame(float realDt);
    // Parts of a frame, for drivers that need to interleave (rendering, tests).
    void BeginFrame(float realDt);
    void RunFixedSteps();
    void RunUpdate();
    void RunLateUpdate();
    void EndFrame();

    void SetFixedStepper(IFixedStepper* stepper) { m_stepper = stepper; }
    IFixedStepper* fixedStepper() const { return m_stepper; }
    // Hands the stepper to the world, which destroys it after all of its objects (the
    // physics world made on first use by a body or collider).
    void AdoptFixedStepper(std::unique_ptr<IFixedStepper> stepper) {
        m_ownedStepper = std::move(stepper);
        m_stepper = m_ownedStepper.get();
    }
    // Called after LateUpdate with the frame's world (rendering).
    std::function<void()> onRender;

    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    // Destroys everything now (OnDisable and OnDestroy run).
    void Clear();

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : m_components)
            if (c && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : m_components)
            if (c && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    GameObject* Find(const std::string& path) const;
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return m_objectIndex.size(); }

    // Sends OnApplicationPause / OnApplicationFocus / OnApplicationQuit to every active component.
    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    // Routines and invokes (used by Component).
    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(Component* owner);
    bool IsRoutineRunning(RoutineId id) const;
    size_t RoutineCount() const;
    void AddInvoke(Component* owner, const std::string& name, float delay, float rate, std::function<void()> fn);
    void CancelInvokes(Component* owner, const std::string* name);
    bool IsInvoking(const Component* owner, const std::string& name) const;

    // Internal: component bookkeeping.
    void RegisterComponent(Component* c);
    void Wake(Component* c);
    void QueueStart(Component* c);
    void CallEnable(Component* c);
    void CallDisable(Component* c);

private:
    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        Routine::Handle handle;
        bool dead = false;
    };
    struct InvokeEntry {
        Component* owner;
        std::string name;
        double due;
        float rate; // < 0: once
        std::function<void()> fn;
        bool dead = false;
    };

    void RunStarts();
    void ResumeRoutines(bool endOfFrame);
    bool RoutineDue(RoutineEntry& r, bool endOfFrame) const;
    void Resume(RoutineEntry& r);
    void RunInvokes();
    void FlushDestroyed();
    void DestroyNow(GameObject* object);
    // Calls one per-frame hook (0 FixedUpdate, 1 Update, 2 LateUpdate) on its list.
    void ForEachComponent(int hook);
    // Drops a destroyed component from every frame list.
    void ForgetComponent(Component* c);
    // Notes in every listed component where it now stands (after a compaction).
    void Compact();

    static World* s_current;
    World* m_previous = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::unordered_map<GameObject*, size_t> m_objectIndex;
    std::vector<Component*> m_components;
    // Per frame hook, the components that may override it, in the order they were made (the
    // order the hooks run in); a component is dropped from a list once its hook was found to
    // be the default one.
    std::vector<Component*> m_hookLists[3];
    std::vector<Component*> m_pendingStart;
    std::vector<GameObject*> m_destroyQueue;
    std::vector<Component*> m_componentDestroyQueue;
    std::vector<RoutineEntry> m_routines;
    std::vector<InvokeEntry> m_invokes;
    IFixedStepper* m_stepper = nullptr;
    uint64_t m_nextRoutineId = 0;
    double m_fixedAccumulator = 0.0;
    bool m_componentsDirty = false;
    bool m_clearing = false;
    int m_buildDepth = 0;
    std::vector<Handle<GameObject>> m_built;
    std::unique_ptr<IFixedStepper> m_ownedStepper; // freed after Clear() in ~World
};

} // namespace Engine
