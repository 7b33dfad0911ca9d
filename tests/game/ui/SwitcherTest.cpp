// The page switcher and the buttons.
#include "UITestScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "ui/Buttons.h"
#include "ui/UIGameStatePage.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

// Builds small page trees with a switcher on top, raises state changes by hand and reads which
// page is enabled, opaque and interactable; two further tests click buttons built in the same kind
// of scene. Build makes the holder, switcher and pages within one scene.Build call, and `pages`
// keeps the pages in the order of the states given. Fades move only when Frames ticks the scene,
// so a check made right after a raise sees the first instant of a change. Refusals and gaps are
// read from the captured log.
class SwitcherTest : public UISceneTest {
protected:
    // A switcher on the root with one page per state given, built together as a scene would be.
    UIManager* Build(std::vector<GameState> states, bool firstWithoutTransition = true) {
        UIManager* manager = nullptr;
        scene.Build([&] {
            GameObject* holder = scene.CreateGameObject("Pages", root->transform());
            holder->AddComponent<RectTransform>()->Stretch();
            manager = holder->AddComponent<UIManager>();
            manager->showFirstPageWithoutTransition = firstWithoutTransition;
            for (GameState s : states) {
                // The name comes from the state, so GameState::None gives "NonePage", the name the
                // error checks below look for.
                auto* page = Page<UIGameStatePage>(std::string(ToString(s)) + "Page", holder);
                page->SetGameState(s);
                pages.push_back(page);
            }
            return holder;
        });
        return manager;
    }
    // All three must hold: a page that is still fading in already has its canvas enabled, so the
    // canvas alone would not tell it from a finished one.
    static bool Shown(UIPage* p) {
        return p->canvas()->enabled() && p->canvasGroup()->alpha() == 1 && p->canvasGroup()->interactable();
    }

    // Build appends and never clears, so a test that builds twice must empty this first or its
    // indices point at the earlier pages.
    std::vector<UIGameStatePage*> pages;
};

TEST_F(SwitcherTest, TheFirstPageAppearsAtOnceAndLaterOnesFade) {
    UIManager* m = Build({GameState::Home, GameState::InGame, GameState::EndWin, GameState::EndLose});
    EXPECT_FLOAT_EQ(UIManager::Width(), 720);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // Building hides every page; it takes a state change to bring the first one up.
    for (auto* p : pages) EXPECT_FALSE(p->canvas()->enabled());

    GameManager::GameStateChanged.Raise(GameState::Home);
    EXPECT_TRUE(Shown(pages[0]));
    EXPECT_EQ(UIManager::CurrentPage(), pages[0]);

    GameManager::GameStateChanged.Raise(GameState::InGame);
    // The old page stops taking input in the same call that starts the change, while the new one
    // is enabled but not yet fully shown.
    EXPECT_FALSE(pages[0]->canvasGroup()->interactable());
    EXPECT_TRUE(pages[1]->canvas()->enabled());
    EXPECT_FALSE(Shown(pages[1]));
    // 12 frames of 0.0625 s are 0.75 s, enough for both the fade out and the fade in.
    Frames(12);
    EXPECT_TRUE(Shown(pages[1]));
    EXPECT_FALSE(pages[0]->canvas()->enabled());

    GameManager::GameStateChanged.Raise(GameState::InGame);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Menu page with GameState 'InGame' is already open."), 1);
    (void)m;
}

TEST_F(SwitcherTest, WithoutTheFirstPageRuleEvenTheFirstPageFadesIn) {
    Build({GameState::Home, GameState::InGame, GameState::EndWin, GameState::EndLose}, false);
    GameManager::GameStateChanged.Raise(GameState::Home);
    // With the rule off the page starts from alpha 0 and needs ticks to become visible.
    EXPECT_FLOAT_EQ(pages[0]->canvasGroup()->alpha(), 0);
    Frames(12);
    EXPECT_TRUE(Shown(pages[0]));
}

TEST_F(SwitcherTest, MissingPagesAreReportedOnceAndAChangeToOneLeavesTheCurrentPageUp) {
    UIManager* m = Build({GameState::Home, GameState::InGame});
    // EndLose has no page either, yet there is one warning: the check stops at the first state it
    // misses.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"GameState EndWin does not have a corresponding GameStateMenuPage."});
    EXPECT_FALSE(m->CheckAllGameStatePages());
    GameManager::GameStateChanged.Raise(GameState::InGame);
    GameManager::GameStateChanged.Raise(GameState::EndWin);
    EXPECT_EQ(log.Count(LogLevel::Error, "Did not find a page corresponding to GameState EndWin"), 1);
    EXPECT_EQ(UIManager::CurrentPage(), pages[1]);
    // No frame has been ticked: InGame was the first page and came up at once, and the failed
    // change to EndWin did not begin to hide it.
    EXPECT_TRUE(Shown(pages[1]));
}

