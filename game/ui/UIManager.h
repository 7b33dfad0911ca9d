#pragma once
// The page switcher: one page per game state, found among its descendants at creation. Each
// game state change hides the page of the old state and shows the page of the new one (the
// very first page without animation, by default). It also measures the interface's width
// once, which sliding pages travel.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "levels/GameState.h"
#include "session/GameSession.h"
#include "ui/UIGameStatePage.h"

namespace Orbel::UI {

class UIManager : public Component {
public:
    // Width of the interface's root rectangle, measured at creation.
    static float Width() { return GameSession::Current().interfaceWidth; }
    static void SetWidth(float w) { GameSession::Current().interfaceWidth = w; }
    // The page shown last.
    static UIGameStatePage* CurrentPage() { return GameSession::Current().currentPage.Get(); }
    static void SetCurrentPage(UIGameStatePage* page) { GameSession::Current().currentPage = page; }

    // Authored: show the very first page without a transition.
    bool showFirstPageWithoutTransition = true;

    // True when every game state has a page; warns about the first that has none.
    bool CheckAllGameStatePages() const;
    bool GetPage(GameState state, UIGameStatePage*& resultPage) const;
    void SwitchPage(UIGameStatePage* page, bool immediate);
    void OnGameStateChanged(GameState state);

    const std::vector<UIGameStatePage*>& childPages() const { return _childPages; }
    const std::vector<GameState>& addedGameStates() const { return _addedGameStates; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    std::vector<UIGameStatePage*> _childPages;
    bool _didShowAnyPage = false;
    std::vector<GameState> _addedGameStates;
    Subscriptions _subscriptions;
};

}  // namespace Orbel::UI
