#pragma once
// The win page: a title naming the cleared level, the moves left, one to three stars that pop
// in one after another (the stars the win earned, levels/LevelStars.h; the level manager kept
// the best of them when the win was decided), and the small leaderboard popup with the
// player's star total.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "levels/GameState.h"
#include "ui/UIStar.h"

namespace Orbel {
class Transform;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Orbel
struct LeaderboardData;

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
