#include "app/BackButton.h"

#include "assembly/Game.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "levels/GameManager.h"
#include "ui/Buttons.h"
#include "ui/LeaderboardPopup.h"
#include "ui/UIMultiPageInformationMenu.h"
#include "ui/UIPagePopup.h"

bool GoBack(Game& game) {
    Orbel::GameObject* root = game.interfaceRoot();
    if (!root) return false;
    // What lies on top closes first.
    for (UIPagePopup* popup : root->GetComponentsInChildren<UIPagePopup>())
        if (popup->IsVisible()) {
            popup->OnClickedCloseButton();
            return true;
        }
    for (UIMultiPageInformationMenu* menu : root->GetComponentsInChildren<UIMultiPageInformationMenu>())
        if (menu->IsVisible()) {
            menu->Hide(false);
            return true;
        }
    if (LeaderboardPopup* board = LeaderboardPopup::Instance(); board && board->IsShown()) {
        board->Hide();
        return true;
    }
    if (GameManager::CurrentState() == GameState::Home || GameManager::CurrentState() == GameState::None)
        return false;
    // The shown page's Home button, when it takes presses; while it does not (a page still
    // sliding in) Back does nothing rather than leave in the middle of a level.
    for (GoHomeButton* home : root->GetComponentsInChildren<GoHomeButton>()) {
        Orbel::UI::Button* button = home->button();
        Orbel::UI::Canvas* canvas = home->gameObject()->GetComponentInParent<Orbel::UI::Canvas>();
        if (button && button->isActiveAndEnabled() && button->IsInteractable() && canvas &&
            canvas->enabled()) {
            GoHomeButton::Clicked.Raise();
            break;
        }
    }
    return true;
}
