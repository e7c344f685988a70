#pragma once
// A group fader over a subtree: alpha multiplies every graphic below; interactable and
// blocksRaycasts switch input off for the subtree. Groups nest (multiply / and) unless
// ignoreParentGroups.
#include "engine/core/Component.h"

namespace Engine {

class GameObject;

class CanvasGroup : public ComponentT<CanvasGroup> {
public:
    static constexpr const char* c_TypeName = "CanvasGroup";

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static const Engine::FieldTable& FieldList();

    // Product of the enabled groups' alphas from go up to the root.
    static float EffectiveAlpha(const GameObject* go);
    static bool EffectiveInteractable(const GameObject* go);
    static bool EffectiveBlocksRaycasts(const GameObject* go);
};

} // namespace Engine
