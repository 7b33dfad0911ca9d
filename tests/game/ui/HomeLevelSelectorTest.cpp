// The home screen's level list: reverse order, locks and stars, the play button, and the focus
// whenever the game comes home.
#include "game/ui/HomeFixture.h"
#include "play/LevelController.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"
#include "ui/LevelSelectorButton.h"

using namespace home_test;

namespace {

// A finger tap at the centre of an interface element, through the pointer routing.
void TapOn(RectTransform* r, int64_t id = 7) {
    Vector2 p = r->screenCenter();
    EventSystem::PointerDown(id, p, 0);
    EventSystem::PointerUp(id, p);
}

RectTransform* RectOf(Component* c) {
    return c->gameObject()->GetComponent<RectTransform>();
}

}  // namespace

TEST_F(HomeFixture, EntriesRunInReverseCatalogueOrder) {
    Build(3);
    ASSERT_EQ(selector->entries().size(), 3u);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(selector->entries()[p]->DataIndex, p);
        EXPECT_EQ(selector->entries()[p]->LevelIndex, 2 - p);
        EXPECT_EQ(selector->entries()[p]->LevelData, catalogue->GetLevelData(2 - p));
    }
}

TEST_F(HomeFixture, FreshInstallFocusesTheFirstLevelCountingFromOne) {
    Build(20);
    ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
    ASSERT_NE(selector->Selection(), nullptr);
    EXPECT_EQ(selector->Selection()->LevelIndex, 0);
    // The first level is the list's last cell: the list sits at its end.
    EXPECT_EQ(list->endDataIndex(), 19);
    HomeCellView* first = ViewOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->levelNumberText->text(), "1");
    EXPECT_TRUE(first->selectedImage->enabled());
    EXPECT_EQ(PlayText(), "Play level 1");
    EXPECT_TRUE(playButton->interactable());
}

TEST_F(HomeFixture, LockedCellsShowTheLockAndIgnoreTaps) {
    Build(5);
    HomeCellView* second = ViewOf(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->lockImage->enabled());
    EXPECT_FALSE(second->levelNumberText->enabled());
    for (UIStar* star : second->starsView->starControllers) {
        EXPECT_FALSE(star->onImage->enabled());
        EXPECT_FALSE(star->offImage->enabled());
    }
    HomeCellData* before = selector->Selection();
    TapOn(RectOf(second));
    EXPECT_EQ(selector->Selection(), before);
    EXPECT_FALSE(second->data()->Selected());
    playButton->Click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], catalogue->GetLevelData(0)) << "the tap on the locked level changed the choice";
}

TEST_F(HomeFixture, StarsOfUnlockedLevels) {
    // Stored progress: level 0 with 3 stars, level 1 with 2, level 2 unlocked without stars.
    auto store = [](int i, int stars) {
        Prefs::SetInt("ProgressionData_L" + std::to_string(i) + "__Unlocked", 1);
        Prefs::SetInt("ProgressionData_L" + std::to_string(i) + "__StarCount", stars);
    };
    store(0, 3);
    store(1, 2);
    store(2, 0);
    Build(4);
    const int expected[] = {3, 2, 0};
    for (int level = 0; level < 3; ++level) {
        HomeCellView* v = ViewOf(level);
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->lockImage->enabled());
        EXPECT_EQ(v->levelNumberText->text(), std::to_string(level + 1));
        for (int s = 0; s < 3; ++s) {
            EXPECT_TRUE(v->starsView->starControllers[s]->offImage->enabled());
            EXPECT_EQ(v->starsView->starControllers[s]->onImage->enabled(), s < expected[level])
                << "level " << level << " star " << s;
        }
    }
}

TEST_F(HomeFixture, TappingAnUnlockedCellSelectsItAndTheSelectedOneChangesNothing) {
    Prefs::SetInt("ProgressionData_L1__Unlocked", 1);
    Build(4);
    HomeCellView* second = ViewOf(1);
    TapOn(RectOf(second));
    EXPECT_EQ(selector->Selection(), second->data());
    EXPECT_TRUE(second->selectedImage->enabled());
    EXPECT_FALSE(ViewOf(0)->selectedImage->enabled());
    EXPECT_EQ(PlayText(), "Play level 2");

    playButton->SetText("untouched");
    TapOn(RectOf(second));
    EXPECT_EQ(PlayText(), "untouched");
    EXPECT_EQ(selector->Selection(), second->data());
}

