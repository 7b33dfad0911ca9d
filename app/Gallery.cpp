/*
 * Builds one fixed page of interface elements and saves a picture of it. BuildGallery lays the
 * page out by hand with small helpers that create an object, place it and give it a shape, label
 * or icon; positions are plain numbers measured from the parent's top-left corner. RunGallery
 * opens a window, runs the scene for some frames and presses one button on the way, so that it is
 * held down when the screenshot is taken. The button is found by a name that the building and
 * pressing code share.
 */
#include "app/Gallery.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/UIAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

constexpr Color kInk{0.23f, 0.20f, 0.31f};
constexpr Color kPaper{1.0f, 0.97f, 0.93f};
constexpr Color kGreen{0.30f, 0.76f, 0.42f};
constexpr Color kBlue{0.31f, 0.55f, 0.96f};
constexpr Color kOrange{1.0f, 0.62f, 0.26f};
constexpr Color kPink{1.0f, 0.42f, 0.60f};
constexpr Color kViolet{0.45f, 0.41f, 1.0f};
constexpr Color kGrey{0.73f, 0.74f, 0.80f};
constexpr Color kWhite{1, 1, 1, 1};

// BuildGallery gives this name to the middle button and GalleryPressedButtonCentre looks it up. It
// must stay unique in the scene, or the press may land elsewhere.
const char* const kPressedName = "ButtonPressed";

// An element placed by its top-left corner and size, in canvas units from the parent's
// top-left corner.
GameObject* Place(Scene& scene, Transform* parent, const std::string& name, float x, float y, float w,
                  float h) {
    GameObject* go = scene.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    // Anchors and pivot all sit at the parent's top-left corner. The interface's y axis points up,
    // so y is negated below: a y of 132 becomes -132, which is 132 units down.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({x, -y});
    rt->SetSizeDelta({w, h});
    return go;
}

// An element covering its parent, less `inset` on every side.
GameObject* Fill(Scene& scene, Transform* parent, const std::string& name, float inset = 0) {
    GameObject* go = scene.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->Stretch();
    // The inset is taken once for each of two opposite sides, so an inset of 10 makes the element
    // 20 units narrower and 20 lower than its parent.
    rt->SetSizeDelta({-2 * inset, -2 * inset});
    return go;
}

Image* Shape(GameObject* go, ShapeKind shape, Color color, float radius = 0) {
    auto* image = go->AddComponent<Image>();
    image->SetShape(shape);
    image->SetColor(color);
    image->SetCornerRadius(radius);
    return image;
}

Text* Label(GameObject* go, const std::string& text, const std::string& face, float size, Color color,
            TextAnchor alignment = TextAnchor::MiddleCenter) {
    auto* label = go->AddComponent<Text>();
    label->SetText(text);
    label->SetFont(face);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetAlignment(alignment);
    // Text stays out of hit testing, so a press on a button's word reaches the button's shape
    // beneath it. Icon does the same.
    label->SetRaycastTarget(false);
    return label;
}

Image* Icon(Scene& scene, Transform* parent, const std::string& name, float x, float y, float size,
            Color tint = kWhite) {
    auto* image = Place(scene, parent, "Icon_" + name, x, y, size, size)->AddComponent<Image>();
    image->SetSprite(name);
    image->SetColor(tint);
    image->SetRaycastTarget(false);
    return image;
}

// The width of 672 is the 720-unit page less a margin of 24 on each side.
void Heading(Scene& scene, Transform* parent, const std::string& text, float y) {
    Label(Place(scene, parent, "Heading_" + text, 24, y, 672, 34), text, "display", 26, kInk,
          TextAnchor::MiddleLeft);
}

// A pill button with an icon and a word.
Button* PillButton(Scene& scene, Transform* parent, const std::string& name, const std::string& word,
                   const std::string& icon, Color color, float x, float y) {
    // Three of these fill a row: placed at x = 24, 254 and 484 they leave gaps of 18, and the last
    // ends at 696, level with the right margin. The 48-unit icon sits 18 from the top, which
    // centres it in the height of 84.
    GameObject* go = Place(scene, parent, name, x, y, 212, 84);
    Image* back = Shape(go, ShapeKind::Pill, color);
    back->SetShadow({0.23f, 0.20f, 0.31f, 0.30f}, {0, -5}, 8);
    auto* button = go->AddComponent<Button>();
    Icon(scene, go->transform(), icon, 22, 18, 48);
    Label(Place(scene, go->transform(), "Label", 74, 0, 124, 84), word, "display", 30, kWhite,
          TextAnchor::MiddleLeft)
        ->SetShadow({0, 0, 0, 0.22f}, {0, -2});
    return button;
}

