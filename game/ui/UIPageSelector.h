#pragma once
// One button of the home screen's tab bar. Selected, it grows to `selectedSize`, lifts and
// enlarges its icon, shows its caption and its highlight background; deselected it goes back
// to its plain look. Presses are ignored while a tab switch runs.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "session/GameSession.h"

class UIPage;
namespace Orbel::UI {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
class UIPageSlide;
}  // namespace Orbel::UI

class UIPageSelector : public Orbel::Component {
public:
    using UIPageSelectorDelegate = Orbel::Event<UIPageSelector*>;

    Orbel::UI::UIPageSlide* correspondingPage = nullptr;
    Orbel::UI::Text* text = nullptr;
    Orbel::UI::RectTransform* iconParent = nullptr;
    Orbel::UI::CanvasGroup* background = nullptr;
    Orbel::Vector2 selectedSize{0, 0};
    float animationDuration = 0.2f;
    Orbel::Vector2 iconParentSelectedPos{0, 30};
    float iconParentSelectedScale = 1.25f;

    // Raised with the pressed selector.
    static inline SessionEvent<UIPageSelector*> ButtonClicked;

    Orbel::UI::UIPageSlide* CorrespondingPage() const { return correspondingPage; }
    bool selected() const { return _selected; }
    Orbel::Vector2 defaultSize() const { return _defaultSize; }

    void SetSelected(bool value);
    void OnPageSelected(UIPage* page);
    void OnButtonClick();
    void DoSetRectTransformSize(Orbel::Vector2 size);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Vector2 _defaultSize{0, 0};
    bool _selected = false;
    Orbel::UI::RectTransform* _rectTransform = nullptr;
    Orbel::UI::Button* _button = nullptr;
    Orbel::Subscription _click;
    Orbel::Subscriptions _subscriptions;
};
