// The home page and tutorial documents of assets/ui, built through the page loader with the
// real components: every reference resolves, the level list fills from the catalogue, and the
// tab bar and play button work through the pointer routing.
#include <cmath>
#include <map>

#include "engine/core/Resources.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Theme.h"
#include "game/ui/HomeFixture.h"
#include "ui/HomeExtras.h"
#include "ui/InterfaceComponents.h"
#include "ui/LeaderboardPageManager.h"
#include "ui/LeaderboardPopup.h"
#include "ui/TutorialUI.h"
#include "ui/UIHomeScreenManager.h"
#include "ui/UIManager.h"
#include "ui/UIPagePopup.h"
#include "ui/UIPageSelector.h"
#include "ui/UIPageSlide.h"
#include "ui/UIStarsView.h"

using namespace home_test;
using Orbel::Scripts::UI::UIHomeScreenManager;

namespace {

// Builds the whole interface from its page documents and drives it with ticks and pointer events.
// Build has to come before Frames, Find and TapOn, because scene and home are null until then.
class HomeDocumentTest : public levels_test::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The theme and the component types have to be in place before a test loads a document,
        // since the loader makes components from the type names written there.
        Theme::Load();
        RegisterInterfaceComponents();
    }
    void TearDown() override {
        // The scene goes first, so its components are destroyed while the base fixture's data
        // folder is still set up.
        scene.reset();
        DataFolderTest::TearDown();
    }
    // `rename` gives catalogue levels other names before the screen is built.
    void Build(int levels, std::vector<std::pair<int, std::string>> rename = {}) {
        catalogue = levels_test::MakeCatalogue(levels);
        // The names are changed before the scene exists because the tutorials look their level up
        // by name when they start.
        for (auto& [index, name] : rename) catalogue->LevelDatas()[index]->SetName(name);
        scene = std::make_unique<Scene>();
        scene->Build([&]() -> GameObject* {
            GameObject* root = scene->CreateGameObject("Game");
            // Objects are made in start-up order: the level manager, then the interface with its
            // pages, and the GameManager last, when the screens it works with exist.
            scene->CreateGameObject("LevelManager", root->transform())->AddComponent<LevelManager>(catalogue);
            GameObject* ui = scene->CreateGameObject("Interface", root->transform());
            ui->AddComponent<RectTransform>();
            ui->AddComponent<Canvas>();
            ui->AddComponent<LeaderboardPopup>();
            GameObject* pages = scene->CreateGameObject("Pages", ui->transform());
            pages->AddComponent<RectTransform>()->Stretch();
            std::vector<std::string> errors;
            home = PageLoader::Load(*scene, "pages/home", pages->transform(), &errors);
            for (const char* t : {"tutorials/tap", "tutorials/cleaner", "tutorials/merge", "tutorials/boxes",
                                  "tutorials/locks", "tutorials/bombs"})
                PageLoader::Load(*scene, t, ui->transform(), &errors);
            // ADD_FAILURE does not stop the test, so a run lists every loading error of the home
            // page and the tutorials instead of just the first.
            for (auto& e : errors) ADD_FAILURE() << e;
            pages->AddComponent<UIManager>();
            scene->CreateGameObject("GameManager", root->transform())->AddComponent<GameManager>();
            return root;
        });
        ASSERT_NE(home, nullptr);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Tick(1.0f / 60);
    }
    template <typename T>
    T* Find(const std::string& name) const {
        for (T* c : home->GetComponentsInChildren<T>(true))
            if (c->gameObject()->name() == name) return c;
        return nullptr;
    }
    // Presses and releases at the element's screen centre with one pointer id, which makes a
    // single tap. It goes through the event routing rather than calling the button, so the
    // element's place on screen matters. The object needs a RectTransform.
    void TapOn(GameObject* go) {
        Vector2 p = go->GetComponent<RectTransform>()->screenCenter();
        EventSystem::PointerDown(3, p, scene->time().time);
        EventSystem::PointerUp(3, p);
    }

    std::shared_ptr<LevelDataContainer> catalogue;
    std::unique_ptr<Scene> scene;
    // Belongs to the scene, so it is valid only from Build until the scene is reset.
    GameObject* home = nullptr;
};

}  // namespace

