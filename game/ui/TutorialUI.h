#pragma once
// Tutorial overlays: a fade page that appears a moment after one particular level was loaded
// (the level at catalogue position `levelIndex`) and fades out as soon as play moves on (the
// next game state change or level load). An overlay never takes input: it is a hint drawn over
// the board, and the player must be able to play through it.
//
// The delayed show is cancelled by a level load and by any state change other than into play,
// and it waits for the objectives intro that every level load plays, so a tutorial never shows
// over the home page or under the intro.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "ui/UIPageFade.h"

class LevelData;
class CardBase;
namespace Orbel::UI {
class RectTransform;
}
class CardMatchData;
class ObjectivesController;
enum class GameState;

class TutorialUI : public Orbel::UI::UIPageFade {
public:
    TutorialUI();

    // Catalogue position (from 0) of the level on which the overlay shows.
    int levelIndex = 0;
    // The level asset's name, when set: its catalogue position becomes `levelIndex` at start,
    // so a tutorial stays on its level when the catalogue grows or is reordered.
    std::string levelName;
    // Seconds between that level's load and the show.
    float showDelay = 0;
    // Seconds the objectives intro runs after a level load; the overlay is fully shown when it
    // ends, never earlier.
    float introDuration = 0;
    // The cleaners' tip: it also shows, once, the moment a player first makes a cleaner on a
    // level before its own (a big enough match can leave one from the first level on).
    bool alsoWhenCleanerMade = false;

    virtual void OnLoadLevelData(LevelData* levelData);
    void OnGameStateChanged(GameState gameState);
    // A match has played out: the cleaners' tip may come early (see alsoWhenCleanerMade).
    void OnMatchEnded(const CardMatchData& match);
    // Whether a delayed show is waiting.
    bool IsShowPending() const { return _pendingShow.IsActive(); }
    // Shown, or on its way in (from the moment its show starts, before the fade) or out.
    bool IsUp() const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    void CancelPendingShow();
    // From Show to fully shown.
    float FadeInSeconds() const { return delayBeforeShowing + TransitionTime(); }
    Orbel::Subscriptions _subscriptions;

public:
    // A new game on this scene: whatever the last one showed is taken down at once, no show is
    // waiting, and a tutorial shown early in it comes again.
    void StartAgain();

private:
    Orbel::Sequence _pendingShow;
    bool _shownEarly = false;
};

// The hint that asks for a tap; it also fades out once a match has finished. Its hand points at
// a card whose tap pops a group: chosen once the hint comes up (the board has settled after the
// intro), followed as the card jostles, and moved to another group when that one is gone.
class TapToBlastTutorialUI : public TutorialUI {
public:
    // Authored: the hand's rectangle, centred on the fingertip (none: no pointing).
    Orbel::UI::RectTransform* hand = nullptr;

    void OnCardMatchPostAnimation();
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    bool WantsFrameCallbacks() const override { return true; }

    // The card the hand points at now (none while hidden or when no group is big enough).
    CardBase* Target() const { return _target; }
    // Of the interactable ordinary cards' groups of at least `minMatchCount`, the one with the
    // most cards toward the level's open objectives (the biggest when none counts, or when two
    // count as much); the card nearest that group's middle. None when no group is that big.
    static CardBase* ChooseCard(const std::vector<CardBase*>& cards, int minMatchCount,
                                const ObjectivesController* objectives = nullptr);
    // Whether a tap on the card would pop its group now.
    static bool WouldPop(CardBase* card, int minMatchCount);

private:
    void PointAt(CardBase* card);
    int _currentLevelIndex = 0;
    CardBase* _target = nullptr;
};

// Holds a once-only stored flag and opens the information menu on its object the first time
// it is handed an empty list of matches during play.
class DrawCardTutorial : public Orbel::Component {
public:
    static bool DidShowTutorial();
    static void SetDidShowTutorial(bool value);
    void OnBoardUpdate(const std::vector<CardMatchData>& matchDatas);
    bool WantsFrameCallbacks() const override { return false; }
};
