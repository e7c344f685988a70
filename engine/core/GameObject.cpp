#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(World* world, std::string name) : m_world(world), m_name(std::move(name)), m_transform(this) {}

GameObject::~GameObject() {
    // Children are destroyed by the World before their parent; components die with us.
    m_components.clear();
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_gameObject = this;
    m_components.push_back(std::move(c));
    m_world->RegisterComponent(raw);
    // A component added to an inactive object stays unawoken until RefreshActiveInHierarchy turns
    // the object on.
    if (!m_building && m_activeInHierarchy && !m_destroyed) m_world->Wake(raw);
    return raw;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    if (active && m_destroyed) return;
    m_activeSelf = active;
    RefreshActiveInHierarchy(true);
}

void GameObject::OnParentChanged() {
    RefreshActiveInHierarchy(true);
    OnSiblingOrderChanged();
}

void GameObject::OnSiblingOrderChanged() {
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i]->m_awoken) m_components[i]->OnHierarchyChanged();
}

void GameObject::RefreshActiveInHierarchy(bool wake) {
    const Transform* p = m_transform.parent();
    bool now = m_activeSelf && !m_destroyed && (p == nullptr || p->gameObject()->m_activeInHierarchy);
    // Children depend on this object only through the cached flag, so an unchanged flag ends the
    // walk here.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    if (!m_building && wake) {
        // Index loop: a hook may add components to this object.
        for (size_t i = 0; i < m_components.size(); ++i) {
            Component* c = m_components[i].get();
            if (now) {
                if (!c->m_awoken)
                    m_world->Wake(c);
                else if (c->m_enabled)
                    m_world->CallEnable(c);
            } else {
                m_world->CallDisable(c);
            }
            // The nested refresh has already applied the newer state, so going on would send
            // outdated hooks.
            if (now != m_activeInHierarchy) return; // a hook flipped us back
        }
    }
    auto kids = m_transform.children();
    for (Transform* ch : kids) ch->gameObject()->RefreshActiveInHierarchy(wake);
}

} // namespace Engine