void RoundButton(Scene& scene, Transform* parent, const std::string& icon, Color color, float x, float y) {
    GameObject* go = Place(scene, parent, "Round_" + icon, x, y, 84, 84);
    Shape(go, ShapeKind::Circle, color)->SetShadow({0.23f, 0.20f, 0.31f, 0.30f}, {0, -4}, 6);
    go->AddComponent<Button>();
    Icon(scene, go->transform(), icon, 18, 18, 48);
}

// Rows are 70 high and start 78 apart, leaving gaps of 8. BuildGallery repeats the 78 when it
// sizes the content and sets the scroll position, so the three places must change together.
void ListRow(Scene& scene, Transform* content, int index) {
    GameObject* row = Place(scene, content, "Row" + std::to_string(index + 1), 8, 8 + index * 78.0f, 308, 70);
    Image* back = Shape(row, ShapeKind::RoundedRect, index % 2 ? kWhite : Color{0.93f, 0.95f, 1.0f}, 18);
    back->SetBorderWidth(2);
    back->SetBorderColor({0.80f, 0.82f, 0.92f, 1});
    Label(Place(scene, row->transform(), "Number", 12, 0, 120, 70), "Level " + std::to_string(index + 1),
          "display", 24, kInk, TextAnchor::MiddleLeft);
    // Goes through 0, 1, 2 and 3 stars as the index grows, so each possible rating turns up in the
    // list.
    const int stars = index % 4;
    for (int s = 0; s < 3; ++s)
        Icon(scene, row->transform(), s < stars ? "star_on" : "star_off", 150 + s * 34.0f, 19, 32);
    // Picks every fifth row, so with 20 rows levels 5, 10, 15 and 20 show the lock.
    if (index % 5 == 4)
        Icon(scene, row->transform(), "lock", 262, 17, 36, kGrey);
    else
        Icon(scene, row->transform(), "next", 262, 17, 36, kGreen);
}

}  // namespace

