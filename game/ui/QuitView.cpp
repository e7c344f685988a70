/*
 * Joins two buttons to their answers: one closes this view through the UI manager, the other asks
 * the application to quit.
 */
#include "game/ui/QuitView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "game/ui/UISound.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(QuitView)

void QuitView::BindNodes() {
    UIView::BindNodes();
    // Emptied first, so binding a second time doesn't leave two handlers on a button.
    m_subs.Clear();
    m_subs.Add(RequireChild<Engine::Button>("Panel/Stay")->onClick.Subscribe([this] { Stay(); }));
    m_subs.Add(RequireChild<Engine::Button>("Panel/Quit")->onClick.Subscribe([this] { Quit(); }));
}

void QuitView::Stay() {
    UISound::Play("select");
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(Id());
}

void QuitView::Quit() {
    UISound::Play("select");
    Engine::Application::Quit(0);
}
