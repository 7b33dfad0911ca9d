#pragma once
// The colour assist's mark in the interface (see foundation/ColourAssist.h): an image that shows
// the shape of one card colour while the assist is on, over a picture of a card of that colour
// (an objective, the help page's characters). It follows the switch at once.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "foundation/CardTypes.h"

namespace Orbel::UI {
class Image;
}

class ColourMarkImage : public Orbel::Component {
public:
    // The colour whose mark is shown; None (or anything but one colour) shows none.
    CardValue Value() const { return _value; }
    void SetValue(CardValue value);

    // Whether the mark is drawn now.
    bool IsShown() const;
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend void RegisterColourMarkImageReader();
    CardValue _value = CardValue::None;
    Orbel::UI::Image* _image = nullptr;
    Orbel::Subscription _changed;
};
