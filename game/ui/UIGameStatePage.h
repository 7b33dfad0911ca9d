#pragma once
// A fade page bound to one game state (the page switcher's pages).
#include "levels/GameState.h"
#include "ui/UIPageFade.h"

namespace Orbel::UI {

class UIGameStatePage : public UIPageFade {
public:
    ::GameState GameState() const { return _gameState; }
    void SetGameState(::GameState state) { _gameState = state; }

    bool Initialize() override;

private:
    ::GameState _gameState = ::GameState::None;
};

}  // namespace Orbel::UI
