/*
 * Adds one condition to a fade page's initialisation: a page without a game state is refused.
 */
#include "ui/UIGameStatePage.h"

#include "engine/core/Log.h"

namespace Orbel::UI {

bool UIGameStatePage::Initialize() {
    if (!UIPageFade::Initialize()) return false;
    if (_gameState == ::GameState::None) {
        Log::Error("Error in {0}, cannot assign 'None' to Game State value.", PageName());
        // The base call has already set this flag; clearing it makes Show and Hide refuse the
        // page.
        _initialized = false;
        return false;
    }
    return true;
}

}  // namespace Orbel::UI
