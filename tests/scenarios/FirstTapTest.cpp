// A new player's first tap, as the tap hint tells it: the hand points at a card whose group pops,
// and a tap where the hand points (through the real input path) is a match.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

const char* const kHand = "TapTutorial/Hand";

std::vector<json> ClickedCards(const Trace& t) {
    std::vector<json> out;
    for (auto& e : t.Events("PlayerController.OnClickedCard")) out.push_back(e["card"]["id"]);
    return out;
}

// The cards the hand pointed at when pressed at 5 s, on `level` played as the tap hint's own
// level with `cards` placed.
std::vector<json> HintedTaps(const json& level, const json& cards) {
    json s = Scenario(level, cards, json::array({{{"at", 5.0}, {"ui", kHand}}}), 6.0);
    s["levels"] = {{"Level01", s["levels"]["T"]}};
    s["catalogue"] = {"Level01"};
    Trace t = RunScenario(s);
    EXPECT_EQ(t.exitCode, 0);
    std::vector<json> clicked = ClickedCards(t);
    EXPECT_EQ(t.Count("LevelController.OnCardMatchPostAnimation"), static_cast<int>(clicked.size()))
        << "a hinted tap popped nothing";
    return clicked;
}

}  // namespace

TEST(FirstTap, OnTheFirstLevelOfAFreshStartTheHintedCardPops) {
    // The bundled catalogue, a fresh data folder: the home page's play button, then a tap where
    // the hand points once the hint is up.
    json s = {{"actions", json::array({{{"at", 0.5}, {"ui", "text:Play level 1"}}, {{"at", 5.5}, {"ui", kHand}}})},
              {"until", 7.0}};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_TRUE(t.Logs("warning").empty()) << t.Logs("warning")[0];
    ASSERT_EQ(t.Count("PlayerController.OnClickedCard"), 1);
    auto moves = t.Events("LevelData.MoveCountUpdated");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back()["moves"].get<int>(), t.Final()["moves"].get<int>());
    auto match = t.Events("LevelController.OnCardMatchPostAnimation");
    ASSERT_EQ(match.size(), 1u) << "the hinted tap popped nothing";
    EXPECT_GE(match[0]["count"].get<int>(), 3);
}

TEST(FirstTap, TheHandPointsAtTheBiggestGroupNotAtAPairOrALoneCard) {
    // The tutorial's own level name on an inline board: a lone red card, a blue pair, a green
    // row of three and a yellow row of four, all apart.
    json cards = json::array({Card("red", "Default", "Red", -3, 14), Card("p0", "Default", "Blue", 2, 14),
                              Card("p1", "Default", "Blue", 3, 14)});
    for (int i = 0; i < 3; ++i) cards.push_back(Card("g" + std::to_string(i), "Default", "Green", i - 1.0f, 10));
    for (int i = 0; i < 4; ++i) cards.push_back(Card("y" + std::to_string(i), "Default", "Yellow", i - 2.0f, 6));
    const std::vector<json> clicked = HintedTaps(InlineLevel(BlueObjective(50), 10), cards);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_TRUE(clicked[0] == "y1" || clicked[0] == "y2") << clicked[0];  // the middle of the four
}

TEST(FirstTap, TheHandPointsAtAGroupTheLevelAsksForOverABiggerOneItDoesNot) {
    // The level wants blue (and red, which is not on the board): a blue row of three beats a
    // yellow row of five.
    json cards = json::array();
    for (int i = 0; i < 3; ++i) cards.push_back(Card("b" + std::to_string(i), "Default", "Blue", i - 1.0f, 12));
    for (int i = 0; i < 5; ++i) cards.push_back(Card("y" + std::to_string(i), "Default", "Yellow", i - 2.0f, 6));
    json objectives = json::array({{{"cardData", {{"type", "Default"}, {"value", "Blue"}}}, {"targetAmount", 3}},
                                   {{"cardData", {{"type", "Default"}, {"value", "Red"}}}, {"targetAmount", 9}}});
    const std::vector<json> clicked = HintedTaps(InlineLevel(objectives, 10), cards);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], "b1");
}

TEST(FirstTap, ACleanerMadeBeforeItsLevelBringsTheCleanersTipAtOnce) {
    // The first level of a catalogue whose second level is the cleaners' own: a row of five
    // blue leaves a cleaner, and the tip comes with it.
    json cards = json::array();
    for (int i = 0; i < 5; ++i) cards.push_back(Card("b" + std::to_string(i), "Default", "Blue", i - 2.0f, 12));
    for (int i = 0; i < 5; ++i) cards.push_back(Card("y" + std::to_string(i), "Default", "Yellow", i - 2.0f, 6));
    json s = Scenario(InlineLevel(BlueObjective(50), 10), cards,
                      json::array({{{"at", 4.0}, {"tap", "b2"}}, {{"at", 5.5}, {"tap", "y2"}}}), 7.0);
    s["levels"] = {{"Level01", s["levels"]["T"]}, {"Level02", s["levels"]["T"]}};
    s["catalogue"] = {"Level01", "Level02"};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Count("LevelController.OnCardMatchPostAnimation"), 2);
    const auto& labels = t.Final()["ui"]["labels"];
    bool shown = false;
    for (auto& [path, text] : labels.items())
        if (path.find("CleanerTutorial") != std::string::npos && text == "Make a cleaner") shown = true;
    EXPECT_TRUE(shown) << labels.dump();
}

TEST(FirstTap, HomePressedAsTheHintBeginsToShowTakesItDown) {
    // The hint's show starts 3 s after the load and its fade waits a quarter of a second more:
    // home pressed in that quarter leaves no hint over the home page.
    json s = Scenario(InlineLevel(BlueObjective(50), 10), json::array(),
                      json::array({{{"at", 3.2}, {"ui", "Pages/InGamePage/Safe/Home"}}}), 5.0);
    s["levels"] = {{"Level01", s["levels"]["T"]}};
    s["catalogue"] = {"Level01"};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Final()["state"], "Home");
    EXPECT_EQ(t.Final()["ui"]["pages"], json::array({"Home", "LevelsTab"}));
    EXPECT_FALSE(t.Final()["ui"]["labels"].contains("TapTutorial/Safe/Card/Title"));
}
