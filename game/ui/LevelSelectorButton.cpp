/*
 * Turns a click on the Button of the same object into the static OnClick event, so listeners hear
 * it without holding this component.
 */
#include "ui/LevelSelectorButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"

void LevelSelectorButton::Awake() {
    _button = GetComponent<Orbel::UI::Button>();
    if (_button) _click = _button->onClick.Subscribe([this] { OnClickButton(); });
}

void LevelSelectorButton::OnDestroy() {
    // The click handler captures this, so the subscription is dropped before the component goes.
    _click.Reset();
}

void LevelSelectorButton::OnClickButton() {
    OnClick.Raise(indexOffset);
}

void RegisterLevelSelectorButtonReader() {
    using namespace Orbel::UI;
    ComponentReaders::RegisterOnButton<LevelSelectorButton>(
        "LevelSelectorButton", [](LevelSelectorButton& b, FieldReader& f) { f.Read("indexOffset", b.indexOffset); });
}
