/*
 * Maps game states to the pages beneath its object and keeps one of them open. Awake prepares and
 * hides the pages, then each GameStateChanged event goes through GetPage to SwitchPage. The open
 * page is held in the scene's session rather than here, so the static accessors see the same one.
 */
#include "ui/UIManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "levels/GameManager.h"
#include "ui/InterfaceComponents.h"

namespace Orbel::UI {

void UIManager::Awake() {
    // Without a rectangle on this object or above it, the session keeps the width it already had.
    if (auto* rect = gameObject()->GetComponentInParent<RectTransform>())
        GameSession::Of(scene()).interfaceWidth = rect->rect().width;

    _childPages = gameObject()->GetComponentsInChildren<UIGameStatePage>();
    for (UIGameStatePage* page : _childPages) {
        page->Initialize();
        if (page->GameState() == ::GameState::None) {
            Log::Error("UI page '{0} has 'None' as its game state. GameState pages must have a corresponding "
                       "GameState value set. Cancelling initialization.",
                       page->gameObject()->name());
            return;
        }
        page->Hide(true);
        // GetPage returns the first match, so a second page for the same state could never be
        // reached; finding one ends the setup with an error.
        if (std::find(_addedGameStates.begin(), _addedGameStates.end(), page->GameState()) != _addedGameStates.end()) {
            Log::Error("UI already contains a page with a {0} game state. Cancelling initialization",
                       page->GameState());
            return;
        }
        _addedGameStates.push_back(page->GameState());
    }
    CheckAllGameStatePages();
}

void UIManager::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](::GameState s) { OnGameStateChanged(s); });
}

void UIManager::OnDisable() { _subscriptions.Clear(); }

bool UIManager::CheckAllGameStatePages() const {
    // None is left out because Awake rejects pages that carry it. The check stops at the first
    // gap, and Awake uses it just for the warning.
    for (::GameState state : {::GameState::Home, ::GameState::InGame, ::GameState::EndWin, ::GameState::EndLose}) {
        if (std::find(_addedGameStates.begin(), _addedGameStates.end(), state) == _addedGameStates.end()) {
            Log::Warning("GameState {0} does not have a corresponding GameStateMenuPage.", state);
            return false;
        }
    }
    return true;
}

bool UIManager::GetPage(::GameState state, UIGameStatePage*& resultPage) const {
    for (UIGameStatePage* page : _childPages) {
        if (page->GameState() == state) {
            resultPage = page;
            return true;
        }
    }
    resultPage = nullptr;
    return false;
}

void UIManager::OnGameStateChanged(::GameState state) {
    UIGameStatePage* page = nullptr;
    // A state without a page leaves the previous page open.
    if (!GetPage(state, page)) {
        Log::Error("Did not find a page corresponding to GameState {0}", state);
        return;
    }
    // With the option on, the first change that finds a page is immediate and sets the flag, so
    // the second is animated. With it off, the flag stays false and every change is animated.
    const bool immediate = showFirstPageWithoutTransition && !_didShowAnyPage;
    if (immediate) _didShowAnyPage = true;
    SwitchPage(page, immediate);
}

void UIManager::SwitchPage(UIGameStatePage* page, bool immediate) {
    // A reference into the session: the assignment below is what updates CurrentPage.
    WeakRef<UIGameStatePage>& shown = GameSession::Of(scene()).currentPage;
    UIGameStatePage* current = shown.Get();
    // Pages are compared by state, not by pointer, and `page` must not be null.
    if (current && current->GameState() == page->GameState()) {
        Log::Warning("Menu page with GameState '{0}' is already open.", page->GameState());
        return;
    }
    if (current) current->Hide(immediate);
    shown = page;
    page->Show(immediate);
}

}  // namespace Orbel::UI

void RegisterUIManagerReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIManager>("UIManager", [](UIManager& m, FieldReader& f) {
        f.Read("showFirstPageWithoutTransition", m.showFirstPageWithoutTransition);
    });
}