TEST_F(HomeFixture, WithoutASelectionThePlayButtonIsOffAndRaisesNothing) {
    Build(3);
    selector->OnCellViewSelected(nullptr);
    selector->UpdatePlayButton();
    EXPECT_FALSE(playButton->interactable());
    EXPECT_EQ(PlayText(), "Select a level");
    selector->OnPlayButtonClick();
    EXPECT_TRUE(played.empty());
}

TEST_F(HomeFixture, AFocusOnALockedLevelNeverOffersPlay) {
    Build(3);
    // The focus lands on level 3, still locked (a saved index nobody checked).
    LevelManager::SetLastLoadedLevelIndex(2);
    selector->UpdateView();
    ASSERT_NE(selector->Selection(), nullptr);
    ASSERT_EQ(selector->Selection()->LevelIndex, 2);
    EXPECT_FALSE(playButton->interactable());
    EXPECT_EQ(PlayText(), "Select a level");
    selector->OnPlayButtonClick();
    EXPECT_TRUE(played.empty());
}

TEST_F(HomeFixture, WinningThenGoingHomeSelectsTheNextLevelLosingKeepsTheSame) {
    Build(10);
    // Win level 1 (index 0).
    PlayFromList(0);
    ASSERT_EQ(GameManager::CurrentState(), GameState::InGame);
    LevelController::LevelClearEnd.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::EndWin);
    GoHomeButton::Clicked.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
    EXPECT_EQ(selector->Selection()->LevelIndex, 1);
    EXPECT_EQ(PlayText(), "Play level 2");
    // The won level now shows three stars, the next one is open.
    EXPECT_TRUE(ViewOf(0)->starsView->starControllers[2]->onImage->enabled());
    EXPECT_FALSE(ViewOf(1)->lockImage->enabled());

    // Lose level 2 (index 1): home stays on it.
    playButton->Click();
    LevelController::LevelFail.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::EndLose);
    GoHomeButton::Clicked.Raise();
    EXPECT_EQ(selector->Selection()->LevelIndex, 1);
    EXPECT_TRUE(ViewOf(2)->lockImage->enabled());
}

// The game closed and opened again (the stored preferences read back into a new scene) comes
// home where it left off: on the next level after a win, matching the header's level counter,
// and on the same level after a loss.
TEST_F(HomeFixture, AfterARestartHomeOffersWhatItOfferedBeforeIt) {
    auto restart = [&] {
        scene.reset();
        ASSERT_TRUE(Prefs::Save());
        Prefs::Open(dataFolder);
        Build(10);
        ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
    };
    Build(10);
    PlayFromList(0);
    LevelController::LevelClearEnd.Raise();
    GoHomeButton::Clicked.Raise();
    ASSERT_EQ(PlayText(), "Play level 2");
    restart();
    EXPECT_EQ(LevelManager::GlobalLevelIndex() + 1, 2);  // the header's "Level 2"
    EXPECT_EQ(PlayText(), "Play level 2");
    EXPECT_EQ(LevelManager::CurrentLevelData(), catalogue->GetLevelData(1));
    // Once the next level was loaded the win no longer moves the focus: a restart after
    // losing it stays on it.
    playButton->Click();
    LevelController::LevelFail.Raise();
    GoHomeButton::Clicked.Raise();
    restart();
    EXPECT_EQ(PlayText(), "Play level 2");
    // A win straight out of the restart (the level built behind home played again).
    playButton->Click();
    LevelController::LevelClearEnd.Raise();
    restart();
    EXPECT_EQ(PlayText(), "Play level 3");
}

