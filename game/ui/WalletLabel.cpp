/*
 * Writes a coin count into a text, taken either from the wallet or from the scene's CoinReward.
 * Start looks the reward up, and both Start and OnEnable bind and refresh, so the label is right
 * on first use and after being enabled again.
 */
#include "ui/WalletLabel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/CoinWallet.h"
#include "presentation/Coins.h"
#include "ui/InterfaceComponents.h"

void WalletLabel::Start() {
    _reward = scene().FindObjectOfType<CoinReward>();
    if (_reward && icon) _reward->UseCounter(icon);
    Bind();
    // A label set to count win coins falls back to the wallet's balance when the scene has no
    // reward.
    Show(countsWinCoins && _reward ? _reward->Shown() : CoinWallet::Coins());
}

void WalletLabel::OnEnable() {
    if (!countsWinCoins)
        _subscriptions += CoinWallet::Changed.Subscribe([this](int coins) { Show(coins); });
    Bind();
    Show(countsWinCoins && _reward ? _reward->Shown() : CoinWallet::Coins());
}

void WalletLabel::Bind() {
    // Called from both Start and OnEnable, so the active check prevents a second subscription;
    // before the reward is found this does nothing.
    if (countsWinCoins && _reward && isActiveAndEnabled() && !_counted.active())
        _counted = _reward->Counted.Subscribe([this](int shown) { Show(shown); });
}

void WalletLabel::OnDisable() {
    _subscriptions.Clear();
    _counted.Reset();
}

void WalletLabel::Show(int coins) {
    if (text) text->SetText(std::to_string(coins));
}

void RegisterWalletReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UICoinImage>("UICoinImage", [](UICoinImage& c, FieldReader& f) {
        f.Read("shakeInitialScale", c.shakeInitialScale);
        f.Read("resetSizeTime", c.resetSizeTime);
    });
    ComponentReaders::Register<WalletLabel>("WalletLabel", [](WalletLabel& w, FieldReader& f) {
        f.ReferenceComponent("text", w.text);
        f.ReferenceComponent("icon", w.icon);
        f.Read("countsWinCoins", w.countsWinCoins);
    });
}
