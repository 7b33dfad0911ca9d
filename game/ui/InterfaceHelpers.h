#pragma once
// The helper library's interface helpers (Orbel::Utilities, beside Maths, Collections and the
// rest in foundation/), kept with the interface since they work its canvas groups.
namespace Orbel::UI {
class CanvasGroup;
}

namespace Orbel::Utilities {

// Inside Orbel::Utilities this class hides the Orbel::UI namespace: name the interface types in
// full, Orbel::UI::CanvasGroup.
class UI {
public:
    UI() = delete;

    // Interactable and blocks-raycasts set to value, alpha to 1 or 0, all at once.
    static void SetCanvasGroupValueImmediate(Orbel::UI::CanvasGroup* group, bool value);
    static void Show(Orbel::UI::CanvasGroup* group) { SetCanvasGroupValueImmediate(group, true); }
    static void Hide(Orbel::UI::CanvasGroup* group) { SetCanvasGroupValueImmediate(group, false); }
};

}  // namespace Orbel::Utilities
