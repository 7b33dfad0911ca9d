#pragma once
// The home screen's level list and its play button.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"
#include "engine/ui/RecyclingList.h"
#include "levels/GameManager.h"
#include "session/GameSession.h"
#include "ui/HomeCellData.h"
#include "ui/HomeCellView.h"

class LevelData;
class LevelDataContainer;
class ButtonWithText;
class HomeCellData;
class HomeCellView;
enum class GameState;

// The data source of the home screen's recycling list: every catalogue level as a cell, in
// reverse order (the last level on top, the first at the bottom), with a play button for the
// selected one. Whenever the game comes home, the list jumps to the level last loaded (or the
// next one after a win) and selects it.
class HomeLevelSelector : public Orbel::Component, public Orbel::UI::IRecyclingListDataSource {
public:
    HomeLevelSelector();
    ~HomeLevelSelector() override;

    // Raised with the level the player chose to play; the game state machine hears it and
    // starts that level (it is GameManager::ClickedPlayButton).
    static inline const SessionEvent<LevelData*>& ClickedPlayButton = GameManager::ClickedPlayButton;

    // Length of every cell along the scroll axis.
    float cellSize = 300;
    // The catalogue shown: the same one the level manager loads from.
    std::shared_ptr<LevelDataContainer> uniqueLevels;
    Orbel::UI::RecyclingList* scroller = nullptr;
    ButtonWithText* playButton = nullptr;
    // Template every cell view is made from (its root carries a HomeCellView).
    Orbel::Template homeCellViewTemplate;

    // Recycling list data source.
    int GetNumberOfCells(Orbel::UI::RecyclingList& list) override;
    float GetCellViewSize(Orbel::UI::RecyclingList& list, int dataIndex) override;
    Orbel::UI::CellView* GetCellView(Orbel::UI::RecyclingList& list, int dataIndex, int cellIndex) override;

    // Rebuilds the entries from the catalogue and shows the list from its top.
    void Reload();
    // Refreshes the visible cells and focuses the level to come back to.
    void UpdateView();
    void UpdatePlayButton();
    HomeCellData* Selection() const { return _selection; }
    void SetSelection(HomeCellData* value);
    // A cell view was tapped (none clears the selection).
    void OnCellViewSelected(Orbel::UI::CellView* cellView);
    void OnPlayButtonClick();
    void OnSelectionChanged() { UpdatePlayButton(); }

    void OnGameStateChanged(GameState gameState);
    void OnLoadLevelData(LevelData* levelData);
    void OnLevelClearEnd();

    // The entries in list order (reverse catalogue order).
    const std::vector<std::unique_ptr<HomeCellData>>& entries() const { return _reverseData; }
    bool didClearLevel() const { return _didClearLevel; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    HomeCellData* _selection = nullptr;
    std::vector<std::unique_ptr<HomeCellData>> _reverseData;
    bool _didClearLevel = false;
    bool _started = false;
    Orbel::Subscriptions _subscriptions;
    Orbel::Subscription _playClick;
    // The play button's text, kept so that a refocus writes it without building a new string.
    std::string _playText;
};