TEST_F(HomeDocumentTest, AFreshInstallOpensOnTheLevelListWithLevelOneChosen) {
    Build(12);
    auto* selector = home->GetComponentInChildren<HomeLevelSelector>();
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(selector->Selection(), nullptr);
    // Level indices count from 0 and the button's text from 1, so index 0 reads "Play level 1".
    EXPECT_EQ(selector->Selection()->LevelIndex, 0);
    auto* play = Find<ButtonWithText>("PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->Text(), nullptr);
    EXPECT_EQ(play->Text()->text(), "Play level 1");
    // Only as many cells as fit plus two exist.
    auto* list = home->GetComponentInChildren<RecyclingList>();
    const float view = list->gameObject()->GetComponent<RectTransform>()->rect().height;
    // A cell takes its size plus the spacing. With 300 per cell and a view of 1000, for example,
    // 3.33 rounds up to 4 and the limit is 6 views.
    EXPECT_LE(list->totalCellViews(),
              static_cast<int>(std::ceil(view / (selector->cellSize + list->spacing))) + 2);
    auto* manager = home->GetComponentInChildren<UIHomeScreenManager>();
    ASSERT_EQ(manager->pages().size(), 3u);
    EXPECT_EQ(manager->CurrentPage()->gameObject()->name(), "LevelsTab");
    Frames(30);
    EXPECT_TRUE(Find<UIPageSelector>("TabLevels")->selected());
    EXPECT_FALSE(Find<UIPageSelector>("TabRanking")->selected());
}

TEST_F(HomeDocumentTest, TheRankingTabOpensThroughItsSelectorAndShowsTheOnboardingOnce) {
    Build(3);
    // The screen gets half a second to settle, as TapOn aims at where the tab is at that moment.
    Frames(30);
    TapOn(Find<UIPageSelector>("TabRanking")->gameObject());
    Frames(40);
    auto* manager = home->GetComponentInChildren<UIHomeScreenManager>();
    EXPECT_EQ(manager->CurrentPage()->gameObject()->name(), "RankingTab");
    EXPECT_TRUE(LeaderboardPopup::Instance()->IsShown());
    // The flag is already stored while the onboarding is still on screen; it does not wait for the
    // popup to be closed.
    EXPECT_EQ(Prefs::GetInt("DidShowLeaderboardOnboarding"), 1);
    auto* onboarding = Find<UIPagePopup>("Onboarding");
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->IsVisible());
    TapOn(Find<Button>("Close")->gameObject());
    Frames(30);
    // Closing shows in the popup's canvas being switched off. The object itself stays, so the
    // pointer can still be read.
    EXPECT_FALSE(onboarding->canvas()->enabled());
}

TEST_F(HomeDocumentTest, TutorialsFindTheirLevelsByName) {
    // The tap hint's level first, the cleaner's level moved to the end; no bomb level at all.
    Build(4, {{0, "Level01"}, {3, "Level02"}});
    std::map<std::string, int> index;
    // The search starts at the root because Build puts the tutorials under Interface, beside the
    // pages, where Find does not look.
    for (TutorialUI* t : scene->Find("Game")->GetComponentsInChildren<TutorialUI>(true))
        index[t->levelName] = t->levelIndex;
    // The map is keyed by level name, so six entries also mean that no two tutorials share a
    // level.
    ASSERT_EQ(index.size(), 6u);
    EXPECT_EQ(index["Level01"], 0);
    // Index 3 is the level renamed in Build, so the lookup goes by name and not by the number
    // within it.
    EXPECT_EQ(index["Level02"], 3);
    EXPECT_EQ(index["Level09"], -2) << "a tutorial whose level is not in the catalogue must never show";
}

TEST_F(HomeDocumentTest, TheHelpTabsSoundSwitchFlipsTheStoredSetting) {
    Build(3);
    Frames(30);
    TapOn(Find<UIPageSelector>("TabInfo")->gameObject());
    Frames(40);
    auto* toggle = home->GetComponentInChildren<SoundToggle>();
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->IsOn());
    EXPECT_EQ(toggle->label->text(), "Sound: on");
    TapOn(toggle->gameObject());
    // The fallback is the opposite of the expected value, here and in the second check, so a
    // setting that was never written fails instead of passing by default.
    EXPECT_EQ(Prefs::GetInt("SoundOn", 1), 0);
    EXPECT_EQ(toggle->label->text(), "Sound: off");
    TapOn(toggle->gameObject());
    EXPECT_EQ(Prefs::GetInt("SoundOn", 0), 1);
}

TEST_F(HomeDocumentTest, HomeComponentsTakeTheFieldsEveryComponentTakes) {
    // The document is built into a scene of its own. From the fixture this test needs only SetUp,
    // which registers the component types.
    Scene scratch;
    nlohmann::json doc = nlohmann::json::parse(R"({"name": "Cell", "components": [
        {"type": "Button"}, {"type": "UIStarsView", "enabled": false}, {"type": "OpenPageButton", "enabled": false}]})");
    std::vector<std::string> errors;
    GameObject* cell = PageLoader::Build(scratch, doc, "Cell.json", nullptr, errors);
    // The message reads the first error only if there is one, as indexing an empty vector would be
    // undefined.
    ASSERT_NE(cell, nullptr) << (errors.empty() ? "" : errors[0]);
    EXPECT_FALSE(cell->GetComponent<UIStarsView>()->enabled());
    EXPECT_FALSE(cell->GetComponent<OpenPageButton>()->enabled());
}
