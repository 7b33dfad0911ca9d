/*
 * Switches a star's empty and filled pictures, either of which may be null. Show, Reset and
 * ShowAnimated go through SetOnImage, which also records the state in _isActivated.
 */
#include "ui/UIStar.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;

void UIStar::SetOnImage(bool active) {
    if (onImage) onImage->SetEnabled(active);
    _isActivated = active;
}

void UIStar::Show(bool active) {
    if (offImage) offImage->SetEnabled(true);
    SetOnImage(active);
}

// Leaves _isActivated alone, so it still holds the last state set while both pictures are off.
void UIStar::Hide() {
    if (offImage) offImage->SetEnabled(false);
    if (onImage) onImage->SetEnabled(false);
}

void UIStar::Reset() { SetOnImage(false); }

Tween UIStar::ShowAnimated(bool active) {
    SetOnImage(active);
    // Without a filled picture the caller still gets a tween of the same length, so its sequence
    // keeps its timing.
    if (!onImage) return Tween::Sequence().AppendInterval(apparitionTime);
    onImage->transform()->SetLocalScale(Vector3(0));
    return Tween::LocalScale(onImage->transform(), 1.0f, apparitionTime).SetEase(Ease::OutBack);
}

void RegisterStarReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIStar>("UIStar", [](UIStar& s, FieldReader& f) {
        f.Read("apparitionTime", s.apparitionTime);
        f.ReferenceComponent("onImage", s.onImage);
        f.ReferenceComponent("offImage", s.offImage);
        f.Read("optionalSliderPosition", s.optionalSliderPosition);
    });
}
