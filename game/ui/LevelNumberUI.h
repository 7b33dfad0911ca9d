#pragma once
// How far the player has come, from the running level counter (LevelManager::GlobalLevelIndex):
// LevelNumberUI reads "Level " and the counter plus one, rewritten on every level load;
// ProgressionUI is a strip of consecutive level numbers with the current one enlarged and an
// arrow on it, rewritten once before the first frame and on every game state change.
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

class LevelNumberUI : public Component {
public:
    std::string prefix = "Level ";

    void OnLoadLevelData(LevelData* levelData);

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
