#pragma once
// A page that fades as a whole: after an animated show it waits `delayBeforeShowing`, fades in
// over TransitionTime, and takes input `clickableAfter` later (0.25, 0.5, 0.75 s with the
// defaults).
#include "ui/UIPage.h"

namespace Orbel::UI {

class UIPageFade : public UIPage {
protected:
    void _ShowImplementation(bool immediate) override;
    void _HideImplementation(bool immediate) override;
};

}  // namespace Orbel::UI
