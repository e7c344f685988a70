#pragma once
// Recycles objects that appear often (crates, bullets, sparks...). For each pool id, element
// 0 of its list is the template and the rest are idle instances, oldest first. Taking an
// object activates an idle instance or makes a new one; returning it deactivates it.
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/IdList.h"
#include "game/core/Poolable.h"
#include "game/core/SingletonMB.h"

namespace Veko::Tools::Pool {

struct PoolItem {
    std::string m_template; // template name in content/templates
    int m_amount = 0;       // instances made in advance
};

class Pool : public Engine::ComponentT<Pool, Veko::Core::SingletonMB<Pool>> {
public:
    static constexpr const char* c_TypeName = "Pool";

    std::vector<PoolItem> m_pooledItems;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;

    void RegisterObject(Poolable* objectTemplate, int amount);
    // Builds a template from content (kept inactive) and registers it.
    Poolable* RegisterTemplate(const std::string& templateName, int amount);
    bool IsRegistered(const std::string& poolId) const;
    Poolable* GetObject(const std::string& id) { return GetObject(id, false); }
    Poolable* GetObject(const std::string& id, bool onlyPooled);
    template <class T>
    T* Get(const std::string& id) {
        Poolable* p = GetObject(id);
        return p ? dynamic_cast<T*>(p) : nullptr;
    }
    Poolable* GetTemplate(const std::string& id) const;
    void PoolObject(Poolable* obj);
    void DestroyPool(const std::string& poolId);
    // Idle instances of a kind (the template not counted); -1 when unregistered.
    int IdleCount(const std::string& poolId) const;
    bool IsUsable() const { return m_ready; }

    // Game code declares the pooled kinds it takes (at static initialisation), so a start-up
    // check can refuse a scene that has no template for one of them.
    static bool DeclareUse(std::initializer_list<const char*> poolIds);
    static const std::set<std::string>& DeclaredUses();
    // The pooled kinds a scene template's Pool registers, by pool id. Throws ContentError when
    // a pool item's template has no pool id or one missing from the PoolIds list, or when a
    // declared kind has no template.
    static std::set<std::string> ValidateScene(const std::string& sceneTemplate);

private:
    Engine::Transform* TemplatesNode();
    std::map<std::string, std::vector<Engine::Handle<Poolable>>> m_pooledObjects;
    int m_indexClones = 0;
    Veko::Core::PoolIds m_ids;
    bool m_ready = false;
    Engine::Handle<Engine::GameObject> m_templatesNode;
};

} // namespace Veko::Tools::Pool

using Veko::Tools::Pool::Pool;
