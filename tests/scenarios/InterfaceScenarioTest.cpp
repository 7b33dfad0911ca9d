// Scripted interface taps and drags through the real input path, the interface events in the
// trace and the final "ui" block: a tap on a button over the board changes nothing on the board.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

// Three blue cards in a row across the board point under the screen's centre (the camera
// looks at (0, 0, 10)).
json Row() {
    return json::array({Card("b0", "Default", "Blue", -1, 10), Card("b1", "Default", "Blue", 0, 10),
                        Card("b2", "Default", "Blue", 1, 10)});
}

// A page over the board: a full-screen region that catches nothing, with a narrow button in the
// middle of the screen (over the middle card, b1) and a second one near the top.
json Overlay() {
    return json::parse(R"({
      "name": "Overlay", "rect": {"anchor": "stretch"},
      "components": [{"type": "Canvas", "sortingOrder": 2}, {"type": "CanvasGroup"}],
      "children": [
        {"name": "Shield", "rect": {"anchor": "center", "sizeDelta": [60, 300]},
         "components": [{"type": "Image", "shape": "roundedRect", "cornerRadius": 30}, {"type": "Button"}],
         "children": [{"name": "Caption", "rect": {"anchor": "stretch"},
                       "components": [{"type": "Text", "text": "Pause", "fontSize": 40}]}]},
        {"name": "Locked", "rect": {"anchor": "top", "anchoredPosition": [0, -100], "sizeDelta": [200, 80]},
         "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
        {"name": "Hidden", "active": false, "rect": {"anchor": "bottom", "sizeDelta": [200, 80]},
         "components": [{"type": "Image"}, {"type": "Button"}]}
      ]})");
}

Trace RunOver(json actions, bool overlay) {
    json s = Scenario(InlineLevel(BlueObjective(50), 10), Row(), actions, 5.0);
    if (overlay) s["interface"] = json::array({Overlay()});
    return RunScenario(s);
}

}  // namespace

TEST(InterfaceScenario, ATapOnAButtonOverTheBoardChangesNothingOnTheBoard) {
    // Without the page, a press and release at the screen's centre (the real input path) pops
    // the blue row.
    Trace bare = RunOver(
        json::array({{{"at", 4.0}, {"drag", {{"from", {360, 640}}, {"to", {360, 640}}, {"seconds", 0}}}}}),
        false);
    ASSERT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.Count("PlayerController.OnClickedCard"), 1);
    EXPECT_EQ(bare.Final()["moves"], 9);

    // With the button over the cards, the same press clicks the button and the board never
    // hears of it.
    Trace covered = RunOver(json::array({{{"at", 4.0}, {"ui", "Overlay/Shield"}}}), true);
    ASSERT_EQ(covered.exitCode, 0);
    ASSERT_EQ(covered.Count("Button.Clicked"), 1);
    EXPECT_EQ(covered.Events("Button.Clicked")[0]["button"], "Overlay/Shield");
    EXPECT_EQ(covered.Count("PlayerController.OnClickedCard"), 0);
    EXPECT_EQ(covered.Count("LevelController.OnDespawnCard"), 0);
    EXPECT_EQ(covered.Final()["moves"], 10);
    EXPECT_EQ(covered.Board("Default"), 3);

    // The page region around the button blocks nothing: a press beside the button, over the
    // row's right card, reaches the board.
    Trace beside = RunOver(
        json::array({{{"at", 4.0}, {"drag", {{"from", {415, 640}}, {"to", {415, 640}}, {"seconds", 0}}}}}),
        true);
    EXPECT_EQ(beside.Count("Button.Clicked"), 0);
    ASSERT_EQ(beside.Count("PlayerController.OnClickedCard"), 1);
    EXPECT_EQ(beside.Events("PlayerController.OnClickedCard")[0]["card"]["id"], "b2");
    EXPECT_EQ(beside.Final()["moves"], 9);

    // The final "ui" block: the page, its visible label, the active buttons and their flags.
    const json& ui = covered.Final()["ui"];
    // A bare document is not a page of the game; the game's own in-game page is up.
    EXPECT_EQ(ui["pages"], json::array({"InGame"}));
    EXPECT_EQ(ui["labels"]["Overlay/Shield/Caption"], "Pause");
    EXPECT_EQ(ui["buttons"]["Overlay/Shield"], true);
    EXPECT_EQ(ui["buttons"]["Overlay/Locked"], false);
    EXPECT_FALSE(ui["buttons"].contains("Overlay/Hidden"));
    EXPECT_EQ(ui["stars"], 0);
}

TEST(InterfaceScenario, TargetsByLabelTextAndClassAndDragsThatCancel) {
    Trace t = RunOver(json::array({
                      {{"at", 0.5}, {"ui", "text:Pause"}},
                      // A class: the first active one, the in-game page's restart (its page takes
                      // input once the intro is over).
                      {{"at", 3.6}, {"ui", "InGameRestartButton"}},
                      // Pressed on the shield and dragged off before release: no click.
                      {{"at", 0.8}, {"drag", {{"from", {360, 640}}, {"to", {360, 900}}, {"seconds", 0.2}}}},
                      {{"at", 1.2}, {"ui", "Overlay/Hidden"}},
                      {{"at", 1.3}, {"ui", "text:No such caption"}},
                      {{"at", 1.4}, {"ui", "HomeCellView"}, {"level", 3}},
                  }),
                  true);
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.Count("Button.Clicked"), 2);
    EXPECT_EQ(t.Count("PlayerController.OnClickedCard"), 0) << "the drag started on the button";
    // The runner's own warnings (the game's pages may add theirs, such as tutorials for levels
    // this scenario's catalogue does not hold).
    std::vector<std::string> warnings;
    for (const std::string& w : t.Logs("warning"))
        if (w.rfind("Scenario:", 0) == 0) warnings.push_back(w);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              "Scenario: interface element 'Overlay/Hidden' is missing or not visible; its tap is skipped.");
    EXPECT_EQ(
        warnings[1],
        "Scenario: interface element 'text:No such caption' is missing or not visible; its tap is skipped.");
    EXPECT_EQ(warnings[2],
              "Scenario: no visible interface element 'HomeCellView' for level 3; its tap is skipped.");
}

TEST(InterfaceScenario, BadInterfaceActionsAreRefusedWithTheirField) {
    for (json action : {json{{"at", 1}, {"level", 2}}, json{{"at", 1}, {"ui", ""}},
                        json{{"at", 1}, {"drag", {{"from", {0, 0}}, {"seconds", 1}}}}}) {
        Trace t = RunScenario({{"catalogue", {"Level01"}}, {"actions", json::array({action})}, {"until", 1}});
        EXPECT_EQ(t.exitCode, ScenarioRunner::MALFORMED) << action.dump();
    }
}
