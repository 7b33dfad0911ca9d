// The game in a browser page: the browser runs the frames (requestAnimationFrame through
// emscripten_set_main_loop), so everything a frame needs lives in one object on the heap that
// outlives main(). The page (web/index.html, web/huddle-pre.js) talks to it through the
// huddle_web_* functions below; the game talks back through console lines starting "huddle:".
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Autoplay.h"
#include "app/AutoplayRequest.h"
#include "app/BackButton.h"
#include "app/LevelInProgress.h"
#include "app/Replay.h"
#include "app/Validate.h"
#include "assembly/Game.h"
#include "app/PlayCommand.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Storage.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "levels/PreferenceKeys.h"
#include "play/CameraController.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "ui/BoardFraming.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/LevelNumberUI.h"
#include "ui/ObjectivesUI.h"
#include "ui/UIPage.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// What the page's live region reads out (a screen reader says it when the player pauses).
void Say(const std::string& text) {
    EM_ASM({ if (Module.huddleSay) Module.huddleSay(UTF8ToString($0)); }, text.c_str());
}

std::string LevelName() {
    return "Level " + std::to_string(LevelManager::LastLoadedLevelIndex() + 1);
}

// The game's state in words, for the live region.
void SayState(GameState state) {
    switch (state) {
        case GameState::Home:
            Say("Home. Play " + LevelName());
            break;
        case GameState::InGame:
            if (LevelData* level = LevelManager::CurrentLevelData())
                Say(LevelName() + ", " + std::to_string(level->RemainingMoveCount()) + " moves left");
            break;
        case GameState::EndWin:
            Say(LevelName() + " cleared");
            break;
        case GameState::EndLose:
            Say(LevelName() + ": out of moves");
            break;
        default:
            break;
    }
}

// One console line the page's tests read: "huddle:event {...}".
void Announce(const char* kind, const json& fields) {
    std::printf("huddle:%s %s\n", kind, fields.dump().c_str());
    std::fflush(stdout);
}

struct BrowserGame {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
    LevelInProgress* keeper = nullptr;  // the level in progress, kept in the data folder
    // A page that plays levels it was given (the studio's preview, a shared level) in a data
    // folder that lives in memory only: nothing it plays is kept, and the player's progress is
    // never read or written.
    bool scratch = false;
    // The one level such a page plays (its catalogue holds it too).
    std::shared_ptr<LevelData> givenLevel;
    Subscriptions traced;
    int frames = 0;
    // Milliseconds spent inside the game's frames (events, tick, issuing the draw), in total:
    // set against the frames' own spacing it tells the game's work from the browser's drawing.
    double workMs = 0;

    void Trace() {
        traced += GameManager::GameStateChanged.Subscribe([](GameState s) {
            Announce("event", {{"event", "GameStateChanged"}, {"state", ToString(s)}});
            SayState(s);
            // A win is worth keeping: the page asks the browser not to clear its storage.
            if (s == GameState::EndWin) EM_ASM({ if (Module.huddleWon) Module.huddleWon(); });
        });
        traced += LevelData::MoveCountUpdated.Subscribe([](int moves) {
            if (GameManager::CurrentState() == GameState::InGame)
                Say(LevelName() + ", " + std::to_string(moves) + (moves == 1 ? " move left" : " moves left"));
        });
        traced += HomeLevelSelector::ClickedPlayButton.Subscribe([](LevelData* l) {
            Announce("event", {{"event", "ClickedPlayButton"}, {"level", l ? l->name() : ""}});
        });
        traced += TapInput::OnFingerTap(game->scene()).Subscribe([](const Finger& f) {
            Announce("event", {{"event", "Tap"},
                               {"at", {f.screenPosition.x, f.screenPosition.y}},
                               {"overInterface", f.startedOverGui || f.isOverGui},
                               {"seconds", f.age}});
        });
        traced += PlayerController::OnClickedCard.Subscribe(
            [](CardBase*) { Announce("event", {{"event", "ClickedCard"}}); });
        traced += LevelController::OnCardMatchPostAnimation.Subscribe([](CardBase*, const CardMatchData& m) {
            Announce("event", {{"event", "Match"}, {"count", m.TotalCardCount()}});
            // A short buzz in the hand where the browser offers it.
            EM_ASM({ if (navigator.vibrate) navigator.vibrate(30); });
        });
        traced += LevelController::LevelClearEnd.Subscribe(
            [] { Announce("event", {{"event", "LevelClearEnd"}}); });
        traced += LevelController::LevelFail.Subscribe([] { Announce("event", {{"event", "LevelFail"}}); });
        // What the level being played is made of, as the game read it: a page that hands the
        // game a level (the studio) sees that its change arrived.
        traced += LevelManager::OnLoadLevelData.Subscribe([](LevelData* l) {
            if (!l) return;
            json chances = json::array();
            for (const auto& entry : l->CardSpawnDatas())
                chances.push_back(entry ? entry->SpawnChance() : 0);
            Announce("event", {{"event", "LevelLoaded"},
                               {"level", l->name()},
                               {"moves", l->MaxMoveCount()},
                               {"boardCardCount", l->BoardCardCount()},
                               {"seed", l->Seed()},
                               {"spawnChances", chances}});
        });
        traced += Application::FocusChanged.Subscribe(
            [](bool focused) { Announce("event", {{"event", "Focus"}, {"focused", focused}}); });
    }
};

