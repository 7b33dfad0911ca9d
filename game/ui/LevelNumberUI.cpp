/*
 * Writes level numbers into text labels and keeps them current. Level loads and game state changes
 * reach the handlers subscribed in OnEnable; these ask DisplayedLevelIndex for a zero-based index
 * and turn it into a number counted from 1, for a single label or for a strip of elements. Awake
 * has to find the label, the rects and the strip's elements first, because the update methods
 * return early without them. The function at the end lets page documents fill in the public
 * fields.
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

// The size found here is the reference for both states: SetSelected scales this stored size, not
// the current one, so selecting an element repeatedly or in the middle of a tween does not make it
// grow further.
void ProgressionUIElement::Awake() {
    _rectTransform = gameObject()->GetComponent<UI::RectTransform>();
    if (_rectTransform) _defaultSize = _rectTransform->sizeDelta();
}

void ProgressionUIElement::SetSelected(bool value) {
    if (!_rectTransform) return;
    Orbel::UI::Tweens::SizeDelta(_rectTransform, value ? _defaultSize * selectedScale : _defaultSize, scaleDuration);
}

void ProgressionUIElement::SetNumberText(int number) {
    if (text) text->SetText(std::to_string(number));
}

namespace Orbel::UI {

// Also gives -1 when there is no manager or no loaded level, so callers must handle a negative
// index: LevelNumberUI falls back to a name and ProgressionUI clamps to 0.
int DisplayedLevelIndex(bool furthestLevel) {
    if (furthestLevel) return LevelManager::GlobalLevelIndex();
    LevelManager* manager = LevelManager::Instance();
    LevelData* level = LevelManager::CurrentLevelData();
    return manager && level ? manager->GetIndex(level) : -1;
}

void LevelNumberUI::Awake() { _textLabel = gameObject()->GetComponent<Text>(); }

void LevelNumberUI::OnEnable() {
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState) { Refresh(); });
}

// The handlers capture this, so they are dropped as soon as the component is disabled.
void LevelNumberUI::OnDisable() { _subscriptions.Clear(); }

void LevelNumberUI::OnLoadLevelData(LevelData*) { Refresh(); }

void LevelNumberUI::Refresh() {
    if (!_textLabel) return;
    const int index = DisplayedLevelIndex(showsFurthestLevel);
    // A level from outside the catalogue (a level tried out on its own) has no number.
    if (index < 0) {
        LevelData* level = LevelManager::CurrentLevelData();
        _textLabel->SetText(level ? level->name() : std::string());
        return;
    }
    // Index 0 reads as prefix plus 1.
    _textLabel->SetText(prefix + std::to_string(index + 1));
}

void ProgressionUI::Awake() {
    _canvasGroup = gameObject()->GetComponent<CanvasGroup>();
    _elements = gameObject()->GetComponentsInChildren<ProgressionUIElement>();
}

void ProgressionUI::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData*) { UpdateView(DisplayedLevelIndex(showsFurthestLevel)); });
}

void ProgressionUI::OnDisable() { _subscriptions.Clear(); }

// An element ignores SetSelected until its own Awake has found its rect, so the first draw waits
// for Start.
void ProgressionUI::Start() { UpdateView(DisplayedLevelIndex(showsFurthestLevel)); }

void ProgressionUI::OnGameStateChanged(GameState) { UpdateView(DisplayedLevelIndex(showsFurthestLevel)); }

// Shows the page of n numbers that holds the index, so the highlight walks along the strip and the
// numbers change only when it wraps. With 5 elements and index 7, current is 2, the elements read
// 6 to 10, and element 2 reads 8 and is enlarged.
void ProgressionUI::UpdateView(int index) {
    const int n = static_cast<int>(_elements.size());
    if (n == 0) return;
    // A level without an index is drawn like the first one; the clamp also keeps the remainder
    // below from going negative and indexing outside the elements.
    index = std::max(0, index);
    const int current = index % n;
    for (int i = 0; i < n; ++i) {
        _elements[static_cast<size_t>(i)]->SetNumberText(index - current + 1 + i);
        _elements[static_cast<size_t>(i)]->SetSelected(i == current);
    }
    if (arrowParent) {
        arrowParent->transform()->SetParent(_elements[static_cast<size_t>(current)]->transform(), true);
        // Zeroed after the change of parent, so the arrow sits at the selected element's origin
        // whatever its offset was before.
        arrowParent->transform()->SetLocalPosition(Vector3(0));
    }
}

}  // namespace Orbel::UI

namespace Orbel::Scripts::UI {

void DebugLevelName::Awake() {
    _text = gameObject()->GetComponent<Orbel::UI::Text>();
    if (_text) _text->SetEnabled(false);
}

void DebugLevelName::OnEnable() {
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
}

void DebugLevelName::OnDisable() { _subscriptions.Clear(); }

}  // namespace Orbel::Scripts::UI

// The quoted names are the keys that page documents use, so a rename here has to be made in the
// documents too.
void RegisterLevelNumberReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<LevelNumberUI>("LevelNumberUI", [](LevelNumberUI& l, FieldReader& f) {
        f.Read("prefix", l.prefix);
        f.Read("showsFurthestLevel", l.showsFurthestLevel);
    });
    ComponentReaders::Register<ProgressionUI>("ProgressionUI", [](ProgressionUI& p, FieldReader& f) {
        f.ReferenceComponent("arrowParent", p.arrowParent);
        f.Read("showsFurthestLevel", p.showsFurthestLevel);
    });
    ComponentReaders::Register<ProgressionUIElement>("ProgressionUIElement", [](ProgressionUIElement& e, FieldReader& f) {
        f.Read("selectedScale", e.selectedScale);
        f.Read("scaleDuration", e.scaleDuration);
        f.ReferenceComponent("text", e.text);
    });
    ComponentReaders::Register<Orbel::Scripts::UI::DebugLevelName>("DebugLevelName");
}
