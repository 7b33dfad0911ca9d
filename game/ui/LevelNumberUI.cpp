/*
 * Shows progress as numbers that count from 1, while level indices count from 0. LevelNumberUI
 * rewrites its label on each level load; ProgressionUI redraws its row of ProgressionUIElement
 * children at Start and on every game state change, enlarging the current one and moving the arrow
 * to it. The listeners subscribe in OnEnable and clear in OnDisable, so what happens while they
 * are disabled is not caught up on.
 */
#include "ui/LevelNumberUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;

void ProgressionUIElement::Awake() {
    _rectTransform = gameObject()->GetComponent<UI::RectTransform>();
    // Kept as the base for every later resize, so repeated selections do not compound: a width of
    // 40 with selectedScale 1.5 goes to 60 and back to 40.
    if (_rectTransform) _defaultSize = _rectTransform->sizeDelta();
}

void ProgressionUIElement::SetSelected(bool value) {
    // Also the case before Awake has run, when there is no default size to scale.
    if (!_rectTransform) return;
    Orbel::UI::Tweens::SizeDelta(_rectTransform, value ? _defaultSize * selectedScale : _defaultSize, scaleDuration);
}

void ProgressionUIElement::SetNumberText(int number) {
    if (text) text->SetText(std::to_string(number));
}

namespace Orbel::UI {

void LevelNumberUI::Awake() { _textLabel = gameObject()->GetComponent<Text>(); }

void LevelNumberUI::OnEnable() {
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
}

void LevelNumberUI::OnDisable() { _subscriptions.Clear(); }

void LevelNumberUI::OnLoadLevelData(LevelData*) {
    // The index comes from LevelManager, not from the event's level, so it must be up to date
    // before the event is raised.
    if (_textLabel) _textLabel->SetText(prefix + std::to_string(LevelManager::GlobalLevelIndex() + 1));
}

void ProgressionUI::Awake() {
    _canvasGroup = gameObject()->GetComponent<CanvasGroup>();
    // Gathered once, in the order that UpdateView numbers them; elements added later are not part
    // of the row.
    _elements = gameObject()->GetComponentsInChildren<ProgressionUIElement>();
}

void ProgressionUI::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
}

void ProgressionUI::OnDisable() { _subscriptions.Clear(); }

void ProgressionUI::Start() { UpdateView(LevelManager::GlobalLevelIndex()); }

void ProgressionUI::OnGameStateChanged(GameState) { UpdateView(LevelManager::GlobalLevelIndex()); }

void ProgressionUI::UpdateView(int index) {
    const int n = static_cast<int>(_elements.size());
    if (n == 0) return;
    index = std::max(0, index);
    // The row shows the block of n levels that holds the index. For index 7 and 5 elements,
    // current is 2, the numbers run from 6 to 10, and element 2 shows 8.
    const int current = index % n;
    for (int i = 0; i < n; ++i) {
        _elements[static_cast<size_t>(i)]->SetNumberText(index - current + 1 + i);
        _elements[static_cast<size_t>(i)]->SetSelected(i == current);
    }
    if (arrowParent) {
        arrowParent->transform()->SetParent(_elements[static_cast<size_t>(current)]->transform(), true);
        // Drops the offset left from the previous parent, so the arrow sits at the current
        // element's origin.
        arrowParent->transform()->SetLocalPosition(Vector3(0));
    }
}

}  // namespace Orbel::UI

namespace Orbel::Scripts::UI {

void DebugLevelName::Awake() {
    _text = gameObject()->GetComponent<Orbel::UI::Text>();
    // The label is disabled on waking, while the load subscription below works regardless.
    if (_text) _text->SetEnabled(false);
}

void DebugLevelName::OnEnable() {
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
}

void DebugLevelName::OnDisable() { _subscriptions.Clear(); }

}  // namespace Orbel::Scripts::UI

void RegisterLevelNumberReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<LevelNumberUI>("LevelNumberUI", [](LevelNumberUI& l, FieldReader& f) { f.Read("prefix", l.prefix); });
    ComponentReaders::Register<ProgressionUI>(
        "ProgressionUI", [](ProgressionUI& p, FieldReader& f) { f.ReferenceComponent("arrowParent", p.arrowParent); });
    ComponentReaders::Register<ProgressionUIElement>("ProgressionUIElement", [](ProgressionUIElement& e, FieldReader& f) {
        f.Read("selectedScale", e.selectedScale);
        f.Read("scaleDuration", e.scaleDuration);
        f.ReferenceComponent("text", e.text);
    });
    // Registered without a field reader, as the document has nothing to set on it.
    ComponentReaders::Register<Orbel::Scripts::UI::DebugLevelName>("DebugLevelName");
}
