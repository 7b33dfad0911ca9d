#pragma once
// Level numbers for the player. LevelNumberUI reads "Level " and a level's place in the
// catalogue counted from 1; ProgressionUI is a strip of consecutive level numbers with that
// level enlarged and an arrow on it. Both name the level being played (in play and on the end
// pages), or, with showsFurthestLevel (the home page), how far the player has come: the running
// level counter (LevelManager::GlobalLevelIndex), the first level not yet passed. Both are
// rewritten on every level load and every game state change, so the home page shows a win's
// progress as soon as the win is kept.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "levels/GameState.h"

class LevelData;
namespace Orbel::UI {
class Text;
class RectTransform;
class CanvasGroup;
}  // namespace Orbel::UI

class ProgressionUIElement : public Orbel::Component {
public:
    float selectedScale = 1.2f;
    float scaleDuration = 0.2f;
    Orbel::UI::Text* text = nullptr;

    void SetSelected(bool value);
    void SetNumberText(int number);
    Orbel::Vector2 defaultSize() const { return _defaultSize; }

    void Awake() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::UI::RectTransform* _rectTransform = nullptr;
    Orbel::Vector2 _defaultSize{0};
};

namespace Orbel::UI {

// The catalogue index a level-number display shows: the loaded level's, or the running level
// counter for a display of the player's progress. A level outside the catalogue has none (-1).
int DisplayedLevelIndex(bool furthestLevel);

class LevelNumberUI : public Component {
public:
    std::string prefix = "Level ";
    bool showsFurthestLevel = false;

    void OnLoadLevelData(LevelData* levelData);
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Text* _textLabel = nullptr;
    Subscriptions _subscriptions;
};

class ProgressionUI : public Component {
public:
    RectTransform* arrowParent = nullptr;
    bool showsFurthestLevel = false;

    void OnGameStateChanged(GameState gameState);
    void UpdateView(int index);
    const std::vector<ProgressionUIElement*>& elements() const { return _elements; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    CanvasGroup* _canvasGroup = nullptr;
    std::vector<ProgressionUIElement*> _elements;
    Subscriptions _subscriptions;
};

}  // namespace Orbel::UI

namespace Orbel::Scripts::UI {

// A label for the level asset's name while developing; switched off at creation.
class DebugLevelName : public Component {
public:
    void OnLoadLevelData(LevelData*) {}
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::UI::Text* _text = nullptr;
    Subscriptions _subscriptions;
};

}  // namespace Orbel::Scripts::UI
