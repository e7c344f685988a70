/*
 * Opens a full-screen view through its base, then makes the shared wallet header match
 * m_hasWallet, closing one left open by the previous screen. Without a UI manager or a wallet view
 * the header step is skipped.
 */
#include "game/ui/ScreenView.h"

#include "engine/core/FieldTable.h"
#include "game/core/ConstantKeys.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(ScreenView)

const Engine::FieldTable& ScreenView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("hasWallet", &ScreenView::m_hasWallet),
    });
    return table;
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
