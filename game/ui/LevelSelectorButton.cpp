#include "ui/LevelSelectorButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

void LevelSelectorButton::Awake() {
    _button = GetComponent<Orbel::UI::Button>();
    if (_button) _click = _button->onClick.Subscribe([this] { OnClickButton(); });
}

void LevelSelectorButton::OnDestroy() {
    _click.Reset();
}

void LevelSelectorButton::OnClickButton() {
    OnClick.Raise(indexOffset);
}
