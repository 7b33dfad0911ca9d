#include "foundation/Helpers.h"

namespace Orbel::Utilities {

Vector3 Helpers::MiddlePosition(const Component* left, const Component* right) {
    if (!left || !right) {
        Log::Error("MiddlePosition: a component is null.");
        return Vector3(0);
    }
    return (left->transform()->position() + right->transform()->position()) * 0.5f;
}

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
