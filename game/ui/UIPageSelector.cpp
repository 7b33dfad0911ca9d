/*
 * Turns a button press into a shared event, and a selected state into tweens of size, icon,
 * caption and background. A press only raises ButtonClicked; the look changes in SetSelected,
 * called by the selection controller or when PageSelected names this selector's page. Awake has to
 * come first, because it records the unselected size that deselecting returns to.
 */
#include "ui/UIPageSelector.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIHomeScreenManager.h"
#include "ui/UIPageSlide.h"

using Orbel::Scripts::UI::UIHomeScreenManager;

void UIPageSelector::Awake() {
    _button = GetComponent<Orbel::UI::Button>();
    // Held apart from _subscriptions, so disabling the selector leaves the press handler in place
    // until OnDestroy.
    if (_button) _click = _button->onClick.Subscribe([this] { OnButtonClick(); });
    _rectTransform = GetComponent<Orbel::UI::RectTransform>();
    if (_rectTransform) _defaultSize = _rectTransform->size();
    // Matches _selected starting as false: SetSelected returns early when nothing changes, so a
    // first SetSelected(false) would not hide these parts.
    if (text) text->transform()->SetLocalScale({0, 0, 0});
    if (background) background->SetAlpha(0);
}

void UIPageSelector::OnEnable() {
    _subscriptions += UIHomeScreenManager::PageSelected.Subscribe([this](UIPage* p) { OnPageSelected(p); });
}

void UIPageSelector::OnDisable() {
    _subscriptions.Clear();
}

void UIPageSelector::OnDestroy() {
    _click.Reset();
    // The tweens started here carry this selector as their owner, so none is left writing to its
    // parts once it is gone.
    Orbel::Tween::KillOwner(this);
}

void UIPageSelector::OnButtonClick() {
    if (UIHomeScreenManager::InAnimation()) return;
    ButtonClicked.Raise(this);
}

void UIPageSelector::OnPageSelected(UIPage* page) {
    // This path only selects; deselecting the other tabs is left to ClickedPageSelector. The cast
    // to the base needs UIPageSlide's full definition.
    if (page && page == static_cast<UIPage*>(correspondingPage)) SetSelected(true);
}

void UIPageSelector::DoSetRectTransformSize(Orbel::Vector2 size) {
    if (_rectTransform) Orbel::UI::Tweens::SizeDelta(_rectTransform, size, animationDuration).SetOwner(this);
}

void UIPageSelector::SetSelected(bool value) {
    // A press and PageSelected can both select the same tab; the second call stops here instead of
    // starting the tweens again.
    if (value == _selected) return;
    _selected = value;
    DoSetRectTransformSize(value ? selectedSize : _defaultSize);
    if (iconParent) {
        Orbel::UI::Tweens::AnchoredPosition(iconParent, value ? iconParentSelectedPos : Orbel::Vector2{0, 0},
                                            animationDuration)
            .SetOwner(this);
        const float scale = value ? iconParentSelectedScale : 1.0f;
        Orbel::Tween::LocalScale(iconParent->transform(), Orbel::Vector3{scale, scale, 1}, animationDuration)
            .SetOwner(this);
    }
    if (text)
        Orbel::Tween::LocalScale(text->transform(), value ? Orbel::Vector3{1, 1, 1} : Orbel::Vector3{0, 0, 0},
                                 animationDuration)
            .SetOwner(this);
    if (background)
        Orbel::UI::Tweens::Alpha(background, value ? 1.0f : 0.0f, animationDuration).SetOwner(this);
}

void RegisterPageSelectorReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIPageSelector>("UIPageSelector", [](UIPageSelector& s, FieldReader& f) {
        f.ReferenceComponent("correspondingPage", s.correspondingPage);
        f.ReferenceComponent("text", s.text);
        f.ReferenceComponent("iconParent", s.iconParent);
        f.ReferenceComponent("background", s.background);
        f.Read("selectedSize", s.selectedSize);
        f.Read("animationDuration", s.animationDuration);
        f.Read("iconParentSelectedPos", s.iconParentSelectedPos);
        f.Read("iconParentSelectedScale", s.iconParentSelectedScale);
    });
}
