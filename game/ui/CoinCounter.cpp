/*
 * Keeps two balances, the one to reach and the one on the label, and lets the second chase the
 * first. Show sets both from the wallet and listens to its changes; a change moves the target
 * only, and Update then closes the gap frame by frame, repainting and pulsing. Hide drops the
 * wallet subscription, while the tap set up in Awake lasts until OnDestroy.
 */
#include "game/ui/CoinCounter.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/localize/Formats.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/progression/InventoryManager.h"
#include "game/ui/ShopView.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(CoinCounter)

const Engine::FieldTable& CoinCounter::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("frameSkip", &CoinCounter::m_frameSkip),
    };
    return table;
}

void CoinCounter::BindNodes() { m_label.Reset(RequireChild<Engine::Text>("Label")); }

void CoinCounter::Awake() {
    if (auto* b = gameObject()->GetComponent<Engine::Button>())
        m_clickSub = b->onClick.Subscribe([this] { ShopView::OpenFromWallet(Ctx()); });
}

void CoinCounter::OnDestroy() {
    m_currencySub.Reset();
    m_clickSub.Reset();
}

std::string CoinCounter::Format(double coins) { return Engine::Formats::Compact(coins); }

void CoinCounter::Repaint() {
    if (Engine::Text* t = m_label.Get()) t->SetText("<sprite name=\"circle\"> " + Format(m_tmp));
}

void CoinCounter::Show() {
    InventoryManager* inv = Ctx().wallet.Get();
    // Both values start equal, so opening shows the balance at once instead of counting up to it;
    // with no wallet it reads zero.
    m_current = m_tmp = inv ? static_cast<float>(inv->GetCurrency("coin")) : 0.0f;
    m_frames = 0;
    m_scaledUp = false;
    transform()->SetLocalScale(glm::vec3(1.0f));
    Repaint();
    m_currencySub.Reset();
    if (inv)
        m_currencySub = inv->OnCurrencyChanged.Subscribe([this](const std::string& id, int value) {
            if (id == "coin") m_current = static_cast<float>(value);
        });
}

void CoinCounter::Hide() { m_currencySub.Reset(); }

void CoinCounter::Update() {
    // A gift of coins is counted once the reward screen has gone.
    if (UIManager* ui = Ctx().screens.Get())
        if (UIView* reward = ui->GetView(ViewId::Reward); reward && reward->IsOpened()) return;
    // Quarter steps shrink the gap without closing it, hence this cut-off: from 0 to 100 the label
    // passes 25 and 43.75 and stops after 19 steps at about 99.58, which the label rounds to 100.
    if (std::fabs(m_tmp - m_current) < 0.5f) {
        if (m_scaledUp) transform()->SetLocalScale(glm::vec3(1.0f));
        m_scaledUp = false;
        m_frames = 0;
        return;
    }
    m_tmp += (m_current - m_tmp) * 0.25f;
    Repaint();
    if (++m_frames > static_cast<int>(m_frameSkip)) {
        m_frames = 0;
        m_scaledUp = !m_scaledUp;
        transform()->SetLocalScale(glm::vec3(m_scaledUp ? 1.1f : 1.0f));
    }
}
