#include "ui/UIStarsView.h"

#include "ui/UIEndWinController.h"

void UIStarsView::UpdateStars(int starCount) {
    for (int i = 0; i < static_cast<int>(starControllers.size()); ++i)
        if (starControllers[i]) starControllers[i]->Show(starCount - i > 0);
}

void UIStarsView::Hide() {
    for (UIStar* star : starControllers)
        if (star) star->Hide();
}
