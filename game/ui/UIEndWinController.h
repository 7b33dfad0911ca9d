#pragma once
// The win page: a title naming the cleared level, the moves left, one to three stars that pop
// in one after another (by the moves left at the win: display only, the stored stars are the
// level manager's), and the small leaderboard popup with the player's star total.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "levels/GameState.h"

namespace Orbel {
class Transform;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Orbel
struct LeaderboardData;

// A star: the empty picture with the filled one over it.
class UIStar : public Orbel::Component {
public:
    float apparitionTime = 0.5f;
    Orbel::UI::Image* onImage = nullptr;
    Orbel::UI::Image* offImage = nullptr;
    float optionalSliderPosition = 0;

    float OptionalSliderPosition() const { return optionalSliderPosition; }
    bool IsActivated() const { return _isActivated; }
    void SetIsActivated(bool v) { _isActivated = v; }

    void SetOnImage(bool active);
    void Show(bool active);
    void Hide();
    void Reset();
    // Sets the filled picture on or off and to scale 0; the returned pop-in (to scale 1 over
    // apparitionTime, out-back) is not started: the caller places it in a sequence.
    Orbel::Tween ShowAnimated(bool active);

    bool WantsFrameCallbacks() const override { return false; }

private:
    bool _isActivated = false;
};

class UIEndWinController : public Orbel::Component {
public:
    std::vector<UIStar*> starControllers;
    Orbel::UI::Text* winText = nullptr;
    Orbel::UI::Text* remainingMovesText = nullptr;
    Orbel::Transform* leaderboardParent = nullptr;
    std::shared_ptr<LeaderboardData> leaderBoardData;

    static int CalculateStarAmount(int remainingMoveCount);

    void OnLevelClearEnd();
    void GameManagerOnGameStateChanged(GameState gameState);
    const Orbel::Sequence& starSequence() const { return _starSequence; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Sequence _starSequence;
    Orbel::Subscriptions _subscriptions;
};
