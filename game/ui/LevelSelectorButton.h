#pragma once
// Two small pieces of the level list's family that the list itself does without: a button that
// announces a step through the levels (by `indexOffset`, +1 for "next" by default), and a level
// paired with its catalogue position.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "session/GameSession.h"

class LevelData;
namespace Orbel::UI {
class Button;
}

class LevelSelectorButton : public Orbel::Component {
public:
    // Raised with `indexOffset` when the button on this object is clicked.
    static inline SessionEvent<int> OnClick;

    int indexOffset = 1;

    void Awake() override;
    void OnDestroy() override;
    void OnClickButton();
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::UI::Button* _button = nullptr;
    Orbel::Subscription _click;
};

// A level and its position in the catalogue, fixed when made.
class LevelProgressionData {
public:
    LevelProgressionData(LevelData* levelData, int index) : _levelData(levelData), _index(index) {}
    LevelData* GetLevelData() const { return _levelData; }
    int Index() const { return _index; }

private:
    LevelData* _levelData;
    int _index;
};
