/*
 * Links a component to its object and that object's world: routines, delayed calls and destruction
 * are passed on to the world, which runs them. Without an object these calls do nothing, and
 * queries answer null, false or an empty name. The code also decides which enable hooks a change
 * of the enabled flag sets off, and turns a missing template node into a ContentError.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace Engine {

// Copies only the enabled flag and the source place besides the base. Owner, awoken, started and
// queue flags keep their defaults, so a clone starts unattached and has its own Awake still to
// come.
Component::Component(const Component& other)
    : Object(other), m_enabled(other.m_enabled), m_sourceFile(other.m_sourceFile), m_sourcePlace(other.m_sourcePlace) {}

void Component::SetSource(std::string file, std::string place) {
    m_sourceFile = std::move(file);
    m_sourcePlace = std::move(place);
}

Transform* Component::RequireNode(std::string_view path, bool deep) const {
    // A component without an object fails like one whose node is missing.
    Transform* t = !transform() ? nullptr : deep ? transform()->FindDeep(path) : transform()->Find(path);
    if (!t) FailRequiredChild(path, "there is no such node");
    return t;
}

// The message reads like: Spinner on 'Cup' needs the node 'Body/Top': there is no such node.
void Component::FailRequiredChild(std::string_view path, const std::string& reason) const {
    std::string what = std::string(TypeName()) + " on '" + name() + "' needs the node '" + std::string(path) +
                       "': " + reason;
    // A component added by code has no template: name the object instead.
    std::string file = m_sourceFile.empty() ? "object '" + (transform() ? transform()->Path() : std::string()) + "'"
                                            : m_sourceFile;
    throw ContentError(file, m_sourcePlace, what);
}

Component::~Component() = default;

Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

const std::string& Component::name() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string empty;
    return m_gameObject ? m_gameObject->name() : empty;
}

bool Component::isActiveAndEnabled() const {
    // A component queued for destruction counts as inactive at once, though it exists until the
    // end of the frame.
    return m_enabled && m_gameObject && m_gameObject->activeInHierarchy() && !m_destroyQueued;
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // While the object is inactive or still being built only the flag changes, and no hook is
    // called from here.
    if (!m_gameObject || !m_gameObject->activeInHierarchy() || m_gameObject->m_building) return;
    World* w = m_gameObject->world();
    if (enabled) {
        // A component that was disabled from the start has not had Awake, so its first enabling
        // goes through Wake instead of the plain enable call.
        if (!m_awoken)
            w->Wake(this);
        else
            w->CallEnable(this);
    } else {
        w->CallDisable(this);
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    // An empty id comes back when there is no world to run the routine.
    if (!m_gameObject) return {};
    return m_gameObject->world()->StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) {
    if (m_gameObject) m_gameObject->world()->StopRoutine(id);
}
void Component::StopAllRoutines() {
    if (m_gameObject) m_gameObject->world()->StopRoutines(this);
}
bool Component::IsRoutineRunning(RoutineId id) const {
    return m_gameObject && m_gameObject->world()->IsRoutineRunning(id);
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    // The rate -1 marks a single call. InvokeRepeating accepts only rates above 0, so the two
    // kinds cannot be confused.
    if (m_gameObject) m_gameObject->world()->AddInvoke(this, name, delay, -1.0f, std::move(fn));
}
void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
    if (!m_gameObject) return;
    // Written as a negated comparison so that NaN is refused along with 0 and negative rates.
    if (!(rate > 0.0f)) {
        Log::Error("InvokeRepeating " + name + ": the repeat rate must be above 0");
        return;
    }
    m_gameObject->world()->AddInvoke(this, name, delay, rate, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) {
    // A pointer to the name limits the cancelling to that name; the overload below passes null for
    // all of this component's calls.
    if (m_gameObject) m_gameObject->world()->CancelInvokes(this, &name);
}
void Component::CancelInvoke() {
    if (m_gameObject) m_gameObject->world()->CancelInvokes(this, nullptr);
}
bool Component::IsInvoking(const std::string& name) const {
    return m_gameObject && m_gameObject->world()->IsInvoking(this, name);
}

void Component::Destroy(GameObject* object) {
    if (object) object->world()->Destroy(object);
}
void Component::Destroy(Component* component) {
    // A component that was never attached has no world to queue it, so the call is ignored.
    if (component && component->m_gameObject) component->m_gameObject->world()->Destroy(component);
}

} // namespace Engine
