/*
 * Feeds the home screen's recycling list from the level catalogue and keeps one entry selected for
 * the play button. Start picks the catalogue, becomes the list's data source and has Reload build
 * one entry per level in reverse order; GetCellView then binds recycled views to those entries.
 * Taps and returns to the Home state both end in SetSelection, which moves the selected flag and
 * updates the play button. A click on that button raises ClickedPlayButton with the chosen level.
 * _didClearLevel, set when a clear ends and reset when a level loads, decides whether the focus
 * moves on by one.
 */
#include "ui/HomeLevelSelector.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "ui/Buttons.h"
#include "ui/InterfaceComponents.h"

namespace {
constexpr const char* PLAY_LEVEL_TEXT = "Play level ";
constexpr const char* SELECT_A_LEVEL_TEXT = "Select a level";
}  // namespace

HomeLevelSelector::HomeLevelSelector() = default;
HomeLevelSelector::~HomeLevelSelector() {
    for (auto& entry : _reverseData) entry->SelectedChanged = nullptr;
}

void HomeLevelSelector::Awake() {
    if (playButton) _playClick = playButton->onClick.Subscribe([this] { OnPlayButtonClick(); });
}

void HomeLevelSelector::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
    _subscriptions += LevelController::LevelClearEnd.Subscribe([this] { OnLevelClearEnd(); });
}

void HomeLevelSelector::OnDisable() {
    _subscriptions.Clear();
}

void HomeLevelSelector::Start() {
    // The entries must exist before the game state machine enters its first state (Home
    // focuses a level): the scene assembly starts the interface before the state machine.
    if (_started) return;
    _started = true;
    // The list shows the level manager's catalogue unless the scene gave it one.
    if (!uniqueLevels)
        if (LevelManager* manager = LevelManager::Instance()) uniqueLevels = manager->uniqueLevels;
    // Covers a play button assigned after Awake ran; a subscription already made there is kept.
    if (playButton && !_playClick.active())
        _playClick = playButton->onClick.Subscribe([this] { OnPlayButtonClick(); });
    // The source must be set before Reload, which makes the list load its cells from it.
    if (scroller) scroller->SetDataSource(this);
    OnCellViewSelected(nullptr);
    Reload();
}

int HomeLevelSelector::GetNumberOfCells(Orbel::UI::RecyclingList&) {
    return uniqueLevels ? uniqueLevels->Count() : 0;
}

float HomeLevelSelector::GetCellViewSize(Orbel::UI::RecyclingList&, int) {
    return cellSize;
}

Orbel::UI::CellView* HomeLevelSelector::GetCellView(Orbel::UI::RecyclingList& list, int dataIndex, int) {
    // The cast also gives null when the template's root carries some other kind of cell view.
    auto* view = dynamic_cast<HomeCellView*>(list.GetCellView(homeCellViewTemplate));
    if (!view) {
        Orbel::Log::Error("HomeLevelSelector: the cell view for data index {0} is null.", dataIndex);
        return nullptr;
    }
    // A position without an entry returns the view unbound, rather than reading past the end of
    // _reverseData.
    if (dataIndex < 0 || dataIndex >= static_cast<int>(_reverseData.size())) return view;
    // Set once per view and kept through recycling: the callback captures no entry, and
    // OnCellViewSelected finds the entry from the view's current dataIndex.
    if (!view->Selected) view->Selected = [this](Orbel::UI::CellView* v) { OnCellViewSelected(v); };
    view->SetData(_reverseData[dataIndex].get());
    return view;
}

void HomeLevelSelector::Reload() {
    // The listeners are detached and the selection dropped before the entries go, because
    // _selection points into _reverseData and would dangle after the clear.
    for (auto& entry : _reverseData) entry->SelectedChanged = nullptr;
    _selection = nullptr;
    _reverseData.clear();
    const int count = uniqueLevels ? uniqueLevels->Count() : 0;
    _reverseData.reserve(count);
    // Built back to front: position p holds catalogue level count - 1 - p.
    _reverseData.resize(count);
    for (int n = 0; n < count; ++n) {
        auto entry = std::make_unique<HomeCellData>();
        LevelData* level = uniqueLevels->LevelDatas()[n].get();
        entry->LevelData = level;
        entry->LevelIndex = n;
        // Equals the slot the entry is stored in below, so list positions and DataIndex can be
        // used interchangeably. With 10 levels, level 0 gets 9 and level 9 gets 0.
        entry->DataIndex = count - 1 - n;
        // A null level still takes its place, which keeps the positions aligned. Its keys stay
        // empty and UpdatePlayButton does not offer it.
        if (level) {
            entry->unlockedKey = level->PreferenceUnlockedKey();
            entry->starCountKey = level->PreferenceStarCountKey();
        }
        entry->numberText = std::to_string(n + 1);
        _reverseData[count - 1 - n] = std::move(entry);
    }
    if (scroller) scroller->ReloadData(0);
}

