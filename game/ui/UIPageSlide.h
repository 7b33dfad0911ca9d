#pragma once
// A page that slides across the screen by the switcher's Width, raising ShowPage and HidePage
// as each slide starts.
#include "engine/core/Event.h"
#include "ui/Direction.h"
#include "ui/UIPage.h"

namespace Orbel::UI {

class UIPageSlide : public UIPage {
public:
    Direction SlideDirection() const { return _slideDirection; }
    void SetSlideDirection(Direction d) { _slideDirection = d; }

    // Raised when an animated slide in (out) starts; one pair per page.
    Event<> ShowPage;
    Event<> HidePage;

protected:
    void _ShowImplementation(bool immediate) override;
    void _HideImplementation(bool immediate) override;

private:
    Direction _slideDirection = Direction::Right;
};

}  // namespace Orbel::UI
