// The colour assist on the real game: the Help tab's switch marks every colour's cards with
// the colour's own shape and the objectives with the same shape, at once, and the choice is
// still there after a restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "assembly/Game.h"
#include "cards/CardDefault.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/ColourAssist.h"
#include "levels/LevelAssetLoader.h"
#include "play/LevelController.h"
#include "ui/ColourMarkImage.h"
#include "ui/HomeExtras.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;

namespace {

class ColourAssistGame : public ::testing::Test {
protected:
    void SetUp() override {
        _folder = (std::filesystem::temp_directory_path() / ("huddle-assist-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(_folder);
        Application::SetDataPath(_folder);
        Prefs::Open(_folder);
    }
    void TearDown() override {
        game.reset();
        std::filesystem::remove_all(_folder);
    }
    // A fresh start of the game on the first bundled level, with what the data folder holds.
    void Start() {
        game.reset();
        Prefs::Open(_folder);
        LevelAssetLoader loader;
        std::string error;
        auto level = loader.LoadLevel("Level01", error);
        ASSERT_TRUE(level) << error;
        GameOptions options;
        options.catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{level});
        game = Game::Create(options, error);
        ASSERT_TRUE(game) << error;
        game->Advance(3);  // the level behind the home page has its cards
    }
    ColourAssistToggle* Toggle() const {
        return game->interfaceRoot()->GetComponentInChildren<ColourAssistToggle>(true);
    }
    // The mark of every ordinary card on the board, by colour.
    std::map<CardValue, std::set<ColourShape>> BoardMarks() const {
        std::map<CardValue, std::set<ColourShape>> marks;
        for (CardBase* card : game->levelController()->Cards())
            if (auto* d = dynamic_cast<CardDefault*>(card)) {
                const bool visible = d->colourMark && d->colourMark->gameObject()->activeInHierarchy();
                marks[d->Data().value].insert(visible ? d->Mark().Shown() : ColourShape::None);
            }
        return marks;
    }
    ColourMarkImage* ObjectiveMark() const {
        for (ObjectiveUI* slot : game->interfaceRoot()->GetComponentsInChildren<ObjectiveUI>(true))
            if (slot->gameObject()->activeSelf()) return slot->mark;
        return nullptr;
    }
    void ExpectMarked(bool on) {
        const auto marks = BoardMarks();
        ASSERT_GE(marks.size(), 3u) << "the level's board has several colours";
        std::set<ColourShape> seen;
        for (const auto& [value, shapes] : marks) {
            SCOPED_TRACE(ToString(value));
            const ColourShape expected = on ? ColourAssist::ShapeOf(value) : ColourShape::None;
            EXPECT_EQ(shapes, std::set<ColourShape>{expected});
            if (on) {
                EXPECT_NE(expected, ColourShape::None);
                EXPECT_TRUE(seen.insert(expected).second) << "two colours share a shape";
            }
        }
        ColourMarkImage* mark = ObjectiveMark();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Value(), CardValue::Blue);
        EXPECT_EQ(mark->IsShown(), on);
        if (on) {
            EXPECT_EQ(mark->GetComponent<UI::Image>()->sprite(), "mark_circle");
        }
        EXPECT_EQ(Toggle()->label->text(), on ? "Colour shapes: on" : "Colour shapes: off");
    }

    std::unique_ptr<Game> game;

private:
    std::string _folder;
};

}  // namespace

TEST_F(ColourAssistGame, TheSwitchMarksCardsAndObjectivesAtOnceAndSurvivesARestart) {
    Start();
    ASSERT_NE(Toggle(), nullptr);
    EXPECT_FALSE(ColourAssist::IsOn()) << "off by default";
    ExpectMarked(false);
    // Nothing of a mark is made while the assist has never been on.
    for (CardBase* card : game->levelController()->Cards())
        if (auto* d = dynamic_cast<CardDefault*>(card)) {
            EXPECT_FALSE(d->Mark().IsBuilt());
        }

    Toggle()->button->Click();
    ExpectMarked(true);
    // Cards spawned from now on come with their marks, recycled ones re-shaped to their colour.
    game->levelController()->DespawnAllCards();
    game->levelController()->SpawnRandomCards(40);
    ExpectMarked(true);

    Start();  // a restart reads the switch back from the data folder
    EXPECT_EQ(Prefs::GetInt(ColourAssist::PREFS_KEY), 1);
    ExpectMarked(true);

    Toggle()->button->Click();
    ExpectMarked(false);
    Start();
    ExpectMarked(false);
}