GameObject* BuildGallery(Scene& scene) {
    GameObject* root = scene.CreateGameObject("Gallery");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    // Created before the page so that it lies behind it, and left out of hit testing since it is
    // mere background.
    Shape(Fill(scene, root->transform(), "Backdrop"), ShapeKind::None, kPaper)->SetRaycastTarget(false);
    // The page is the 720-unit-wide reference column, centred when the screen is wider.
    GameObject* page = scene.CreateGameObject("Page", root->transform());
    auto* pageRect = page->AddComponent<RectTransform>();
    pageRect->SetAnchors({0.5f, 1}, {0.5f, 1});
    pageRect->SetPivot({0.5f, 1});
    pageRect->SetSizeDelta({720, 1280});
    Transform* t = page->transform();

    Label(Place(scene, t, "Title", 24, 20, 672, 64), "Interface gallery", "display", 46, kInk,
          TextAnchor::MiddleLeft)
        ->SetShadow({0.23f, 0.20f, 0.31f, 0.18f}, {0, -3});

    // Buttons: normal, pressed (held down by the gallery), disabled; round icon buttons.
    Heading(scene, t, "Buttons", 92);
    PillButton(scene, t, "ButtonNormal", "Play", "next", kGreen, 24, 132);
    PillButton(scene, t, kPressedName, "Retry", "replay", kBlue, 254, 132);
    PillButton(scene, t, "ButtonDisabled", "Next", "lock", kOrange, 484, 132)->SetInteractable(false);
    // The two arrays are read in step, and the loop's count of 7 is written by hand: a new icon
    // needs a colour and a higher count. The seventh button starts at 24 + 6 * 96 = 600 and ends
    // at 684, so an eighth would not fit the page's width.
    const char* round[] = {"home", "replay", "next", "close", "info", "checkmark", "arrow"};
    const Color roundColors[] = {kViolet, kBlue, kGreen, kPink, kBlue, kGreen, kOrange};
    for (int i = 0; i < 7; ++i) RoundButton(scene, t, round[i], roundColors[i], 24 + i * 96.0f, 232);

    // Labels in each style.
    Heading(scene, t, "Labels", 334);
    // Together with the shapes panel this fills the column: it ends at 354, the other starts at
    // 370 and ends at 696. Children of each panel are placed from that panel's own corner, not
    // from the page's.
    GameObject* labels = Place(scene, t, "LabelsPanel", 24, 374, 330, 262);
    Image* panel = Shape(labels, ShapeKind::RoundedRect, kWhite, 24);
    panel->SetShadow({0.23f, 0.20f, 0.31f, 0.22f}, {0, -6}, 14);
    Transform* lp = labels->transform();
    Label(Place(scene, lp, "Display", 16, 10, 300, 50), "Level 12", "display", 40, kInk,
          TextAnchor::MiddleLeft);
    Text* number = Label(Place(scene, lp, "Number", 196, 8, 120, 56), "1250", "display", 40, kWhite,
                         TextAnchor::MiddleRight);
    // The digits are white on a white panel, so it is the outline that makes them readable.
    number->SetOutline(kInk, 3);
    Label(Place(scene, lp, "Body", 16, 64, 300, 34), "Clear 20 blue cards", "body", 24, kInk,
          TextAnchor::MiddleLeft);
    Label(Place(scene, lp, "Shadowed", 16, 100, 300, 40), "Great match!", "display", 32, kOrange,
          TextAnchor::MiddleLeft)
        ->SetShadow({0.23f, 0.20f, 0.31f, 0.45f}, {2, -3});
    Label(Place(scene, lp, "Wrapped", 16, 142, 300, 80),
          "A longer line of running text wraps inside its rectangle, centred.", "body", 20,
          {0.35f, 0.33f, 0.45f, 1}, TextAnchor::UpperCenter);
    Label(Place(scene, lp, "Caption", 16, 226, 300, 26), "small caption text, 16 units", "body", 16,
          {0.45f, 0.43f, 0.55f, 1}, TextAnchor::MiddleLeft);

    // Shapes and bars.
    GameObject* shapes = Place(scene, t, "ShapesPanel", 370, 374, 326, 262);
    Image* sp = Shape(shapes, ShapeKind::RoundedRect, kWhite, 24);
    sp->SetBorderWidth(3);
    sp->SetBorderColor({0.85f, 0.83f, 0.90f, 1});  // this one bordered instead of lifted
    Transform* st = shapes->transform();
    Shape(Place(scene, st, "Panel", 16, 16, 90, 70), ShapeKind::RoundedRect, kViolet, 16);
    Shape(Place(scene, st, "Pill", 120, 30, 100, 42), ShapeKind::Pill, kPink);
    Image* ring = Shape(Place(scene, st, "Ring", 234, 14, 74, 74), ShapeKind::Ring, kOrange);
    ring->SetBorderWidth(9);
    Shape(Place(scene, st, "Circle", 16, 104, 58, 58), ShapeKind::Circle, kGreen);
    Image* radial = Shape(Place(scene, st, "Radial", 90, 100, 66, 66), ShapeKind::Circle, kBlue);
    // The fill amount counts once filling is switched on; 0.7 of a full turn shows 252 degrees of
    // the circle.
    radial->SetFilled(true);
    radial->SetFillMethod(FillMethod::Radial360);
    radial->SetFillAmount(0.7f);
    Image* bordered =
        Shape(Place(scene, st, "Bordered", 172, 104, 136, 58), ShapeKind::RoundedRect, kPaper, 14);
    bordered->SetBorderWidth(5);
    bordered->SetBorderColor(kViolet);
    Shape(Place(scene, st, "BarBack", 16, 186, 292, 30), ShapeKind::Pill, {0.90f, 0.90f, 0.95f, 1});
    // Lies exactly over its background, so the two must keep the same rectangle. A fill of 0.65
    // shows about 190 of the 292 units. The label on top is fixed text and has to be edited along
    // with the amount.
    Image* bar = Shape(Place(scene, st, "BarFill", 16, 186, 292, 30), ShapeKind::Pill, kGreen);
    bar->SetFilled(true);
    bar->SetFillAmount(0.65f);
    Label(Place(scene, st, "BarLabel", 16, 186, 292, 30), "65%", "display", 20, kInk);
    Label(Place(scene, st, "ShapeCaption", 16, 224, 292, 28), "panel, pill, ring, circle, fill", "body", 16,
          {0.45f, 0.43f, 0.55f, 1});

    // Every icon, on tinted tiles so the white ones show.
    Heading(scene, t, "Icons", 654);
    // The names come from the icon folder, so an icon added there appears here without a change to
    // this code.
    const std::vector<std::string> names = UIAtlas::IconNamesIn(Application::AssetsPath() + "/ui/icons");
    for (size_t i = 0; i < names.size(); ++i) {
        // Eleven tiles fit a row: the last starts at 24 + 10 * 61 = 634 and ends at 690, inside
        // the margin at 696.
        const size_t column = i % 11, row = i / 11;
        const float x = 24 + static_cast<float>(column) * 61.0f, y = 694 + static_cast<float>(row) * 61.0f;
        GameObject* tile = Place(scene, t, "Tile_" + names[i], x, y, 56, 56);
        Shape(tile, ShapeKind::RoundedRect, {0.38f, 0.36f, 0.52f, 1}, 14)->SetRaycastTarget(false);
        Icon(scene, tile->transform(), names[i], 8, 8, 40);
    }

    // A scrolled list inside its mask, and a group at half alpha.
    const float lower = 694 + 2 * 61.0f + 12;
    Heading(scene, t, "List and group", lower);
    GameObject* view = Place(scene, t, "ListView", 24, lower + 40, 324, 360);
    Image* viewBack = Shape(view, ShapeKind::RoundedRect, {0.85f, 0.87f, 0.96f, 1}, 20);
    // The view itself takes hits, so a drag that starts in a gap between rows still has the
    // scrolling object under it.
    viewBack->SetRaycastTarget(true);
    view->AddComponent<RectMask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    // The height is a top margin of 8 plus 20 rows of 78, or 1568. The last row ends at 1560, so
    // the same 8 units remain below it.
    GameObject* content = Place(scene, view->transform(), "Content", 0, 0, 324, 8 + 20 * 78.0f);
    scroll->content = content->GetComponent<RectTransform>();
    for (int i = 0; i < 20; ++i) ListRow(scene, content->transform(), i);
    // Set after the content is assigned, since that is what it moves. The offset of 273 falls
    // inside the fourth row, which spans 242 to 312, so the mask cuts that row at the top.
    scroll->SetContentPosition({0, 3.5f * 78.0f});  // scrolled part-way: rows cut at both edges

    GameObject* group = Place(scene, t, "HalfAlphaGroup", 372, lower + 40, 324, 360);
    // The alpha is set once on the group, while the panel, icon and labels inside keep opaque
    // colours. What the picture shows is therefore the group's fading and not that of single
    // elements.
    group->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Image* gp = Shape(group, ShapeKind::RoundedRect, kViolet, 28);
    gp->SetShadow({0.23f, 0.20f, 0.31f, 0.35f}, {0, -8}, 16);
    Icon(scene, group->transform(), "trophy", 92, 40, 140);
    Label(Place(scene, group->transform(), "GroupLabel", 0, 196, 324, 50), "Half alpha", "display", 36,
          kWhite);
    Label(Place(scene, group->transform(), "GroupNote", 20, 252, 284, 70),
          "This whole group is drawn at alpha 0.5.", "body", 22, kWhite);
    return root;
}