TEST_F(SwitcherTest, RegistrationStopsAtADuplicateOrAStatelessPage) {
    // The second Home is refused and ends the registration, so the InGame page behind it is never
    // reached.
    UIManager* dup = Build({GameState::Home, GameState::Home, GameState::InGame});
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "UI already contains a page with a Home game state. Cancelling initialization"),
              1);
    EXPECT_EQ(dup->addedGameStates(), std::vector<GameState>{GameState::Home});
    EXPECT_FALSE(pages[1]->canvas()->enabled());  // hidden before it was refused
    EXPECT_FALSE(pages[2]->IsInitialized());      // never processed
    // An untouched page keeps its canvas enabled, which tells it apart from the refused one,
    // hidden before the refusal.
    EXPECT_TRUE(pages[2]->gameObject()->GetComponent<Canvas>()->enabled());
    // The check of every state does not run after a refused page.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    log.Clear();
    // Without this, pages[0] would still be a page of the first switcher.
    pages.clear();
    UIManager* none = Build({GameState::Home, GameState::None, GameState::InGame});
    EXPECT_EQ(log.Count(LogLevel::Error, "Error in NonePage, cannot assign 'None' to Game State value."), 1);
    EXPECT_EQ(
        log.Count(LogLevel::Error,
                  "UI page 'NonePage has 'None' as its game state. GameState pages must have a corresponding "
                  "GameState value set. Cancelling initialization."),
        1);
    // Home came before the refused page and stays registered; InGame came after it and is left
    // out.
    EXPECT_EQ(none->addedGameStates(), std::vector<GameState>{GameState::Home});
}

TEST_F(SwitcherTest, EachButtonRaisesItsOwnClickedEvent) {
    int continues = 0, restarts = 0, homes = 0, inGame = 0;
    // Declared after the counters, so it is destroyed before them and the callbacks never outlive
    // what they refer to.
    Subscriptions subs;
    subs += EndGameContinueButton::Clicked.Subscribe([&] { ++continues; });
    subs += EndGameRestartButton::Clicked.Subscribe([&] { ++restarts; });
    subs += GoHomeButton::Clicked.Subscribe([&] { ++homes; });
    subs += InGameRestartButton::Clicked.Subscribe([&] { ++inGame; });
    std::vector<Button*> buttons;
    scene.Build([&] {
        // Puts a plain Button on the object first and records it, so `buttons` follows the order
        // of the calls below: 0 is Continue, 3 is Replay.
        auto make = [&](const char* name) {
            GameObject* go = scene.CreateGameObject(name, root->transform());
            go->AddComponent<RectTransform>();
            buttons.push_back(go->AddComponent<Button>());
            return go;
        };
        make("Continue")->AddComponent<EndGameContinueButton>();
        make("Restart")->AddComponent<EndGameRestartButton>();
        make("Home")->AddComponent<GoHomeButton>();
        make("Replay")->AddComponent<InGameRestartButton>();
        return root;
    });
    buttons[0]->Click();
    // Restart is clicked twice and the others once, so a click that reached the wrong event would
    // upset the counts.
    buttons[1]->Click();
    buttons[1]->Click();
    buttons[2]->Click();
    buttons[3]->Click();
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(inGame, 1);
    // A button that is not interactable does not click.
    buttons[0]->SetInteractable(false);
    buttons[0]->Click();
    EXPECT_EQ(continues, 1);
}

TEST_F(SwitcherTest, AButtonWithTextFindsALabelBelowItOrSaysThereIsNone) {
    ButtonWithText* labelled = nullptr;
    ButtonWithText* bare = nullptr;
    scene.Build([&] {
        GameObject* a = scene.CreateGameObject("Play", root->transform());
        a->AddComponent<RectTransform>();
        labelled = a->AddComponent<ButtonWithText>();
        // Only "Play" gets a child with a Text; "Bare" has no child at all.
        GameObject* label = scene.CreateGameObject("Label", a->transform());
        label->AddComponent<RectTransform>();
        label->AddComponent<Text>();
        GameObject* b = scene.CreateGameObject("Bare", root->transform());
        b->AddComponent<RectTransform>();
        bare = b->AddComponent<ButtonWithText>();
        return root;
    });
    ASSERT_NE(labelled->Text(), nullptr);
    labelled->SetText("Level 4");
    EXPECT_EQ(labelled->Text()->text(), "Level 4");
    EXPECT_EQ(bare->Text(), nullptr);
    // One error in total also proves that the labelled button logged none.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("Bare"), std::string::npos);
    int clicks = 0;
    auto s = bare->onClick.Subscribe([&] { ++clicks; });
    // Setting a text without a label must leave the button usable, so the click after it still has
    // to count.
    bare->SetText("ignored");
    bare->Click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
