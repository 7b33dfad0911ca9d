#pragma once
// The in-game heads-up display: one slot per objective of the level (the card's picture,
// tinted with its colour for ordinary cards and marked with its shape while the colour assist
// is on, the number still to clear, a checkmark once met),
// the moves left with a punch on every change during play, and the intro that brings the panel
// down to the middle of a dimmed screen, holds it, and settles it at the top while the home and
// replay buttons fade in; the board takes no tap until the dim has gone, and a tap on it skips
// the intro to its end. UIMovesLeftWarning is the banner that slides in once when the moves
// left reach its threshold, and slides away early once they no longer read that (or play ends).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "foundation/CardTypes.h"

class Objective;
class LevelData;
class ColourMarkImage;
class ObjectivesController;
namespace Orbel::UI {
class Image;
class Text;
class RectTransform;
}  // namespace Orbel::UI

// Picture of each objective's card identity; keys match on both kind and colour.
class CardDataToObjectiveSprite {
public:
    void Add(CardData key, std::string sprite);
    bool TryGetValue(CardData key, std::string& sprite) const;
    int Count() const { return static_cast<int>(_entries.size()); }

private:
    std::vector<std::pair<CardData, std::string>> _entries;
};

class ObjectiveUI : public Orbel::Component {
public:
    Orbel::UI::Image* image = nullptr;
    Orbel::UI::Text* amountText = nullptr;
    Orbel::UI::Image* checkmark = nullptr;
    // The colour assist's shape over the picture (optional).
    ColourMarkImage* mark = nullptr;

    Orbel::UI::Image* Image() const { return image; }
    Orbel::UI::Text* AmountText() const { return amountText; }
    Orbel::UI::Image* Checkmark() const { return checkmark; }

    void Initialize(const Objective& objective, const std::string& sprite, int amount);
    void UpdateAmount(int amount);

    bool WantsFrameCallbacks() const override { return false; }
};

class ObjectivesUI : public Orbel::Component {
public:
    float initialPosition = 0;
    float middlePosition = 0;
    float finalPosition = 0;
    float initialToMiddleDuration = 0.75f;
    float middleToFinalDuration = 0.75f;
    Orbel::UI::Image* background = nullptr;
    Orbel::UI::Image* objBackground = nullptr;
    Orbel::UI::Image* homeButton = nullptr;
    Orbel::UI::Image* replayButton = nullptr;
    Orbel::UI::Text* moveCountText = nullptr;
    CardDataToObjectiveSprite cardDataToObjectiveSprite;
    std::vector<ObjectiveUI*> objectiveUIs;

    void OnLoadLevelData(LevelData* levelData);
    void OnObjectivesUpdate(ObjectivesController* controller);
    void OnMoveCountUpdated(int moveCount);
    void InitializeObjectiveUIs(const std::vector<std::shared_ptr<Objective>>& objectives);
    void DoInitialSequence();
    void UpdateObjectiveUIs(const std::vector<std::shared_ptr<Objective>>& objectives);

    // The intro running now (none once it ended).
    const Orbel::Sequence& initialSequence() const { return _initialSequence; }
    // The panel's screen rectangle where it rests once the intro has slid it in (where it is
    // now, moved to finalPosition): what the board must keep clear of, also during the intro.
    Orbel::UI::Rect RestingScreenRect() const;
    const Orbel::Tween& moveCountTween() const { return _moveCountTween; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::UI::RectTransform* _rectTransform = nullptr;
    Orbel::Tween _moveCountTween;
    Orbel::Sequence _initialSequence;
    Orbel::Subscriptions _subscriptions;
};

class UIMovesLeftWarning : public Orbel::Component {
public:
    int triggerMoveCount = 5;
    float middlePosition = -700;
    float initialToMiddleDuration = 0.75f;
    float middleToFinalDuration = 0.75f;
    Orbel::UI::Text* text = nullptr;
    // Seconds of the early slide out, when the count changes while the banner is in view.
    float leaveDuration = 0.3f;

    void MoveCountUpdated(int moveCount);
    void PrepareSequence();
    const Orbel::Sequence& sequence() const { return _sequence; }
    // Away from its resting place (sliding in, in view, or sliding out).
    bool IsOut() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    void Leave();
    void SetCount(int moveCount);
    Orbel::Sequence _sequence;
    Orbel::Tween _leave;
    Orbel::UI::RectTransform* _rectTransform = nullptr;
    Orbel::Vector2 _baseAnchoredPosition{0};
    Orbel::Subscriptions _subscriptions;
};