TEST_F(HomeFixture, WinningTheLastLevelKeepsItInFocusWithoutAnError) {
    Prefs::SetInt("LastLoadedLevelIndex", 2);
    for (int i = 0; i < 3; ++i) Prefs::SetInt("ProgressionData_L" + std::to_string(i) + "__Unlocked", 1);
    Build(3);
    ASSERT_EQ(selector->Selection()->LevelIndex, 2);
    playButton->Click();
    LevelController::LevelClearEnd.Raise();
    LogCapture log;
    GoHomeButton::Clicked.Raise();
    EXPECT_EQ(log.Count(Orbel::LogLevel::Error), 0);
    EXPECT_EQ(selector->Selection()->LevelIndex, 2);
}

TEST_F(HomeFixture, RecycledViewsFollowOnlyTheirNewEntry) {
    for (int i = 0; i < 40; ++i) Prefs::SetInt("ProgressionData_L" + std::to_string(i) + "__Unlocked", 1);
    Build(40, 900);
    // From the bottom (level 1) to the top: every view was rebound.
    list->JumpToDataIndex(0);
    Frames(1);
    EXPECT_LE(list->totalCellViews(), 900 / 300 + 2);
    HomeCellData* firstLevel = selector->entries().back().get();
    ASSERT_EQ(firstLevel->LevelIndex, 0);
    // Level 1 is selected but out of view: no visible view shows a selection.
    for (CellView* v : list->activeCellViews())
        EXPECT_FALSE(static_cast<HomeCellView*>(v)->selectedImage->enabled());
    // Selecting a visible cell then deselects level 1 without touching the views in view.
    HomeCellView* top = static_cast<HomeCellView*>(list->GetCellViewAtDataIndex(0));
    TapOn(RectOf(top));
    EXPECT_FALSE(firstLevel->Selected());
    EXPECT_TRUE(top->selectedImage->enabled());
    for (CellView* v : list->activeCellViews()) {
        if (v == top) continue;
        EXPECT_FALSE(static_cast<HomeCellView*>(v)->selectedImage->enabled());
    }
}

// The button is authored in a page document like the other buttons: its offset is read from
// the document, a click through the pointer routing announces it, and a document that forgets
// the Button it works is refused.
TEST(LevelSelectorButton, ADocumentButtonAnnouncesItsOffsetAndLevelProgressionDataKeepsItsPair) {
    RegisterInterfaceComponents();
    Scene scene;
    GameObject* canvas = scene.CreateGameObject("Interface");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>();
    const nlohmann::json doc = nlohmann::json::parse(R"({
        "name": "Steps", "rect": {"anchor": "stretch"},
        "children": [
          {"name": "Previous", "rect": {"anchor": "center", "anchoredPosition": [-200, 0], "sizeDelta": [120, 120]},
           "components": [{"type": "Image"}, {"type": "Button"}, {"type": "LevelSelectorButton", "indexOffset": -1}]},
          {"name": "Next", "rect": {"anchor": "center", "anchoredPosition": [200, 0], "sizeDelta": [120, 120]},
           "components": [{"type": "Image"}, {"type": "Button"}, {"type": "LevelSelectorButton"}]}
        ]})");
    std::vector<std::string> errors;
    GameObject* root = PageLoader::Build(scene, doc, "steps", canvas->transform(), errors);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
    scene.Tick(1.0f / 60);
    std::vector<int> heard;
    Subscription s = LevelSelectorButton::OnClick.Subscribe([&](int offset) { heard.push_back(offset); });
    for (const char* name : {"Previous", "Next"})
        for (auto* b : root->GetComponentsInChildren<LevelSelectorButton>())
            if (b->gameObject()->name() == name) TapOn(RectOf(b), 4);
    EXPECT_EQ(heard, (std::vector<int>{-1, 1}));

    const nlohmann::json noButton = nlohmann::json::parse(
        R"({"name": "Lone", "components": [{"type": "LevelSelectorButton", "indexOffset": 2}]})");
    errors.clear();
    EXPECT_EQ(PageLoader::Build(scene, noButton, "lone", canvas->transform(), errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("LevelSelectorButton"), std::string::npos) << errors[0];

    LevelData level("L7");
    const LevelProgressionData data(&level, 7);
    EXPECT_EQ(data.GetLevelData(), &level);
    EXPECT_EQ(data.Index(), 7);
}
