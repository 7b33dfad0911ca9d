// Hit testing in drawing order through canvases, groups and masks; buttons: click on release
// inside, drags cancel, looks per state.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InterfaceQuery.h"
#include "engine/ui/RectMask.h"

using namespace Orbel;
using namespace Orbel::UI;

TEST_F(UiTest, HitTestsFollowDrawingOrderCanvasesGroupsAndMasks) {
    Image* back = Picture("Back", {0, 0}, {400, 400});
    Image* front = Picture("Front", {0, 0}, {100, 100});
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), front) << "the later sibling is drawn on top";
    // 150 to the side is past the front picture's half width of 50 but within the back picture's
    // 200.
    EXPECT_EQ(EventSystem::RaycastTop(kCentre + Vector2(150, 0)), back);
    EXPECT_EQ(EventSystem::RaycastTop({10, 10}), nullptr) << "nothing catches hits there";

    // A label is not a raycast target unless asked: the image behind it is hit.
    auto* label = Element("Label", {0, 0}, {100, 100})->gameObject()->AddComponent<Text>();
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), front);
    label->SetRaycastTarget(true);
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), label);
    // Switched back so that the checks below meet the front picture again.
    label->SetRaycastTarget(false);

    // A group that does not block raycasts lets hits through to what lies behind.
    auto* group = front->gameObject()->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), back);
    group->SetBlocksRaycasts(true);
    group->SetAlpha(0);
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), front) << "a transparent group still blocks when it says so";

    // A second root canvas sorted above wins; switched off, it is neither hit nor drawn.
    GameObject* popupRoot = scene.CreateGameObject("Popup");
    auto* popupCanvas = popupRoot->AddComponent<Canvas>();
    popupCanvas->SetSortingOrder(5);
    Image* cover = Picture("Cover", {0, 0}, {50, 50}, popupRoot);
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), cover);
    DrawList list;
    list.Collect(&scene);
    // A fatal check, because back() on an empty list would be undefined.
    ASSERT_FALSE(list.items().empty());
    EXPECT_EQ(list.items().back().graphic, cover) << "drawn last";
    popupCanvas->SetEnabled(false);
    EXPECT_EQ(EventSystem::RaycastTop(kCentre), front);
    // The same list is filled again and the cover collected above must be gone, so Collect may not
    // merely add to what is there.
    list.Collect(&scene);
    for (auto& item : list.items()) EXPECT_NE(item.graphic, cover);

    // A mask clips hits (and drawing) to its rectangle.
    RectTransform* viewport = Element("Viewport", {0, -400}, {200, 100});
    viewport->gameObject()->AddComponent<RectMask>();
    Image* row = Picture("Row", {0, 0}, {600, 100}, viewport->gameObject());
    EXPECT_EQ(EventSystem::RaycastTop({360, 240}), row);
    // This point lies 200 to the right of the last one: within the row's half width of 300, but
    // beyond the viewport's 100.
    EXPECT_EQ(EventSystem::RaycastTop({560, 240}), nullptr) << "outside the mask";
    Image* hidden = Picture("Hidden", {0, 300}, {50, 50}, viewport->gameObject());
    list.Collect(&scene);
    // Placed 300 up with a half height of 25, the picture lies wholly above the viewport, whose
    // half height is 50, so its item has to carry the culled mark.
    for (auto& item : list.items()) {
        if (item.graphic == hidden) {
            EXPECT_TRUE(item.culled);
        }
    }
    (void)row;
}

