#include "game/ui/ScreenContext.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIView.h"

PlayerProfile* ScreenContext::Profile() const {
    ProgressionManager* pm = progression.Get();
    return pm ? &pm->Profile() : nullptr;
}

EnergyMeter* ScreenContext::Energy() const {
    ProgressionManager* pm = progression.Get();
    return pm ? &pm->Energy() : nullptr;
}

RankRoad* ScreenContext::Road() const {
    ProgressionManager* pm = progression.Get();
    return pm ? &pm->Road() : nullptr;
}

CarGarage* ScreenContext::Garage() const {
    ProgressionManager* pm = progression.Get();
    return pm ? &pm->Garage() : nullptr;
}

const ScreenContext& ScreenContextOf(const Engine::Component& component) {
    static const ScreenContext none;
    for (const Engine::Transform* t = component.transform(); t; t = t->parent())
        if (UIView* v = t->gameObject()->GetComponent<UIView>())
            if (UIManager* m = v->Manager()) return m->Context();
    // Outside every view (the transition shape, a widget built on its own).
    UIManager* ui = UIManager::Instance();
    return ui ? ui->Context() : none;
}