std::unique_ptr<BrowserGame>& Running() {
    static std::unique_ptr<BrowserGame> game;
    return game;
}

// One frame; false once the page is going away (SDL reports it as a quit).
bool RunOneFrame() {
    BrowserGame& g = *Running();
    const double start = emscripten_get_now();
    const bool going = g.platform->RunFrame(g.game->scene());
    g.workMs += emscripten_get_now() - start;
    if (going && ++g.frames == 1)
        Announce("ready", {{"size", {g.platform->DrawableSize().x, g.platform->DrawableSize().y}}});
    return going;
}

void Frame(void*) {
    if (!RunOneFrame()) emscripten_cancel_main_loop();  // nothing more to draw
}

#ifdef HUDDLE_WEB_ASYNCIFY
// The other way to give the browser its frames, kept only to measure it against ours: main()
// keeps its own loop and sleeps until the next animation frame, which needs the program built
// with -sASYNCIFY (every function that may be on the stack during the sleep rewritten to save
// and restore itself).
EM_ASYNC_JS(void, huddle_wait_for_frame, (), { await new Promise(function(done) { requestAnimationFrame(done); }); });
#endif

// Screen pixels (bottom-left origin) to the page's CSS pixels (top-left origin), where a touch
// lands: the canvas need not start at the page's corner (a tablet held sideways centres it).
json CssPoint(Vector2 p) {
    const double ratio = emscripten_get_device_pixel_ratio();
    const Vector2Int size = Running() ? UI::Screen::Of(Running()->game->scene()).size() : Vector2Int(0);
    const double left = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().left; });
    const double top = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().top; });
    return {{"x", left + p.x / ratio}, {"y", top + (static_cast<double>(size.y) - p.y) / ratio}};
}

// A screen rectangle (bottom-left origin, pixels) as CSS pixels of the page: [left, top, right, bottom].
json CssRect(Vector2 min, Vector2 max) {
    const json a = CssPoint(min), b = CssPoint(max);
    return {a["x"], b["y"], b["x"], a["y"]};
}

json CssRect(const UI::RectTransform& rect) {
    const UI::Rect r = rect.screenRect();
    return CssRect(r.min(), r.max());
}

// What a finger can press on the shown pages: each interactable button's rectangle.
json TouchTargets(Game& game) {
    json targets = json::array();
    for (UI::Button* button : game.interfaceRoot()->GetComponentsInChildren<UI::Button>()) {
        UI::Canvas* canvas = button->gameObject()->GetComponentInParent<UI::Canvas>();
        if (!button->isActiveAndEnabled() || !button->IsInteractable() || !canvas || !canvas->enabled()) continue;
        if (auto* rect = button->gameObject()->GetComponent<UI::RectTransform>())
            targets.push_back({{"name", button->gameObject()->name()}, {"rect", CssRect(*rect)}});
    }
    return targets;
}

// Where the play field (the floor and the walls' inner edges) shows on screen, in CSS pixels.
json FieldOnScreen() {
    const Camera* camera = CameraController::Instance() ? CameraController::Instance()->Camera() : nullptr;
    BoardFraming* framing = camera ? camera->gameObject()->GetComponent<BoardFraming>() : nullptr;
    Vector2 lo, hi;
    if (!framing || !framing->FieldOnScreen(*camera, lo, hi)) return nullptr;
    return CssRect(lo, hi);
}

}  // namespace