void HomeLevelSelector::UpdateView() {
    if (scroller) scroller->RefreshActiveCellViews();
    const int index = LevelManager::LastLoadedLevelIndex();
    if (index == -1) {
        Orbel::Log::Warning("Last loaded level index is -1, cannot focus on a level.");
        return;
    }
    // After a win the list moves on to the next level; after the last level there is none, and
    // the won level keeps the focus.
    const int count = uniqueLevels ? uniqueLevels->Count() : 0;
    // With 10 levels, winning index 3 focuses 4; winning index 9 stays on 9, since 10 < 10 fails.
    // Without a win the index is used unchanged.
    const int target = _didClearLevel && index + 1 < count ? index + 1 : index;
    HomeCellData* found = nullptr;
    for (auto& entry : _reverseData)
        if (entry->LevelIndex == target) {
            found = entry.get();
            break;
        }
    if (!found) {
        Orbel::Log::Error("Did not find a HomeCellData from Level Data Index {0} to focus on.", target);
        return;
    }
    if (scroller) scroller->JumpToDataIndex(found->DataIndex, 0, 0, true);
    SetSelection(found);
    // SetSelection returns early when this entry is already selected, so the button is updated
    // here as well: the level's lock may have changed since.
    UpdatePlayButton();
}

void HomeLevelSelector::SetSelection(HomeCellData* value) {
    // Null is ignored here; OnCellViewSelected(nullptr) is the way to clear the selection.
    if (!value || value == _selection) return;
    if (_selection && _selection->Selected()) _selection->SetSelected(false);
    _selection = value;
    if (!_selection->Selected()) _selection->SetSelected(true);
    UpdatePlayButton();
}

void HomeLevelSelector::UpdatePlayButton() {
    if (!playButton) return;
    // A locked level is never offered: its cell cannot be tapped, and a focus that lands on one
    // (a saved level that is locked) leaves the button asking for a level.
    if (_selection && _selection->LevelData && _selection->LevelData->Unlocked()) {
        playButton->SetInteractable(true);
        // Level numbers a player reads count from 1.
        _playText.assign(PLAY_LEVEL_TEXT);
        _playText.append(_selection->numberText);
        playButton->SetText(_playText);
    } else {
        playButton->SetInteractable(false);
        playButton->SetText(SELECT_A_LEVEL_TEXT);
    }
}

void HomeLevelSelector::OnCellViewSelected(Orbel::UI::CellView* cellView) {
    if (!cellView) {
        _selection = nullptr;
        return;
    }
    // The view's dataIndex is a position in _reverseData, not a catalogue index.
    const int d = cellView->dataIndex;
    for (int p = 0; p < static_cast<int>(_reverseData.size()); ++p) {
        HomeCellData* entry = _reverseData[p].get();
        if (p == d) {
            // Setting the flag first makes SetSelection skip its own call, so the listener hears
            // of the change once. SetSelection also unselects the previous entry, and the branch
            // below clears a flag still set on any other.
            entry->SetSelected(true);
            SetSelection(entry);
        } else if (entry->Selected()) {
            entry->SetSelected(false);
        }
    }
}

void HomeLevelSelector::OnPlayButtonClick() {
    // Tests the lock again at the moment of the click instead of relying on the button's last
    // refresh.
    if (_selection && _selection->LevelData && _selection->LevelData->Unlocked())
        ClickedPlayButton.In(scene()).Raise(_selection->LevelData);
}

void HomeLevelSelector::OnGameStateChanged(GameState gameState) {
    if (gameState == GameState::Home) UpdateView();
}

void HomeLevelSelector::OnLoadLevelData(LevelData*) {
    // Until this load the flag stays set, so repeated returns home after a win keep focusing the
    // next level.
    _didClearLevel = false;
}

void HomeLevelSelector::OnLevelClearEnd() {
    _didClearLevel = true;
}

void RegisterHomeLevelSelectorReader() {
    using namespace Orbel::UI;
    // The catalogue is not a document field; Start takes it from the level manager when none was
    // assigned.
    ComponentReaders::Register<HomeLevelSelector>("HomeLevelSelector", [](HomeLevelSelector& s, FieldReader& f) {
        f.Read("cellSize", s.cellSize);
        f.ReferenceComponent("scroller", s.scroller);
        f.ReferenceComponent("playButton", s.playButton);
        std::string cell;
        if (f.Read("cellTemplate", cell))
            s.homeCellViewTemplate = PageLoader::MakeTemplate(cell);
        else
            f.Error("cellTemplate", "expected the page document of a level cell, like \"home/cell\"");
    });
}
