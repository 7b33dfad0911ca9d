/*
 * Passes a star count on to the stars of a row, skipping null entries.
 */
#include "ui/UIStarsView.h"

#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIStar.h"

void UIStarsView::UpdateStars(int starCount) {
    // With three stars and a count of 2, the differences 2, 1 and 0 light the first two; a count
    // of zero or less lights none.
    for (int i = 0; i < static_cast<int>(starControllers.size()); ++i)
        if (starControllers[i]) starControllers[i]->Show(starCount - i > 0);
}

void UIStarsView::Hide() {
    for (UIStar* star : starControllers)
        if (star) star->Hide();
}

void RegisterStarsViewReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIStarsView>(
        "UIStarsView", [](UIStarsView& s, FieldReader& f) { f.ReferenceComponents("starControllers", s.starControllers); });
}