int RunPlayInBrowser(const PlayOptions& options) {
    auto g = std::make_unique<BrowserGame>();
    PlatformSettings settings;
    // The canvas's size in CSS pixels (the page's); SDL draws it at the device's pixel ratio.
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) == EMSCRIPTEN_RESULT_SUCCESS &&
        cssWidth >= 1 && cssHeight >= 1)
        settings.windowSize = {static_cast<int>(cssWidth), static_cast<int>(cssHeight)};
    else
        settings.windowSize = options.size;
    settings.paced = false;  // the browser paces the frames
    // A frame that draws nothing leaves the canvas as it was: a still page costs no drawing.
    settings.drawOnlyChanges = true;
    // A phone's pixels on a weak GPU: the board drawn at fewer of them while frames run late.
    settings.chooseRenderScale = true;
    g->platform = Platform::Create(settings);
    if (g->platform->IsHeadless()) {
        Log::Error("No WebGL2: the game cannot draw in this browser.");
        EM_ASM({ if (Module.huddleNoWebGL) Module.huddleNoWebGL(); });
        return 1;
    }
    // Browsers start sound only after a touch: SDL resumes the audio context on the first one.
    Audio::Open(true);
    g->scratch = EM_ASM_INT({ return Module.huddleScratch ? 1 : 0; }) != 0;
    if (options.level >= 0) LevelManager::SetLastLoadedLevelIndex(options.level);
    GameOptions gameOptions;
    gameOptions.screenSize = g->platform->DrawableSize();
    std::string error;
    g->game = Game::Create(gameOptions, error);
    if (!g->game) {
        Log::Error("{0}", error);
        return 1;
    }
    // Every completed save goes on to the browser's storage at once.
    Storage::SetWrittenHandler([] { EM_ASM({ if (Module.huddlePersist) Module.huddlePersist(); }); });
    // The level the page was closed, reloaded or discarded in comes back where it was left; the
    // page names its build (the program cannot read itself here).
    char build[64] = {};
    EM_ASM({ stringToUTF8(String(Module.huddleBuild || ""), $0, $1); }, build, sizeof build);
    BuildIdentity::SetProgramName(build);
    if (!g->scratch) {
        g->keeper = &LevelInProgress::KeepFor(*g->game);
        g->keeper->ContinueKept();
    }
    g->Trace();
    Running() = std::move(g);
#ifdef HUDDLE_WEB_ASYNCIFY
    while (RunOneFrame()) huddle_wait_for_frame();
#else
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 0);
#endif
    return 0;
}

