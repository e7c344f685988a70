/*
 * Finds and stores the child nodes and components of four menu widgets, and checks that a template
 * carries the right widget on its root. Each BindNodes resolves fixed paths below the widget and
 * sets bound as its last step; Widget() in the header reads that flag and binds a widget whose
 * BindNodes has not run yet. Get a widget through Widget() before reading its handles.
 */
#include "game/ui/MenuWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIGreyOut.h"
#include "engine/ui/UIImage.h"

REGISTER_COMPONENT(StageCard)
REGISTER_COMPONENT(TrophyTile)
REGISTER_COMPONENT(ColorSwatch)
REGISTER_COMPONENT(DecalButton)

using Engine::GameObject;

// Reads the template's JSON without building it, so a wrong name or root shows up while the field
// is being read. The root's own "components" array is searched; a matching component on a child
// node does not count.
void RequireWidgetTemplate(const Engine::Fields& f, const char* field, const std::string& tmpl, const char* type) {
    auto json = Engine::Templates::Exists(tmpl) ? Engine::Resources::LoadJson("templates/" + tmpl) : std::nullopt;
    if (!json) f.Fail(field, "unknown template '" + tmpl + "'");
    const Engine::Json& comps = json->At("components");
    if (comps.IsArray())
        for (size_t i = 0; i < comps.size(); ++i)
            if (comps[i].GetString("type") == type) return;
    f.Fail(field, "template '" + tmpl + "' needs a " + type + " on its root");
}

void StageCard::BindNodes() {
    // The image and its grey-out sit on the same node, so a rename has to change both paths.
    preview.Reset(RequireChild<Engine::UIImage>("Frame/Preview"));
    grey.Reset(RequireChild<Engine::UIGreyOut>("Frame/Preview"));
    lock.Reset(RequireChild<GameObject>("Frame/Lock"));
    lockLabel.Reset(RequireChild<Engine::Text>("Frame/Lock/Label"));
    doubleXP.Reset(RequireChild<GameObject>("Frame/DoubleXP"));
    newBadge.Reset(RequireChild<GameObject>("Frame/New"));
    modeLabel.Reset(RequireChild<Engine::Text>("Frame/Mode/Label"));
    bound = true;
}

void TrophyTile::BindNodes() {
    background.Reset(RequireChild<Engine::UIImage>("Bg"));
    button.Reset(RequireChild<Engine::Button>("Bg"));
    picture.Reset(RequireChild<Engine::UIImage>("Img"));
    title.Reset(RequireChild<Engine::Text>("Title"));
    rank.Reset(RequireChild<Engine::Text>("icoRank/LabelRank"));
    valid.Reset(RequireChild<GameObject>("Footer/IcoValid"));
    locked.Reset(RequireChild<GameObject>("Footer/IcoLock"));
    glow.Reset(RequireChild<GameObject>("Glow"));
    line.Reset(RequireChild<GameObject>("Line"));
    lineOverlay.Reset(RequireChild<Engine::UIImage>("Line/Overlay"));
    bound = true;
}

void ColorSwatch::BindNodes() {
    // The button is looked up on the widget's own node, not on a child, so its absence is reported
    // by hand.
    button.Reset(gameObject()->GetComponent<Engine::Button>());
    if (!button) FailRequiredChild("", "the swatch needs a Button on its own node");
    color.Reset(RequireChild<Engine::UIImage>("Color"));
    equipped.Reset(RequireChild<GameObject>("icoEquiped"));
    bound = true;
}

void DecalButton::BindNodes() {
    button.Reset(gameObject()->GetComponent<Engine::Button>());
    if (!button) FailRequiredChild("", "the sticker button needs a Button on its own node");
    picture.Reset(RequireChild<Engine::UIImage>("Content"));
    name.Reset(RequireChild<Engine::Text>("Name"));
    price.Reset(RequireChild<GameObject>("Price"));
    priceLabel.Reset(RequireChild<Engine::Text>("Price/Label"));
    equipped.Reset(RequireChild<GameObject>("icoEquiped"));
    bound = true;
}
