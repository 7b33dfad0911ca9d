// Page documents: the object tree, components and their authored fields, references between
// objects, included documents, and one clear error per problem naming file and field.
#include <gtest/gtest.h>

#include <unistd.h>
#include "UiFixture.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"

using namespace Orbel;
using namespace Orbel::UI;
using nlohmann::json;

namespace {

// A game component with authored fields and a reference, registered the way game code does.
class PopupPage : public Component {
public:
    // The default differs from the 0.4 in the document, so the test can tell a value that was read
    // from one left alone.
    float transitionTime = 0.25f;
    Button* closeButton = nullptr;
    std::vector<Image*> stars;
    // Latched once in Awake. Looking at closeButton after the build could not show whether it was
    // filled before or after the component woke.
    bool awokeWithButton = false;
    void Awake() override { awokeWithButton = closeButton != nullptr; }
    bool WantsFrameCallbacks() const override { return false; }
};

// The reader adds the component first and then binds its fields to the new object's members. It
// has to be registered before a document naming "PopupPage" is built, so both tests using that
// type call this first. In one process the same name can therefore be registered twice.
void RegisterPopupPage() {
    PageLoader::RegisterComponent("PopupPage", [](GameObject& go, FieldReader& f) -> Component* {
        auto* p = go.AddComponent<PopupPage>();
        f.Read("transitionTime", p->transitionTime);
        // The path starts below the root, so it is "Panel/Close" and not "Popup/Panel/Close". Its
        // target is a child listed later in the document than this component. A path that finds
        // nothing is reported after the errors of the whole tree.
        f.ReferenceComponent("closeButton", p->closeButton);
        f.ReferenceComponents("stars", p->stars);
        return p;
    });
}

// The bad-document test edits this text by position: components[2] is PopupPage, children[0] is
// Panel, Panel's components[0] is its Image and Panel's children[0] is Title. Reordering entries
// here means changing those indices too.
const char* kPopup = R"({
  "name": "Popup",
  "rect": {"anchor": "stretch"},
  "components": [{"type": "Canvas", "sortingOrder": 4}, {"type": "CanvasGroup", "alpha": 0.5},
                 {"type": "PopupPage", "transitionTime": 0.4, "closeButton": "Panel/Close", "stars": ["Panel/S1", "Panel/S2"]}],
  "children": [
    {"name": "Panel", "rect": {"anchor": "center", "sizeDelta": [500, 400]},
     "components": [{"type": "Image", "shape": "roundedRect", "cornerRadius": 24, "color": "#ffffffee"}],
     "children": [
       {"name": "Title", "rect": {"anchor": "stretchTop", "pivot": [0.5, 1], "sizeDelta": [0, 80]},
        "components": [{"type": "Text", "text": "Level 3 cleared!", "fontSize": 40, "alignment": "upperCenter", "color": [0, 0, 0, 1]}]},
       {"name": "Close", "rect": {"anchor": "bottom", "anchoredPosition": [0, 60], "sizeDelta": [200, 80]},
        "components": [{"type": "Image", "shape": "pill"}, {"type": "Button", "pressedColor": "#c0c0c0"}]},
       {"name": "S1", "components": [{"type": "Image", "sprite": "star_on"}]},
       {"name": "S2", "active": false, "components": [{"type": "Image", "sprite": "star_off", "raycastTarget": false}]}
     ]}
  ]
})";

}  // namespace