namespace {
// A copy of `text` the page reads with UTF8ToString and then frees.
char* TextForPage(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Games played beside the page's own (the validator's dry run, the bot's runs) set the sound
// switch from their own throwaway settings as they start: the page's game gets the player's
// back when they are done (the player may have turned the sound off).
struct QuietWhileAway {
    bool muted = Audio::IsMuted();
    QuietWhileAway() { Audio::SetMuted(true); }
    ~QuietWhileAway() { Audio::SetMuted(muted); }
    QuietWhileAway(const QuietWhileAway&) = delete;
    QuietWhileAway& operator=(const QuietWhileAway&) = delete;
};

// A level the page hands over as JSON text, read as the level file levels/<name>.json of the
// game's assets would be; null with `error` naming the file and the field when it cannot be.
std::shared_ptr<LevelData> ReadGivenLevel(const char* text, const char* name, std::string& error) {
    const json source = json::parse(text ? text : "", nullptr, false);
    if (source.is_discarded()) {
        error = "the level is not JSON";
        return nullptr;
    }
    const std::string levelName = name && *name ? name : "Shared";
    LevelAssetLoader loader;
    return loader.ParseLevel(levelName, source,
                             Resources::PathOf(std::string(LevelAssetLoader::LEVELS_FOLDER) + "/" + levelName), error);
}
}  // namespace

extern "C" {

// The page was hidden (another tab, the phone's home screen) or shown again.
EMSCRIPTEN_KEEPALIVE void huddle_web_set_focus(int visible) {
    if (Application::HasFocus() != (visible != 0)) Application::SetFocus(visible != 0);
}

// The phone's Back: 1 when the game took it (a popup closed, a level left for home), 0 on the
// home page, where Back leaves the game.
EMSCRIPTEN_KEEPALIVE int huddle_web_back() {
    BrowserGame* g = Running().get();
    return g && GoBack(*g->game) ? 1 : 0;
}

// Presses the interactable button of that name on a shown page (the page's own buttons for
// screen readers: the home page's icon-only tabs); 1 when it was pressed.
EMSCRIPTEN_KEEPALIVE int huddle_web_press(const char* name) {
    BrowserGame* g = Running().get();
    if (!g || !name || !g->game->interfaceRoot()) return 0;
    for (UI::Button* button : g->game->interfaceRoot()->GetComponentsInChildren<UI::Button>()) {
        UI::Canvas* canvas = button->gameObject()->GetComponentInParent<UI::Canvas>();
        if (button->gameObject()->name() == name && button->isActiveAndEnabled() && button->IsInteractable() &&
            canvas && canvas->enabled()) {
            button->Click();
            return 1;
        }
    }
    return 0;
}

// Puts the board's render scale at the step nearest `scale`, as if slow frames had brought it
// there, for the page's tests (the choice then goes on from the frame times); 1 when the
// window chooses its scale.
EMSCRIPTEN_KEEPALIVE int huddle_web_start_render_scale_at(float scale) {
    BrowserGame* g = Running().get();
    RenderScaleChooser* chooser = g ? g->platform->renderScaleChooser() : nullptr;
    if (!chooser) return 0;
    chooser->StartAt(scale);
    return 1;
}

// The CSS safe-area insets, already in canvas pixels.
EMSCRIPTEN_KEEPALIVE void huddle_web_set_insets(float top, float bottom, float left, float right) {
    UI::SafeAreaInsets insets;
    insets.top = top;
    insets.bottom = bottom;
    insets.left = left;
    insets.right = right;
    if (BrowserGame* g = Running().get()) UI::Screen::Of(g->game->scene()).SetPlatformInsets(insets);
}

// What the page's tests need to play: the state, the levels unlocked, and where a player would
// tap next in CSS pixels (the page's play or continue button, with its label, or the largest
// group on the board), and the level headers shown ("Level 2"); the caller frees the text.
EMSCRIPTEN_KEEPALIVE char* huddle_web_status() {
    json status = {{"state", ToString(GameManager::CurrentState())}};
    json unlocked = json::array();
    for (const auto& [key, value] : Prefs::All())
        if (value != 0 && key.rfind(PreferenceKeys::LEVEL_PREFIX, 0) == 0 &&
            key.size() > std::string(PreferenceKeys::LEVEL_UNLOCKED_SUFFIX).size() &&
            key.ends_with(PreferenceKeys::LEVEL_UNLOCKED_SUFFIX))
            unlocked.push_back(key);
    status["unlocked"] = unlocked;
    if (BrowserGame* g = Running().get()) {
        const Vector2Int size = UI::Screen::Of(g->game->scene()).size();
        status["size"] = {size.x, size.y};
        status["frames"] = g->frames;
        status["drawn"] = g->platform->framesDrawn();
        status["workMs"] = g->workMs;
        // The share of the screen's pixels each way the board is drawn at now.
        const RenderScaleChooser* chooser = g->platform->renderScaleChooser();
        const float scale = chooser ? chooser->scale() : g->platform->renderer()->renderScale();
        status["renderScale"] = std::round(static_cast<double>(scale) * 100) / 100;
        Vector2 point;
        if (UI::Button* button = PageButton(*g->game, GameManager::CurrentState())) {
            if (button->IsInteractable())
                if (auto* rect = button->gameObject()->GetComponent<UI::RectTransform>())
                    status["tap"] = CssPoint(rect->screenCenter());
            if (auto* label = button->gameObject()->GetComponentInChildren<UI::Text>())
                status["label"] = label->text();
        } else if (GameManager::CurrentState() == GameState::InGame && SuggestTap(*g->game, point)) {
            // Not while a banner or a page covers the board: the tap would land on it.
            if (!TapInput::IsOverInterface(point, &g->game->scene())) status["tap"] = CssPoint(point);
        }
    }
    if (BrowserGame* g = Running().get(); g && g->game->interfaceRoot()) {
        status["targets"] = TouchTargets(*g->game);
        status["field"] = FieldOnScreen();
        // The in-game panel at the top (moves and objectives) where it rests, which the board
        // must stay clear of.
        for (auto* objectives : g->game->interfaceRoot()->GetComponentsInChildren<ObjectivesUI>()) {
            const UI::Rect r = objectives->RestingScreenRect();
            status["panel"] = CssRect(r.min(), r.max());
        }
    }
    // The level kept in progress: its state when the page last lost the focus, and when it
    // was continued at the page's start; and where the shown page's home button is.
    if (BrowserGame* g = Running().get(); g && g->keeper) {
        status["kept"] = g->keeper->LastFlushedState();
        status["continued"] = g->keeper->ContinuedState();
        if (GameObject* root = g->game->interfaceRoot())
            for (GoHomeButton* home : root->GetComponentsInChildren<GoHomeButton>())
                if (UIPage* page = home->gameObject()->GetComponentInParent<UIPage>();
                    page && page->canvas() && page->canvas()->enabled() && home->button() &&
                    home->button()->IsInteractable())
                    if (auto* rect = home->gameObject()->GetComponent<UI::RectTransform>()) {
                        status["home"] = CssPoint(rect->screenCenter());
                        break;
                    }
    }
    json headers = json::array();
    if (BrowserGame* g = Running().get(); g && g->game->interfaceRoot())
        for (auto* header : g->game->interfaceRoot()->GetComponentsInChildren<UI::LevelNumberUI>())
            if (UIPage* page = header->gameObject()->GetComponentInParent<UIPage>();
                page && page->canvas() && page->canvas()->enabled())
                if (auto* label = header->gameObject()->GetComponent<UI::Text>()) headers.push_back(label->text());
    status["headers"] = headers;
    return TextForPage(status.dump());
}

// What `huddle validate` says of a level given as JSON text, as if it were the file
// levels/<name>.json: {"problems": [{"file", "field", "text", "line"}]}, none when it is sound.
// Its dry run plays the level on its own in a throwaway data folder (a second or so for a level
// with locks and keys); the page's game and the player's progress are not touched. The caller
// frees the text.
EMSCRIPTEN_KEEPALIVE char* huddle_web_validate(const char* text, const char* name) {
    QuietWhileAway quiet;
    json problems = json::array();
    const json source = json::parse(text ? text : "", nullptr, false);
    const std::string levelName = name && *name ? name : "Shared";
    if (source.is_discarded()) {
        problems.push_back({{"file", levelName + ".json"}, {"field", ""}, {"text", "is not JSON"},
                            {"line", levelName + ".json: is not JSON"}});
    } else {
        for (const AssetProblem& p : AssetValidator::ValidateLevel(source, levelName))
            problems.push_back({{"file", p.file}, {"field", p.field}, {"text", p.text}, {"line", p.ToString()}});
    }
    return TextForPage(json{{"problems", problems}}.dump());
}

// Plays a level given as JSON text (read as levels/<name>.json would be) at once, from its
// start: a new game whose catalogue is that one level, its play button pressed. Only in a page that keeps nothing (the studio's preview, a shared level): the player's
// own game is never replaced. {"played": true}, or {"error": ...} and the game as it was. The
// caller validates first; the caller frees the text.
EMSCRIPTEN_KEEPALIVE char* huddle_web_play_level(const char* text, const char* name) {
    BrowserGame* g = Running().get();
    if (!g) return TextForPage(json{{"error", "the game is not running"}}.dump());
    if (!g->scratch) return TextForPage(json{{"error", "this page plays the player's own game"}}.dump());
    std::string error;
    std::shared_ptr<LevelData> level = ReadGivenLevel(text, name, error);
    if (!level) return TextForPage(json{{"error", error}}.dump());
    // The old game goes first: its subscriptions and scene are gone before the new one is made.
    g->traced.Clear();
    g->game.reset();
    g->givenLevel.reset();
    // Each level starts as on a first run: no stars or unlocks from a level played before.
    Prefs::DeleteAll();
    LevelManager::SetLastLoadedLevelIndex(0);
    GameOptions gameOptions;
    gameOptions.catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{level});
    gameOptions.screenSize = g->platform->DrawableSize();
    g->game = Game::Create(gameOptions, error);
    if (!g->game) {
        Log::Error("{0}", error);
        return TextForPage(json{{"error", error}}.dump());
    }
    g->game->scene().MakeCurrent();
    g->Trace();
    // Its first frame (where the pages and the level list start), then its play button, at
    // once: the next frame the browser draws is the level. A frame drawn first would cost the
    // designer a frame's time more, and much more where the page draws in software.
    g->game->Tick(1.0f / 60.0f);
    HomeLevelSelector::ClickedPlayButton.Raise(level.get());
    g->givenLevel = std::move(level);
    return TextForPage(json{{"played", true}}.dump());
}

// The game's own levels for a page that starts from them (the studio): the catalogue's level
// names and bands, every level file and shared spawn entry and objective as written, and the
// environments' names and the cards each places, and the level file's schemas: {"levels":
// [{"name", "level"}], "bands", "spawns": {name: entry}, "objectives": {name: objective},
// "environments": [names], "environmentCards": {name: [{"type", "value"}]}, "schemas": {file:
// schema}}. The caller frees the text.
EMSCRIPTEN_KEEPALIVE char* huddle_web_catalogue() {
    json out = {{"levels", json::array()}, {"bands", json::array()}, {"spawns", json::object()},
                {"objectives", json::object()}, {"environments", json::array()}};
    std::string error;
    if (auto catalogue = Resources::TryLoadShared(LevelAssetLoader::CATALOGUE_ASSET, error)) {
        std::vector<std::string> names;
        if (LevelAssetLoader::ReadCatalogueNames(*catalogue, LevelAssetLoader::CATALOGUE_ASSET, names, error))
            for (const std::string& name : names)
                if (auto level = Resources::TryLoadShared(std::string(LevelAssetLoader::LEVELS_FOLDER) + "/" + name, error))
                    out["levels"].push_back({{"name", name}, {"level", *level}});
        if (catalogue->is_object() && catalogue->contains("bands")) out["bands"] = (*catalogue)["bands"];
    }
    auto namesIn = [](const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(std::filesystem::path(Application::AssetsPath()) / folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".json" && Resources::IsPlainName(it->path().stem().string()))
                names.push_back(it->path().stem().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const char* folder : {LevelAssetLoader::SPAWNS_FOLDER, LevelAssetLoader::OBJECTIVES_FOLDER})
        for (const std::string& name : namesIn(folder))
            if (auto entry = Resources::TryLoadShared(std::string(folder) + "/" + name, error))
                out[folder == LevelAssetLoader::SPAWNS_FOLDER ? "spawns" : "objectives"][name] = *entry;
    // And the cards each environment places on the board itself (kind and colour), which a
    // designer weighs with the level's own.
    out["environmentCards"] = json::object();
    for (const std::string& name : namesIn("environments")) {
        out["environments"].push_back(name);
        json cards = json::array();
        if (auto environment = Resources::TryLoadShared("environments/" + name, error);
            environment && environment->is_object() && environment->contains("cards") && (*environment)["cards"].is_array())
            for (const json& card : (*environment)["cards"])
                if (card.is_object()) cards.push_back({{"type", card.value("type", json())}, {"value", card.value("value", json())}});
        out["environmentCards"][name] = cards;
    }
    // The schemas a level file is checked by, for a form laid out from them.
    out["schemas"] = json::object();
    for (const char* file : {"level.schema.json", "spawn-entry.schema.json", "objective.schema.json",
                             "card-data.schema.json", "ranges.schema.json"})
        if (auto schema = Json::ParseFile((std::filesystem::path(Application::AssetsPath()) / "schema" / file).string(), error))
            out["schemas"][file] = *schema;
    return TextForPage(out.dump());
}

// The bot: plays the runs a JSON request names (app/AutoplayRequest.h) one after the other and
// gives the JSON report `huddle autoplay --json` prints for them, or {"error": ...}; the caller
// frees the text. Each run is a game of its own in a throwaway data folder: the player's
// progress is not touched. It plays to the end before it returns, so a page keeps it off its
// own thread (a web worker with a module of its own).
EMSCRIPTEN_KEEPALIVE char* huddle_web_autoplay(const char* request) {
    QuietWhileAway quiet;
    return TextForPage(AutoplayRequestText(request ? request : "", 1));
}

}  // extern "C"
#endif
