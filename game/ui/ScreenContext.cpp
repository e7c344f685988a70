#include "game/ui/ScreenContext.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIView.h"

const ScreenContext& ScreenContextOf(const Engine::Component& component) {
    static const ScreenContext none;
    for (const Engine::Transform* t = component.transform(); t; t = t->parent())
        if (UIView* v = t->gameObject()->GetComponent<UIView>())
            if (UIManager* m = v->Manager()) return m->Context();
    // Outside every view (the transition shape, a widget built on its own).
    UIManager* ui = UIManager::Instance();
    return ui ? ui->Context() : none;
}
