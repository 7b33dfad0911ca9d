/*
 * Keeps an image in step with two inputs, the card colour and the colour assist switch. A change
 * to either ends in Refresh, which works out the visible state afresh, so calls may come in any
 * order and be repeated.
 */
#include "ui/ColourMarkImage.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "foundation/ColourAssist.h"
#include "ui/InterfaceComponents.h"

void ColourMarkImage::SetValue(CardValue value) {
    _value = value;
    Refresh();
}

bool ColourMarkImage::IsShown() const {
    return _image && _image->enabled() && !_image->sprite().empty();
}

void ColourMarkImage::Awake() {
    _image = GetComponent<Orbel::UI::Image>();
    Refresh();
}

void ColourMarkImage::OnEnable() {
    _changed = ColourAssist::Changed.Subscribe([this](bool) { Refresh(); });
    // The switch may have changed while this was disabled and unsubscribed, so the state is read
    // again here.
    Refresh();
}

void ColourMarkImage::OnDisable() {
    _changed.Reset();
}

void ColourMarkImage::Refresh() {
    // SetValue can arrive before Awake has found the image.
    if (!_image) _image = GetComponent<Orbel::UI::Image>();
    if (!_image) return;
    const std::string sprite = ColourAssist::SpriteOf(_value);
    const bool shown = ColourAssist::IsOn() && !sprite.empty();
    if (shown) _image->SetSprite(sprite);
    _image->SetEnabled(shown);
}

void RegisterColourMarkImageReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<ColourMarkImage>("ColourMarkImage", [](ColourMarkImage& m, FieldReader& f) {
        std::string name;
        // Without a readable name the value stays as it was, None by default.
        if (!f.Read("value", name)) return;
        if (!TryParseCardValue(name, m._value)) f.Error("value", "expected a card colour name, like \"Blue\"");
    });
}