// Settings combine from the page down to the button: alphas multiply, 0.5 * 0.5 = 0.25, and a page
// that is not interactable switches off the button two levels below. A panel that ignores its
// parent groups drops the page's factor and leaves 0.5.
TEST_F(UiTest, GroupsCombineAlphaAndInteractabilityDownTheSubtree) {
    GameObject* page = Element("Page", {0, 0}, {720, 1280})->gameObject();
    auto* pageGroup = page->AddComponent<CanvasGroup>();
    GameObject* panel = Element("Panel", {0, 0}, {400, 400}, page)->gameObject();
    auto* panelGroup = panel->AddComponent<CanvasGroup>();
    Button* button = MakeButton("Play", {0, 0}, {200, 80}, panel);
    auto* image = button->gameObject()->GetComponent<Image>();
    pageGroup->SetAlpha(0.5f);
    panelGroup->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(image->DrawColor().a, 0.25f);
    panelGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(image->DrawColor().a, 0.5f);
    // Undone so that the page's group counts for the button again in the checks that follow.
    panelGroup->SetIgnoreParentGroups(false);

    pageGroup->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    Tap(kCentre);
    EXPECT_TRUE(clicks.empty()) << "a page that is not interactable takes no clicks";
    pageGroup->SetInteractable(true);
    Tap(kCentre);
    // A single entry: the first tap was dropped, not held back until the page became interactable.
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

TEST_F(UiTest, ButtonsClickOnReleaseInsideAndDragsCancelThePress) {
    Button* play = MakeButton("Play", {0, 0}, {300, 100});
    auto* image = play->gameObject()->GetComponent<Image>();

    struct Case {
        const char* name;
        Vector2 release;
        std::vector<Vector2> moves;
        bool clicks;
    };
    // The button reaches 150 to each side and 50 up and down. Moves of 20 and about 22 from the
    // press point keep the click. Moving 40 up cancels it although that is still inside the
    // button, and coming back to the centre does not revive it.
    const Case cases[] = {
        {"press and release inside", kCentre + Vector2(10, 5), {}, true},
        {"wiggle within the tap distance",
         kCentre,
         {kCentre + Vector2(20, 0), kCentre + Vector2(-20, 10)},
         true},
        {"released outside", kCentre + Vector2(200, 0), {}, false},
        {"dragged away and back", kCentre, {kCentre + Vector2(0, 40), kCentre}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or a click from an earlier one would count as this one's.
        clicks.clear();
        EventSystem::PointerDown(7, kCentre, 0);
        EXPECT_TRUE(play->isPressed());
        EXPECT_EQ(play->state(), ButtonState::Pressed);
        for (Vector2 m : c.moves) EventSystem::PointerMove(7, m);
        EventSystem::PointerUp(7, c.release);
        EXPECT_EQ(!clicks.empty(), c.clicks);
        EXPECT_FALSE(play->isPressed());
    }

    // The looks: the pressed tint while held, the disabled tint when not interactable, and
    // nothing overwrites the image's own colour.
    image->SetColor({1, 0.5f, 0, 1});
    EventSystem::PointerDown(7, kCentre, 0);
    Frames(1);
    // With no fade time the next frame puts the tint straight on its target, so it can be compared
    // exactly. The setting also serves the disabled look below.
    play->fadeDuration = 0;
    Frames(1);
    EXPECT_EQ(image->stateTint(), play->pressedColor);
    // Ends the press without a release, so the button is not held when it is switched off.
    EventSystem::PointerCancel(7);
    play->SetInteractable(false);
    Frames(1);
    EXPECT_EQ(image->stateTint(), play->disabledColor);
    EXPECT_EQ(image->color(), Color(1, 0.5f, 0, 1));
    clicks.clear();
    Tap(kCentre);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(EventSystem::IsPointerOverInterface(kCentre))
        << "a disabled button still covers what is behind it";

    // Sprite swaps restore the sprite the image had.
    play->SetInteractable(true);
    play->transition = ButtonTransition::SpriteSwap;
    play->pressedSprite = "button_down";
    image->SetSprite("button_up");
    Frames(1);
    // No frame runs between the press and the check, so the sprite changes while the event is
    // handled. The release brings back button_up, the sprite the image had just before the press.
    EventSystem::PointerDown(8, kCentre, 0);
    EXPECT_EQ(image->sprite(), "button_down");
    EventSystem::PointerUp(8, kCentre);
    EXPECT_EQ(image->sprite(), "button_up");
}

TEST_F(UiTest, ScriptsFindElementsByPathClassAndVisibleText) {
    GameObject* page = Element("WinPage", {0, 0}, {720, 1280})->gameObject();
    page->AddComponent<Canvas>();
    GameObject* panel = Element("Panel", {0, 0}, {500, 500}, page)->gameObject();
    Button* next = MakeButton("Continue", {0, -100}, {300, 90}, panel);
    auto* caption =
        Element("Caption", {0, 0}, {300, 90}, next->gameObject())->gameObject()->AddComponent<Text>();
    caption->SetText("Next level");
    auto* title = Element("Title", {0, 150}, {400, 80}, panel)->gameObject()->AddComponent<Text>();
    title->SetText("Level 3 cleared!");

    // The path built here leaves out the leading Interface name, while the lookup accepts paths
    // with or without it.
    EXPECT_EQ(InterfaceQuery::PathOf(next->gameObject()), "WinPage/Panel/Continue");
    EXPECT_EQ(InterfaceQuery::FindByPath(scene, "WinPage/Panel/Continue"), next->gameObject());
    EXPECT_EQ(InterfaceQuery::FindByPath(scene, "Interface/WinPage/Panel/Continue"), next->gameObject());
    EXPECT_EQ(InterfaceQuery::FindByPath(scene, "WinPage/Panel/Nope"), nullptr);
    EXPECT_EQ(InterfaceQuery::FindByClass(scene, "Button"), next);
    // Text inside a button leads to the button, the object a script can tap. The title has no
    // button above it and gives its own object.
    EXPECT_EQ(InterfaceQuery::FindByText(scene, "Next level"), next->gameObject())
        << "the button holding the label";
    EXPECT_EQ(InterfaceQuery::FindByText(scene, "Level 3 cleared!"), title->gameObject());
    // The button sits 100 below the centre of its panel, and the tap point is the button's middle.
    EXPECT_VEC2_NEAR(InterfaceQuery::TapPointOf(next->gameObject()), kCentre - Vector2(0, 100), 1e-3f);

    // A page switched off hides its labels and buttons from scripts.
    std::vector<Text*> labels;
    InterfaceQuery::VisibleLabels(scene, labels);
    EXPECT_EQ(labels.size(), 2u);
    // Only the canvas is switched off; the labels and the button themselves are untouched, yet the
    // queries stop reporting them.
    page->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(InterfaceQuery::FindByText(scene, "Next level"), nullptr);
    EXPECT_FALSE(InterfaceQuery::IsVisible(next->gameObject()));
    std::vector<Button*> buttons;
    InterfaceQuery::ActiveButtons(scene, buttons);
    EXPECT_TRUE(buttons.empty());
    // A transparent group hides them too.
    page->GetComponent<Canvas>()->SetEnabled(true);
    // The canvas is on again, so the group alone accounts for the missing text. Alpha 0 hides
    // elements from these queries, whereas in the hit tests above a transparent group still
    // catches the pointer.
    page->AddComponent<CanvasGroup>()->SetAlpha(0);
    EXPECT_EQ(InterfaceQuery::FindByText(scene, "Next level"), nullptr);
}
