/*
 * Gives the home screen tests a scene they step by hand. Build creates the objects, wires the
 * selector to the list and the play button, listens for the play announcement and runs one frame.
 * Tests then move time with Frames, reach cells by level index through ViewOf, and read the
 * outcome from played and PlayText. Stored progress has to be written to Prefs before Build for
 * the screen to start from it.
 */
#pragma once
// A headless home screen put together in code: the level manager and the game state machine
// on a catalogue of small levels, and the level list (scroll view, recycling list, cells with
// lock, number and three stars, play button) between them in start-up order. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/levels/LevelsTestSupport.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/UIEndWinController.h"
#include "ui/UIStarsView.h"

namespace home_test {

using namespace Orbel;
using namespace Orbel::UI;

// Where both anchors are equal, the size is the element's own. Where they span the parent, it is
// added to the parent's size: {0, 0} to {1, 1} with size {0, 0} fills the parent.
inline RectTransform* AddRect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto* r = go->AddComponent<RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetAnchoredPosition(position);
    r->SetSizeDelta(size);
    return r;
}

// A level cell: background button, selection ring, lock, number and a row of three stars.
inline Template CellTemplate() {
    // The builder captures nothing, so the template can be kept and run long after this function
    // has returned. It makes one complete cell per call.
    return Template{"TestHomeCell", [](Scene& scene, Transform* parent) -> GameObject* {
                        GameObject* cell = scene.CreateGameObject("Cell", parent);
                        // Spans the list's width and is 300 tall. The recycling test relies on
                        // that height: a viewport of 900 shows three cells, so at most five views
                        // may exist.
                        AddRect(cell, {0, 1}, {1, 1}, {0, 0}, {0, 300});
                        auto* background = cell->AddComponent<Image>();
                        auto* button = cell->AddComponent<Button>();
                        // The view's references are set by hand here, so a new field that the view
                        // depends on has to be filled in below as well.
                        auto* view = cell->AddComponent<HomeCellView>();
                        view->selectButton = button;
                        view->selfImage = background;
                        // Makes a 100 by 100 child at the cell's centre. The parts overlap, which
                        // does no harm because the tests look at enabled flags and texts, not at
                        // places.
                        auto child = [&](const char* name) {
                            GameObject* go = scene.CreateGameObject(name, cell->transform());
                            AddRect(go, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
                            return go;
                        };
                        view->selectedImage = child("Selected")->AddComponent<Image>();
                        view->lockImage = child("Lock")->AddComponent<Image>();
                        view->levelNumberText = child("Number")->AddComponent<Text>();
                        GameObject* stars = child("Stars");
                        view->starsView = stars->AddComponent<UIStarsView>();
                        // The order matters: star s is lit when s is below the star count, so two
                        // stars light entries 0 and 1.
                        for (int i = 0; i < 3; ++i) {
                            GameObject* s = scene.CreateGameObject("Star" + std::to_string(i), stars->transform());
                            AddRect(s, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
                            auto* star = s->AddComponent<UIStar>();
                            GameObject* off = scene.CreateGameObject("Off", s->transform());
                            AddRect(off, {0, 0}, {1, 1}, {0, 0}, {0, 0});
                            // On an unlocked level the off image stays enabled even when the star
                            // is lit, so both images fill the same rect and are not swapped for
                            // each other.
                            star->offImage = off->AddComponent<Image>();
                            GameObject* on = scene.CreateGameObject("On", s->transform());
                            AddRect(on, {0, 0}, {1, 1}, {0, 0}, {0, 0});
                            star->onImage = on->AddComponent<Image>();
                            view->starsView->starControllers.push_back(star);
                        }
                        return cell;
                    }};
}

class HomeFixture : public levels_test::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
    }
    void TearDown() override {
        // Destroys the scene before the base fixture takes down the data folder its components
        // work with.
        scene.reset();
        DataFolderTest::TearDown();
    }

    // Builds the screen on `count` levels; the list's viewport is `viewHeight` tall.
    // `extra` adds more of the interface under its root (after the level list, before the game
    // state machine).
    void Build(int count, float viewHeight = 1000, std::function<void(GameObject* ui)> extra = {}) {
        catalogue = levels_test::MakeCatalogue(count);
        scene = std::make_unique<Scene>();
        scene->Build([&]() -> GameObject* {
            GameObject* root = scene->CreateGameObject("Game");
            levelManager = scene->CreateGameObject("LevelManager", root->transform())->AddComponent<LevelManager>(catalogue);
            GameObject* ui = scene->CreateGameObject("Interface", root->transform());
            ui->AddComponent<Canvas>();
            AddRect(ui, {0, 0}, {1, 1}, {0, 0}, {0, 0});

            GameObject* listObject = scene->CreateGameObject("List", ui->transform());
            AddRect(listObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, viewHeight});
            listObject->AddComponent<Image>();
            scroll = listObject->AddComponent<ScrollRect>();
            GameObject* content = scene->CreateGameObject("Content", listObject->transform());
            RectTransform* contentRect = AddRect(content, {0, 1}, {1, 1}, {0, 0}, {0, 0});
            // With the pivot on the top edge the content keeps its top in place and grows
            // downwards as its height changes.
            contentRect->SetPivot({0.5f, 1});
            scroll->content = contentRect;
            list = listObject->AddComponent<RecyclingList>();

            GameObject* playObject = scene->CreateGameObject("Play", ui->transform());
            AddRect(playObject, {0.5f, 0}, {0.5f, 0}, {0, 100}, {400, 120});
            playObject->AddComponent<Image>();
            GameObject* label = scene->CreateGameObject("Label", playObject->transform());
            AddRect(label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            label->AddComponent<Text>();
            playButton = playObject->AddComponent<ButtonWithText>();

            selector = scene->CreateGameObject("LevelSelector", ui->transform())->AddComponent<HomeLevelSelector>();
            // The selector's references are filled in within the build callback, before the
            // GameManager exists and the game can come home to the list.
            selector->uniqueLevels = catalogue;
            selector->scroller = list;
            selector->playButton = playButton;
            selector->homeCellViewTemplate = CellTemplate();
            // The default is an empty function, and calling one would throw.
            if (extra) extra(ui);

            // Comes last so that the selector, and whatever extra added, already exist when the
            // state machine starts; tests find the game in the Home state after Build.
            gameManager = scene->CreateGameObject("GameManager", root->transform())->AddComponent<GameManager>();
            return root;
        });
        // Keeps the announced levels in click order, so a test can tell a click that raised
        // nothing from one that named the wrong level.
        subscriptions += HomeLevelSelector::ClickedPlayButton.Subscribe([this](LevelData* l) { played.push_back(l); });
        // After this frame the cells can be used, and tests call ViewOf straight after Build.
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Tick(1.0f / 60);
    }

    HomeCellView* ViewOf(int levelIndex) const {
        // The list runs backwards: with 20 levels, level 0 is data index 19 and level 19 is data
        // index 0.
        const int dataIndex = catalogue->Count() - 1 - levelIndex;
        // The result is null if the list has no view for that entry or the view is of another
        // type, so callers check it or scroll there first.
        return dynamic_cast<HomeCellView*>(list->GetCellViewAtDataIndex(dataIndex));
    }
    // A fade page of its own canvas, of type T, under `parent`.
    template <typename T>
    T* FadePage(GameObject* parent, const std::string& name) {
        // Needs the scene, so call it from Build's extra callback or later.
        GameObject* go = scene->CreateGameObject(name, parent->transform());
        go->AddComponent<Canvas>();
        go->AddComponent<RectTransform>()->Stretch();
        go->AddComponent<CanvasGroup>();
        // The page component is added last, when the canvas, rect and canvas group are already on
        // the object.
        return go->template AddComponent<T>();
    }

    // A button without a text gives an empty string, so a comparison fails instead of reading
    // through null.
    std::string PlayText() const { return playButton->Text() ? playButton->Text()->text() : std::string(); }

    // Plays `levelIndex` from the list, wins or loses it, and goes home.
    void PlayFromList(int levelIndex) {
        // Scrolls first because the list keeps views only for cells around the viewport, and
        // ViewOf could return null otherwise. The method ends with the level started: the caller
        // raises the win or the loss, and then the way home.
        list->JumpToDataIndex(catalogue->Count() - 1 - levelIndex);
        ViewOf(levelIndex)->FakeClick();
        playButton->Click();
    }

    std::shared_ptr<LevelDataContainer> catalogue;
    std::unique_ptr<Scene> scene;
    // This and the pointers below lead into objects of the scene. A test that resets the scene
    // must call Build again before using them.
    LevelManager* levelManager = nullptr;
    GameManager* gameManager = nullptr;
    ScrollRect* scroll = nullptr;
    RecyclingList* list = nullptr;
    ButtonWithText* playButton = nullptr;
    HomeLevelSelector* selector = nullptr;
    std::vector<LevelData*> played;
    // Members are destroyed in reverse order, so this goes before played, which the handler writes
    // to.
    Subscriptions subscriptions;
};

}  // namespace home_test
