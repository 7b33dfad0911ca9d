#pragma once
// The lose page: what was still to clear (the objectives as the in-game panel showed them),
// words chosen by how close the player came, and the offer to keep playing the same board with
// a few more moves for coins (shown with its price, and disabled while the wallet is short).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "levels/GameState.h"

class ObjectiveUI;
class ObjectivesController;
namespace Orbel::UI {
class Button;
class CanvasGroup;
class Text;
}  // namespace Orbel::UI

class UIEndLoseController : public Orbel::Component {
public:
    // Authored.
    Orbel::UI::Text* hintText = nullptr;
    std::vector<ObjectiveUI*> objectiveUIs;
    Orbel::UI::Button* keepPlayingButton = nullptr;
    Orbel::UI::Text* keepPlayingLabel = nullptr;
    Orbel::UI::Text* priceText = nullptr;

    // The words for a loss with `left` cards still to clear out of `target`.
    static std::string HintFor(int left, int target);
    // Cards still to clear and the objectives' targets, summed (an objective cleared past its
    // target counts as done, not as more).
    static void Progress(const ObjectivesController& objectives, int& left, int& target);

    void Refresh();
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Subscriptions _subscriptions;
};
