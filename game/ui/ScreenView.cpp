#include "game/ui/ScreenView.h"

#include "game/core/ConstantKeys.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(ScreenView)

void ScreenView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    f.Get("m_hasWallet", m_hasWallet);
}

void ScreenView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    UIManager* ui = Ctx().screens.Get();
    if (!ui || !ui->GetView(ViewId::Wallet)) return;
    if (m_hasWallet)
        ui->OpenViewAdditive(ViewId::Wallet);
    else
        ui->CloseView(ViewId::Wallet);
}