TEST_F(UiTest, PageDocumentsBuildTheTreeWithComponentsFieldsAndReferences) {
    RegisterPopupPage();
    std::vector<std::string> errors;
    GameObject* popup =
        PageLoader::Build(scene, json::parse(kPopup), "Popup.json", root->transform(), errors);
    // A null result ends the test here, because everything below dereferences popup. The empty()
    // check keeps the message from indexing an empty error list.
    ASSERT_NE(popup, nullptr) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(popup->activeInHierarchy());
    auto* page = popup->GetComponent<PopupPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->transitionTime, 0.4f);
    ASSERT_NE(page->closeButton, nullptr);
    EXPECT_TRUE(page->awokeWithButton) << "references are in place before anything wakes up";
    // S2 is inactive in the document and still counts, so references reach inactive objects as
    // well. The activeSelf check on stars[1] further down relies on that.
    EXPECT_EQ(page->stars.size(), 2u);
    EXPECT_EQ(popup->GetComponent<Canvas>()->sortingOrder(), 4);
    EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->alpha(), 0.5f);

    GameObject* close = popup->transform()->Find("Panel")->Find("Close")->gameObject();
    EXPECT_EQ(close->GetComponent<Button>(), page->closeButton);
    EXPECT_EQ(close->GetComponent<Image>()->shape(), ShapeKind::Pill);
    // 0xc0 is 192, so each channel is 192 / 255, about 0.753. The six-digit form gives no alpha
    // and reads as opaque, while Panel's "#ffffffee" carries its own.
    EXPECT_EQ(page->closeButton->pressedColor, Color(0xc0 / 255.0f, 0xc0 / 255.0f, 0xc0 / 255.0f, 1));
    // Panel is 400 high and centred at 640, which puts its bottom edge at 440. Close is anchored
    // to that edge and raised by 60, so its centre is at 500.
    EXPECT_NEAR(close->GetComponent<RectTransform>()->screenCenter().y, 640 - 200 + 60, 1e-3f);
    auto* title = popup->transform()->Find("Panel")->Find("Title")->gameObject()->GetComponent<Text>();
    EXPECT_EQ(title->text(), "Level 3 cleared!");
    EXPECT_EQ(title->alignment(), TextAnchor::UpperCenter);
    EXPECT_FALSE(page->stars[1]->gameObject()->activeSelf());

    // The real input path reaches the authored button.
    int clicked = 0;
    Subscription onClose = page->closeButton->onClick.Subscribe([&] { ++clicked; });
    // The tap point comes from the resolved layout, so this also fails if the button is drawn in
    // one place and hit in another.
    Tap(page->closeButton->gameObject()->GetComponent<RectTransform>()->screenCenter());
    EXPECT_EQ(clicked, 1);
}

// Six separate faults go into one document, which shows that the loader keeps reading after the
// first one and still returns null at the end.
TEST_F(UiTest, BadPageDocumentsGiveOneErrorPerProblemAndBuildNothing) {
    RegisterPopupPage();
    const int before = scene.ObjectCount();
    json doc = json::parse(kPopup);
    doc["components"][2]["closeButton"] = "Panel/Missing";
    doc["components"][2]["transitionTime"] = "slow";
    doc["children"][0]["components"][0]["shape"] = "hexagon";
    doc["children"][0]["components"][0]["colour"] = "#fff";
    // The inner braces make a key and value pair, so this appends the object {"type": "Sparkles"}.
    // Title already has its Text at index 0, hence components[1] in the expected error.
    doc["children"][0]["children"][0]["components"].push_back({{"type", "Sparkles"}});
    // The braces make this a list holding one number, not the plain number 500, which is why the
    // message quotes [500].
    doc["children"][0]["rect"]["sizeDelta"] = {500};
    std::vector<std::string> errors;
    EXPECT_EQ(PageLoader::Build(scene, doc, "Popup.json", root->transform(), errors), nullptr);
    // The order is part of the check, since the whole lists are compared. An object's component
    // fields come before its children, Panel's rect before its Image, and the unresolved reference
    // last, although it belongs to the root. The value of "colour" draws no complaint of its own
    // because the key is already unknown.
    std::vector<std::string> expected = {
        "Popup.json: Popup.PopupPage.transitionTime: must be a number from -100000 to 100000, not \"slow\"",
        "Popup.json: Popup/Panel.rect.sizeDelta: must be a list of 2 numbers, not [500]",
        "Popup.json: Popup/Panel.Image.shape: must be one of none, roundedRect, pill, ring, circle, not "
        "\"hexagon\"",
        "Popup.json: Popup/Panel.Image.colour: unknown field",
        "Popup.json: Popup/Panel/Title.components[1].type: unknown component type \"Sparkles\"",
        "Popup.json: Popup.PopupPage.closeButton: no object \"Panel/Missing\" in this document",
    };
    EXPECT_EQ(errors, expected);
    // A frame runs before the count, so the comparison is made on a settled scene and not on the
    // moment Build returns.
    Frames(1);
    EXPECT_EQ(scene.ObjectCount(), before) << "nothing of a bad document stays";
}

TEST_F(UiTest, PagesLoadFromTheAssetsFolderWithIncludedTemplates) {
    // The theme and every bundled document build cleanly.
    std::vector<std::string> errors;
    EXPECT_TRUE(Theme::Load(&errors)) << (errors.empty() ? "" : errors[0]);
    LogCapture log;
    // No error list is passed here, so the failure is looked for in the log. The capture starts
    // after the theme has loaded, which keeps that step's lines out of the count.
    EXPECT_EQ(PageLoader::Load(scene, "NoSuchPage", root->transform()), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.Lines()[0].text.find("NoSuchPage.json: file not found"), std::string::npos);
    EXPECT_EQ(PageLoader::Load(scene, "../secrets", root->transform()), nullptr);
}

