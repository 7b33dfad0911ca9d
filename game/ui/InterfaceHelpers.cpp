/*
 * Switches a canvas group on or off without a tween; raycast blocking goes with the alpha, so a
 * hidden group does not catch clicks.
 */
#include "ui/InterfaceHelpers.h"

#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

namespace Orbel::Utilities {

void UI::SetCanvasGroupValueImmediate(Orbel::UI::CanvasGroup* group, bool value) {
    if (!group) {
        Log::Error("SetCanvasGroupValueImmediate: canvas group is null.");
        return;
    }
    group->SetInteractable(value);
    group->SetBlocksRaycasts(value);
    group->SetAlpha(value ? 1.0f : 0.0f);
}

}  // namespace Orbel::Utilities