// Returns -1 for both coordinates when the button or its rectangle is not found, so callers must
// test for a negative value before using the point.
Vector2 GalleryPressedButtonCentre(Scene& scene) {
    GameObject* go = scene.Find(kPressedName);
    auto* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    return rt ? rt->screenCenter() : Vector2(-1);
}

int RunGallery(const GalleryOptions& options) {
    PlatformSettings settings;
    settings.windowSize = options.size;
    std::unique_ptr<Platform> platform = Platform::Create(settings);
    // Checked before the scene is built, because without a display there is nothing to take a
    // picture of.
    if (platform->IsHeadless()) {
        Log::Error("No display: the gallery {0} cannot be drawn.", options.out);
        return 1;
    }
    Scene scene;
    BuildGallery(scene);
    bool held = false;
    // At least two frames are run because the press waits for frame 1, when the button has been
    // laid out; with a single frame the button would stay unpressed in the picture.
    platform->Run(scene, std::max(options.frames, 2), [&](int frame) {
        // Hold the middle button down, as a finger would, so its pressed look shows.
        if (frame >= 1 && !held) {
            // A negative centre means the button was not found, and the next frame tries again.
            // Once the press is sent, the flag stops it from being repeated. No release follows,
            // so the button is still down when the screenshot is saved after the run.
            Vector2 centre = GalleryPressedButtonCentre(scene);
            if (centre.x >= 0) {
                EventSystem::PointerDown(1, centre, scene.time().time);
                held = true;
            }
        }
    });
    if (!platform->SaveScreenshot(scene, options.out)) return 1;
    const RenderStats& stats = platform->renderer()->lastFrameStats();
    Log::Write(LogLevel::Warning, "Saved the gallery " + options.out + ": " +
                                      std::to_string(stats.interfaceQuads) + " interface quads in " +
                                      std::to_string(stats.interfaceDrawCalls) + " draws.");
    return 0;
}