TEST_F(UiTest, IncludedDocumentsBuildInPlaceWithTheirOwnReferences) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time from sharing, or deleting, each
    // other's folder.
    fs::path dir = fs::temp_directory_path() / ("huddle-ui-" + std::to_string(::getpid()));
    fs::create_directories(dir / "ui");
    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // file is complete before a load reads it. Writing a name again replaces its contents, which
    // the second half of the test uses.
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / "ui" / name) << text; };
    write("Star.json", R"({"name": "Star", "rect": {"sizeDelta": [80, 80]},
        "components": [{"type": "Button", "targetGraphic": "On"}],
        "children": [{"name": "Off", "components": [{"type": "Image", "sprite": "star_off"}]},
                     {"name": "On", "components": [{"type": "Image", "sprite": "star_on"}]}]})");
    write("Stars.json", R"({"name": "Stars", "components": [{"type": "HorizontalLayoutGroup", "spacing": 10}],
        "children": [{"include": "Star", "name": "First"}, {"include": "Star", "name": "Second", "active": false},
                     {"include": "Loop"}]})");
    write("Loop.json", R"({"name": "Loop", "children": [{"include": "Loop"}]})");
    // The assets path is shared by the whole process, so the old value is kept to be put back once
    // the temporary documents have been read.
    const std::string saved = Application::AssetsPath();
    Application::SetAssetsPath(dir.string());
    std::vector<std::string> errors;
    GameObject* stars = PageLoader::Load(scene, "Stars", root->transform(), &errors);
    EXPECT_EQ(stars, nullptr);
    // Stars includes Loop, and Loop includes itself: the repeat is reported once and not followed
    // further. Star is included twice without an error, because neither use lies inside the other.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Loop.json: Loop/children[0].include: documents include each other in a cycle: "),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("Stars.json → "), std::string::npos) << "the chain from the page on: " << errors[0];

    write("Stars.json", R"({"name": "Stars", "components": [{"type": "HorizontalLayoutGroup", "spacing": 10}],
        "children": [{"include": "Star", "name": "First"}, {"include": "Star", "name": "Second", "active": false}]})");
    // Only the page itself is parsed here. Its includes are still read from disk during Build, so
    // the assets path and the folder must stay in place until that call returns.
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(dir / "ui" / "Stars.json"));
    errors.clear();
    stars = PageLoader::Build(scene, doc, "Stars.json", root->transform(), errors);
    Application::SetAssetsPath(saved);
    fs::remove_all(dir);
    ASSERT_NE(stars, nullptr) << (errors.empty() ? "" : errors[0]);
    GameObject* first = stars->transform()->Find("First")->gameObject();
    GameObject* second = stars->transform()->Find("Second")->gameObject();
    // "name" and "active" written beside "include" replace those of the included root: both copies
    // of Star are found under their new names, and just the second is off.
    EXPECT_FALSE(second->activeSelf());
    auto* on = first->transform()->Find("On")->gameObject()->GetComponent<Image>();
    // Both copies have a child called "On", and "Off" is listed before it. Comparing pointers
    // proves that the button got the image of its own copy.
    EXPECT_EQ(first->GetComponent<Button>()->targetGraphic(), on) << "resolved inside the included document";
}

namespace {

// A derived component and the base it shares fields with, registered by type.
class Panel : public Component {
public:
    float fade = 0;
    bool WantsFrameCallbacks() const override { return false; }
};
class TitledPanel : public Panel {
public:
    std::string title;
};

}  // namespace

TEST_F(UiTest, ComponentReadersComposeByTypeAndEveryComponentTakesEnabled) {
    // This gives Panel a field reader but no name that a document could use. The two registrations
    // below build on it.
    ComponentReaders::Fields<Panel>([](Panel& p, FieldReader& f) { f.Read("fade", p.fade); });
    // Naming Panel as the base makes its reader run for a TitledPanel too, so the lambda reads
    // just the added field.
    ComponentReaders::Register<TitledPanel, Panel>("TitledPanel",
                                                   [](TitledPanel& p, FieldReader& f) { f.Read("title", p.title); });
    // No reader is given here: "fade" is read through the one registered for Panel. The type also
    // demands a Button earlier in the same component list.
    ComponentReaders::RegisterOnButton<Panel>("PanelOnButton");
    json doc = json::parse(R"({"name": "Root", "children": [
        {"name": "A", "components": [{"type": "TitledPanel", "fade": 0.5, "title": "Hi", "enabled": false}]},
        {"name": "B", "components": [{"type": "Button"}, {"type": "PanelOnButton", "fade": 2}]}]})");
    std::vector<std::string> errors;
    GameObject* built = PageLoader::Build(scene, doc, "Panels.json", root->transform(), errors);
    ASSERT_NE(built, nullptr) << (errors.empty() ? "" : errors[0]);
    auto* titled = built->transform()->Find("A")->gameObject()->GetComponent<TitledPanel>();
    ASSERT_NE(titled, nullptr);
    EXPECT_FLOAT_EQ(titled->fade, 0.5f) << "the base's fields";
    EXPECT_EQ(titled->title, "Hi") << "its own";
    // Neither reader above asks for "enabled", so the loader handles that key itself for a
    // registered component.
    EXPECT_FALSE(titled->enabled());
    EXPECT_FLOAT_EQ(built->transform()->Find("B")->gameObject()->GetComponent<Panel>()->fade, 2.0f);

    // A typo among the base's fields is still reported, and so is a missing Button.
    doc = json::parse(R"({"name": "Root", "children": [
        {"name": "A", "components": [{"type": "TitledPanel", "fad": 0.5}]},
        {"name": "B", "components": [{"type": "PanelOnButton"}]}]})");
    errors.clear();
    EXPECT_EQ(PageLoader::Build(scene, doc, "Panels.json", root->transform(), errors), nullptr);
    // A key is unknown only if neither the type's own reader nor its base's asks for it, so "fad"
    // is reported under TitledPanel. The missing Button is reported against "type", as no single
    // field is at fault.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Panels.json: Root/A.TitledPanel.fad: unknown field",
                          "Panels.json: Root/B.PanelOnButton.type: a PanelOnButton needs a Button listed before it on the same object",
                      }));
}

