#pragma once
// The player's coins where a page shows them. On the home page it is the wallet; on the win
// page it counts up from the balance before the win as the won coins land on its icon, which
// the win's coins fly to.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class CoinReward;
class UICoinImage;
namespace Orbel::UI {
class Text;
}

class WalletLabel : public Orbel::Component {
public:
    // Authored.
    Orbel::UI::Text* text = nullptr;
    // The icon the win's coins fly to (optional): set on the win page's wallet.
    UICoinImage* icon = nullptr;
    // Counts up with the win's coins instead of showing the balance.
    bool countsWinCoins = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    void Show(int coins);
    void Bind();
    CoinReward* _reward = nullptr;
    Orbel::Subscriptions _subscriptions;
    Orbel::Subscription _counted;
};