TEST_F(UiTest, AnIncludeSetsItsOwnValuesOnTheIncludedDocument) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("huddle-ui-set-" + std::to_string(::getpid()));
    fs::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "Badge.json") << R"({"name": "Badge", "components": [{"type": "Button", "targetGraphic": "Icon"}],
        "children": [{"name": "Icon", "rect": {"sizeDelta": [40, 40]}, "components": [{"type": "Image", "sprite": "star_off"}]},
                     {"name": "Extra", "active": false}]})";
    const std::string saved = Application::AssetsPath();
    Application::SetAssetsPath(dir.string());
    // The text in `set` is spliced in as the "set" object of the first include. The second include
    // has none and serves as the control. Badge.json is read during each call, so both builds have
    // to run before the folder is removed.
    auto build = [&](const char* set, std::vector<std::string>& errors) {
        json doc = json::parse(std::string(R"({"name": "Root", "children": [
            {"include": "Badge", "name": "First", "set": )") + set + "}, {\"include\": \"Badge\", \"name\": \"Second\"}]}");
        return PageLoader::Build(scene, doc, "Root.json", root->transform(), errors);
    };
    std::vector<std::string> errors;
    // Keys start with the root name written inside the included document, "Badge", even though
    // this include renames that root to "First".
    GameObject* built = build(R"({"Badge/Icon.Image.sprite": "star_on", "Badge/Icon.rect.sizeDelta": [60, 60],
                                  "Badge/Extra.active": true, "Badge.Button.interactable": false})", errors);
    // A separate list keeps these errors apart from those of the build that should succeed.
    std::vector<std::string> bad;
    GameObject* refused = build(R"({"Badge/Nope.Image.sprite": "x", "Badge/Icon.Text.text": "x", "Badge/Icon": 1})", bad);
    Application::SetAssetsPath(saved);
    fs::remove_all(dir);

    ASSERT_NE(built, nullptr) << (errors.empty() ? "" : errors[0]);
    Transform* first = built->transform()->Find("First");
    Transform* second = built->transform()->Find("Second");
    EXPECT_EQ(first->Find("Icon")->gameObject()->GetComponent<Image>()->sprite(), "star_on");
    EXPECT_EQ(first->Find("Icon")->gameObject()->GetComponent<RectTransform>()->sizeDelta(), Vector2(60, 60));
    EXPECT_TRUE(first->Find("Extra")->gameObject()->activeSelf());
    EXPECT_FALSE(first->gameObject()->GetComponent<Button>()->interactable());
    // The other use of the document is as it was written.
    EXPECT_EQ(second->Find("Icon")->gameObject()->GetComponent<Image>()->sprite(), "star_off");
    EXPECT_FALSE(second->Find("Extra")->gameObject()->activeSelf());
    EXPECT_TRUE(second->gameObject()->GetComponent<Button>()->interactable());

    EXPECT_EQ(refused, nullptr);
    // One error per key, in the keys' order.
    EXPECT_EQ(bad, (std::vector<std::string>{
                       "Root.json: Root/First.set.Badge/Icon: expected \"Root/Path.Component.field\", "
                       "\"Root/Path.rect.field\" or \"Root/Path.active\"",
                       "Root.json: Root/First.set.Badge/Icon.Text.text: the object \"Badge/Icon\" has no Text component",
                       "Root.json: Root/First.set.Badge/Nope.Image.sprite: no object \"Badge/Nope\" in the included "
                       "document (its root is \"Badge\")",
                   }));
}
