/*
 * Plays a scripted scenario against the real game and writes what happened as lines of JSON.
 * ReadScript turns the scenario into a checked Script before anything is built, so a malformed one
 * changes nothing. ScenarioRun then creates the game over a throwaway data folder, performs the
 * timed actions frame by frame and ends with one line describing the final state. Game events, log
 * lines, analytics, notifications and interface events meet in a single Trace, which stamps them
 * with the scene's time. Build has to succeed before Act and Report, which both use the game it
 * made.
 */
#include "app/Scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include "assembly/Game.h"
#include "app/GameEvents.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InterfaceQuery.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "presentation/GameSounds.h"
#include "services/AnalyticsKit.h"
#include "services/LocalNotifications.h"
#include "ui/Buttons.h"
#include "ui/HomeCellView.h"
#include "ui/HomeLevelSelector.h"
#include "ui/UIEndWinController.h"
#include "ui/UIGameStatePage.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"
#include "ui/UIPageSlide.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------- the scenario, checked

struct PlacedCard {
    // Kept as JSON because an id may be a string or a number. The two never match each other: "7"
    // and 7 are different cards.
    json id;
    CardData data;
    Vector3 position{0};
};

// One flat record for all kinds: kind says which of the other fields count, and the rest keep
// their defaults.
struct Action {
    // Seconds of scene time, not of real time.
    double at = 0;
    enum Kind { Tap, TapScreen, TapWorld, Play, Button, Focus, Place, Ui, Drag } kind = Tap;
    json id;
    Vector2 point{0};
    int level = 0;
    std::string target;     // ui: an element path, a class name or "text:" and a label's text
    bool hasLevel = false;  // ui: the cell bound to this level index
    Vector2 to{0};          // drag: from `point` to `to` over `seconds`
    double seconds = 0;
    std::string button;
    bool focus = true;
    PlacedCard card;
    size_t order = 0;
};

// The scenario after checking. The has flags tell a value left out from one that equals the
// default, so that PhysicsOverride changes only what was asked for.
struct Script {
    // Only the names are taken apart here; the level definitions stay raw until BuildCatalogue
    // parses them.
    std::map<std::string, json> levels;
    std::vector<std::string> catalogue;
    bool hasCatalogue = false;
    std::map<std::string, int> prefs;
    bool hasGravity = false;
    Vector2 gravity{0};
    bool hasFixedStep = false;
    float fixedStep = 0.02f;
    std::vector<PlacedCard> cards;
    std::vector<Action> actions;
    std::vector<json> interface;  // page documents built over the game's interface at the start
    double until = 0;
    int32_t randomSeed = 0x5EED;  // the shared random source (wobbles, shakes)
};

using Json::Value;
using JsonObject = Json::Object;

// A card id: a name or a whole number.
json CardId(const Value& v) {
    // Strings are limited to 128, and numbers must be whole and fit 64 bits.
    if (v.IsString()) return v.String(128);
    if (v.IsNumber())
        return v.Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    v.Fail("must be a name or a whole number, not " + Json::Quote(v.Raw()));
}

PlacedCard ReadCard(const JsonObject& f) {
    f.AllowOnly({"id", "type", "value", "position"});
    PlacedCard card;
    card.id = CardId(f.Require("id"));
    Value type = f.Require("type");
    // The string test comes first because get_ref throws on any other type. A successful parse
    // writes the kind straight into the card.
    if (!type.IsString() || !TryParseCardType(type.Raw().get_ref<const std::string&>(), card.data.type))
        type.Fail("must be a card kind name, not " + Json::Quote(type.Raw()));
    Value value = f.Require("value");
    if (!value.IsString() || !TryParseCardValue(value.Raw().get_ref<const std::string&>(), card.data.value))
        value.Fail("must be a colour name, not " + Json::Quote(value.Raw()));
    Vector2 p = f.Require("position").Vec2(Ranges::Position);
    // Scenario positions lie on the ground plane: [2, 3] becomes x 2, y 0, z 3.
    card.position = {p.x, 0.0f, p.y};
    return card;
}

// A failed check leaves this function through Fail, and ScenarioRunner::Run catches it, so a
// Script that is returned has passed all of them. Unknown fields are refused too, which keeps a
// misspelt name from being ignored.
Script ReadScript(const json& j, const std::string& source) {
    JsonObject root(j, source);
    root.AllowOnly(
        {"levels", "catalogue", "prefs", "physics", "cards", "actions", "until", "randomSeed", "interface"});
    Script s;
    if (auto seed = root.Get("randomSeed"))
        s.randomSeed = static_cast<int32_t>(
            seed->Integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    for (const auto& [name, level] : root.Section("levels").Items()) s.levels[name] = level.Raw();
    if (auto c = root.Get("catalogue")) {
        // An empty list is refused, while leaving the field out is allowed and means the inline
        // levels or the bundled catalogue.
        if (!c->IsArray() || c->Raw().empty())
            c->Fail("must be a non-empty list of level names, not " + Json::Quote(c->Raw()));
        for (const Value& name : c->List(Ranges::MaxCatalogueLevels)) s.catalogue.push_back(name.String(128));
        s.hasCatalogue = true;
    }
    for (const auto& [key, value] : root.Section("prefs").Items())
        s.prefs[key] = value.Int(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    JsonObject physics = root.Section("physics");
    physics.AllowOnly({"gravity", "fixedStep"});
    if (auto g = physics.Get("gravity")) {
        s.gravity = g->Vec2(Ranges::Acceleration);
        s.hasGravity = true;
    }
    if (auto step = physics.Get("fixedStep")) {
        s.fixedStep = step->Float(Ranges::FixedStep);
        s.hasFixedStep = true;
    }
    if (auto docs = root.Get("interface"))
        for (const Value& doc : docs->List(64)) s.interface.push_back(doc.AsObject().Raw());
    // Cards listed here join the board after the first level is built; a place action puts one
    // down at a time of its own.
    if (auto cards = root.Get("cards"))
        for (const Value& card : cards->List(Ranges::MaxScenarioCards))
            s.cards.push_back(ReadCard(card.AsObject()));
    if (auto actions = root.Get("actions")) {
        size_t i = 0;
        for (const Value& item : actions->List(Ranges::MaxScenarioActions)) {
            JsonObject a = item.AsObject();
            a.AllowOnly({"at", "tap", "tapScreen", "tapWorld", "play", "button", "focus", "place", "ui",
                         "level", "drag"});
            Action action;
            action.order = i++;
            action.at = a.Require("at").Number({0, 24 * 3600});
            // Counts the kinds found, so that both none and several are refused: {"at": 1, "tap":
            // "a", "play": 0} counts 2 and fails at the check below.
            int kinds = 0;
            if (auto tap = a.Get("tap")) {
                ++kinds;
                action.kind = Action::Tap;
                action.id = CardId(*tap);
            }
            if (auto tap = a.Get("tapScreen")) {
                ++kinds;
                action.kind = Action::TapScreen;
                action.point = tap->Vec2({-100000, 100000});
            }
            if (auto tap = a.Get("tapWorld")) {
                ++kinds;
                action.kind = Action::TapWorld;
                action.point = tap->Vec2(Ranges::Position);
            }
            if (auto play = a.Get("play")) {
                ++kinds;
                action.kind = Action::Play;
                action.level = play->Int(0, Ranges::MaxCatalogueLevels - 1);
            }
            if (auto button = a.Get("button")) {
                ++kinds;
                action.kind = Action::Button;
                // OneOf gives a position in the list passed to it, which is used as an index here,
                // so both lists must hold the same names in the same order. Perform compares
                // against these names as well.
                static const char* names[] = {"EndGameContinue", "EndGameRestart", "GoHome", "InGameRestart"};
                action.button = names[button->OneOf(
                    {"EndGameContinue", "EndGameRestart", "GoHome", "InGameRestart"}, "a button")];
            }
            if (auto focus = a.Get("focus")) {
                ++kinds;
                action.kind = Action::Focus;
                action.focus = focus->Bool();
            }
            if (auto place = a.Get("place")) {
                ++kinds;
                action.kind = Action::Place;
                action.card = ReadCard(place->AsObject());
            }
            if (auto ui = a.Get("ui")) {
                ++kinds;
                action.kind = Action::Ui;
                action.target = ui->String(512);
                if (action.target.empty()) ui->Fail("must name an interface element, not \"\"");
                // level only narrows a ui action to one list cell. With any other kind it is
                // refused rather than ignored.
                if (auto level = a.Get("level")) {
                    action.level = level->Int(0, Ranges::MaxCatalogueLevels - 1);
                    action.hasLevel = true;
                }
            } else if (auto level = a.Get("level")) {
                level->Fail("goes with \"ui\" (the list cell bound to that level)");
            }
            if (auto drag = a.Get("drag")) {
                ++kinds;
                action.kind = Action::Drag;
                JsonObject d = drag->AsObject();
                d.AllowOnly({"from", "to", "seconds"});
                // Screen points may lie well outside the window, so a drag can begin or end beyond
                // its edge.
                action.point = d.Require("from").Vec2({-100000, 100000});
                action.to = d.Require("to").Vec2({-100000, 100000});
                action.seconds = d.Require("seconds").Number({0, 60});
            }
            if (kinds != 1)
                a.Fail(
                    "must hold exactly one of tap, tapScreen, tapWorld, play, button, focus, place, ui, "
                    "drag");
            s.actions.push_back(action);
        }
        // Act walks the list once from front to back, so it has to be in time order. The stable
        // sort keeps actions of the same moment in the order they were written.
        std::stable_sort(s.actions.begin(), s.actions.end(),
                         [](const Action& a, const Action& b) { return a.at < b.at; });
    }
    Value until = root.Require("until");
    s.until = until.Number({0, 24 * 3600});
    return s;
}

// ---------------------------------------------------------------- the trace

class Trace {
public:
    // Takes the address of the scene pointer, not the scene, because the trace exists before the
    // game does. The pointer may change or be null while the trace is in use.
    Trace(std::ostream& out, const Scene* const* scene) : _out(out), _scene(scene) {}

    // Rounded to four decimals to keep tiny float differences out of the text: 1.23456 becomes
    // 1.2346. Without a scene the time is 0, as for lines logged while the game is being created.
    double Now() const { return *_scene ? std::round((*_scene)->time().time * 10000.0) / 10000.0 : 0.0; }

    // Fields are added after the time and the event name, so one called t or event would replace
    // them.
    void Event(const char* name, json fields = json::object()) {
        json line = {{"t", Now()}, {"event", name}};
        for (auto& [k, v] : fields.items()) line[k] = v;
        _out << Json::Dump(line) << "\n";
    }
    void Line(const LogLine& l) {
        _out << Json::Dump(json{{"t", Now()}, {"log", ToString(l.level)}, {"text", l.text}}) << "\n";
    }
    void Final(json f) { _out << Json::Dump(json{{"final", std::move(f)}}) << "\n"; }

    // A card the scenario has not named goes by its object's name. A null card becomes a JSON
    // null, so event handlers can pass on what they got.
    json Card(const CardBase* card) const {
        if (!card) return nullptr;
        json id;
        auto it = _ids.find(card);
        if (it != _ids.end())
            id = it->second;
        else
            id = card->gameObject()->name();
        return {{"id", id}, {"type", ToString(card->Data().type)}, {"value", ToString(card->Data().value)}};
    }
    // Cards are pooled, so this pointer may have carried another id before. Taking it out of _gone
    // matters: otherwise DropRespawned would find it on the board after the next frame and drop
    // the new id.
    void Name(const CardBase* card, const json& id) {
        _ids[card] = id;
        _gone.erase(card);
    }
    // A named card went back to the pool: it keeps its id through the rest of its match's
    // events (the post-animation event comes after the despawns).
    void Despawned(const CardBase* card) {
        // Noting it here as well catches a card that leaves and returns within one frame, which a
        // look at the board after the frame would miss.
        if (_ids.count(card)) _gone.insert(card);
    }
    // After each frame: a pooled card that went back and is on the board again was spawned as
    // another card, so its old id is dropped and a late tap on that id cannot reach the new one.
    void DropRespawned(const std::vector<CardBase*>& onBoard) {
        // First, named cards missing from the board are marked as gone. The second loop then drops
        // the id of each marked card that stands on the board again. A card that has stayed on the
        // board is never marked, so it keeps its id.
        for (auto& [card, id] : _ids)
            if (std::find(onBoard.begin(), onBoard.end(), card) == onBoard.end()) _gone.insert(card);
        for (auto it = _gone.begin(); it != _gone.end();) {
            // Still off the board: it keeps its id (a late tap on it is reported and skipped).
            if (std::find(onBoard.begin(), onBoard.end(), *it) == onBoard.end()) {
                ++it;
                continue;
            }
            _ids.erase(*it);
            // erase returns the next element, so the loop must not step forward itself in this
            // case.
            it = _gone.erase(it);
        }
    }
    void ForgetAll() {
        _ids.clear();
        _gone.clear();
    }
    // May return a card that has left the board, since ids outlive a despawn; the caller has to
    // check that it is active.
    CardBase* Find(const json& id) const {
        for (auto& [card, cardId] : _ids)
            if (cardId == id) return const_cast<CardBase*>(card);
        return nullptr;
    }

private:
    std::ostream& _out;
    const Scene* const* _scene;
    // The pointer serves as identity only, and with pooling one pointer can stand for several
    // cards in turn.
    std::map<const CardBase*, json> _ids;
    std::set<const CardBase*> _gone;  // named cards that went back to the pool
};

// Without a controller, as when no level is loaded, the result is an empty list and not null, so
// readers can loop over it in either case.
json ObjectivesJson(const ObjectivesController* objectives) {
    json list = json::array();
    if (!objectives) return list;
    for (auto& objective : objectives->_objectives)
        list.push_back({{"type", ToString(objective->cardData.type)},
                        {"value", ToString(objective->cardData.value)},
                        {"remaining", objective->Remaining()}});
    return list;
}

// Reports go on to the real file-backed services and into the trace.
class TracedAnalytics : public IAnalyticsKit {
public:
    // Each report is traced first and then passed on unchanged, so its line comes before anything
    // the wrapped service logs about it.
    TracedAnalytics(std::shared_ptr<IAnalyticsKit> inner, Trace& trace)
        : _inner(std::move(inner)), _trace(trace) {}
    void LevelStarted(const std::string& levelKey) override {
        _trace.Event("Analytics.LevelStarted", {{"levelKey", levelKey}});
        _inner->LevelStarted(levelKey);
    }
    void LevelFinished(bool completed, float score, const std::string& levelKey,
                       const AnalyticsProperties& properties) override {
        json props = json::object();
        for (auto& [k, v] : properties) props[k] = v;
        _trace.Event(
            "Analytics.LevelFinished",
            {{"completed", completed}, {"score", score}, {"levelKey", levelKey}, {"properties", props}});
        _inner->LevelFinished(completed, score, levelKey, properties);
    }

private:
    std::shared_ptr<IAnalyticsKit> _inner;
    Trace& _trace;
};

class TracedNotifications : public ILocalNotifications {
public:
    TracedNotifications(std::shared_ptr<ILocalNotifications> inner, Trace& trace)
        : _inner(std::move(inner)), _trace(trace) {}
    void Initialize(bool cancelPending) override {
        // Traced only when a cancel was asked for; plain initialisation leaves no line.
        if (cancelPending) _trace.Event("Notifications.Cancelled");
        _inner->Initialize(cancelPending);
    }
    void Schedule(const std::string& title, const std::string& text, TimeSpan delay,
                  const std::string& smallIcon, const std::string& largeIcon,
                  const std::string& customData) override {
        // Converts whatever unit TimeSpan counts in to seconds with a fraction, so 90 minutes
        // appear as 5400.
        double seconds = std::chrono::duration<double>(delay).count();
        _trace.Event("Notifications.Scheduled",
                     {{"title", title}, {"text", text}, {"delaySeconds", seconds}});
        _inner->Schedule(title, text, delay, smallIcon, largeIcon, customData);
    }

private:
    std::shared_ptr<ILocalNotifications> _inner;
    Trace& _trace;
};

// ---------------------------------------------------------------- one run

// One scenario being played, in three steps after the script has been read: Build (the data
// folder, a fresh start, the catalogue, the trace and the game), Act (the timed actions and
// the placed cards until the end time) and Report (the final line). Whatever Build set up is
// taken down in reverse when the run ends, however far it got: the game first, then the trace's
// subscriptions and its log sink, then the data folder.
class ScenarioRun : private GameEventListener {
public:
    // Holds references to the script and the options, so both must outlive the run. The trace gets
    // the address of _scenePtr, which stays null until Build has a game.
    ScenarioRun(const Script& script, std::ostream& out, const ScenarioOptions& options)
        : _script(script), _options(options), _trace(out, &_scenePtr) {}
    ~ScenarioRun() {
        // The game goes while the subscriptions still stand, so events raised during its teardown
        // still have a listener.
        _game.reset();
        // Cleared before the later steps, so a line logged from here on gets time 0 instead of
        // reading a scene that no longer exists.
        _scenePtr = nullptr;
        _gameEvents.reset();
        _traced.Clear();
        // The sink's function captures this object, so it must be gone before the trace is.
        if (_sink) Log::RemoveSink(*_sink);
    }
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // OK, or FAILED / MALFORMED with the reason logged.
    int Build() {
        if (_data.path.empty()) {
            Log::Error("Scenario: cannot make a temporary data folder.");
            return ScenarioRunner::FAILED;
        }
        // Must come before StartFreshRun, which empties whichever preference store is open:
        // without the switch that would be the player's own.
        _dataScope.emplace(_data.path);
        // A fresh store, a fixed start time and a fixed shared random source make every run of a
        // scenario the same.
        StartFreshRun(_script.randomSeed);
        PreferenceKeys::DeclareRanges();
        // Set after the fresh start, which would otherwise wipe them, and before the game is
        // created, so it starts with them in place.
        for (auto& [key, value] : _script.prefs) Prefs::SetInt(key, value);
        // Added before the catalogue and the game, so that messages from building them reach the
        // trace too, with time 0.
        _sink = Log::AddSink([this](const LogLine& l) { _trace.Line(l); });

        GameOptions gameOptions;
        // With a window, the game takes its real size; without one, the default in GameOptions
        // stands.
        if (_options.platform) gameOptions.screenSize = _options.platform->DrawableSize();
        if (!BuildCatalogue(gameOptions.catalogue)) return ScenarioRunner::MALFORMED;
        gameOptions.physics = PhysicsOverride();
        gameOptions.analyticsKit =
            std::make_shared<TracedAnalytics>(std::make_shared<FileAnalyticsKit>(_data.path), _trace);
        gameOptions.notifications = std::make_shared<TracedNotifications>(
            std::make_shared<FileLocalNotifications>(_data.path), _trace);
        // Trace subscriptions come before the game's own, so lines appear in the order events are
        // raised.
        gameOptions.onSceneMade = [this](Scene& scene) {
            // Called from within Game::Create, the first moment a scene exists to subscribe to.
            // _scenePtr is still null then, so events raised during creation are stamped 0.
            _gameEvents.emplace(static_cast<GameEventListener&>(*this), &scene);
        };

        std::string error;
        _game = Game::Create(gameOptions, error);
        if (!_game) {
            Log::Error("{0}", error);
            // The tracer may have been tied to the scene of the game that failed, so it is dropped
            // at once rather than in the destructor.
            _gameEvents.reset();
            return ScenarioRunner::FAILED;
        }
        _scenePtr = &_game->scene();
        // Pages from the scenario are hung under the game's own canvas. The index in the source
        // text lets a message say which document is at fault, as in "interface[1]".
        for (size_t i = 0; i < _script.interface.size(); ++i) {
            std::vector<std::string> errors;
            if (!UI::PageLoader::Build(_game->scene(), _script.interface[i],
                                       _options.source + ": interface[" + std::to_string(i) + "]",
                                       _game->interfaceCanvas()->transform(), errors)) {
                for (auto& e : errors) Log::Error("Scenario {0}", e);
                return ScenarioRunner::MALFORMED;
            }
        }
        // Comes after the scenario's pages are built, so the slide pages among them are found as
        // well.
        SubscribeInterfaceTrace();
        return ScenarioRunner::OK;
    }

    // Plays frame by frame until the end time: actions due by now first, then a frame (in the
    // window when there is one, pictures taken as their times come).
    void Act() {
        // Without a window the game advances by this fixed step, whatever the real time, which
        // keeps runs repeatable.
        const float frame = 1.0f / 60.0f;
        size_t next = 0;
        size_t nextShot = 0;
        bool placed = _script.cards.empty();
        Scene& scene = _game->scene();
        // A picture due after the end time prolongs the run. back() stands for the latest one and
        // the loop takes them in order, so shotTimes has to be ascending.
        const double until =
            _options.shotTimes.empty() ? _script.until : std::max(_script.until, _options.shotTimes.back());
        bool saved = true;
        for (;;) {
            double now = scene.time().time;
            // Frame times are sums and can fall a hair short of a round number. The small margin
            // makes an action at 1 due when now is 0.9999999995, instead of a frame later.
            while (next < _script.actions.size() && _script.actions[next].at <= now + 1e-9)
                Perform(_script.actions[next++]);
            if (_options.platform)
                while (nextShot < _options.shotTimes.size() && _options.shotTimes[nextShot] <= now + 1e-9) {
                    // Pictures are taken after the actions due now but before the next frame, so
                    // they show the state the last frame left.
                    const std::string path =
                        ScreenshotPath(_options.shotPath, _options.shotTimes[nextShot++]);
                    if (_options.platform->SaveScreenshot(scene, path))
                        Log::Warning("Saved {0} at {1:.2f} s.", path, now);
                    else
                        saved = false;
                }
            // Tested after actions and pictures, so those due exactly at the end still happen,
            // though no frame follows them. With until 0 the actions at 0 are performed and the
            // game is never ticked.
            if (now >= until - 1e-9) break;
            // Runs after the actions, so a pointer event they queue for now still reaches this
            // frame.
            FeedPointer();
            if (_options.platform) {
                // A false result ends the run early; the final report is still written.
                if (!_options.platform->RunFrame(scene)) break;
            } else {
                _game->Tick(frame);
            }
            TraceSwitches();
            // Done after the frame, when cards that went back to the pool and came out again are
            // on the board.
            _trace.DropRespawned(_game->levelController()->Cards());
            // Cards of the scenario join the board once the first level has been built.
            if (!placed && LevelManager::CurrentLevelData()) {
                // Waiting for a level also protects the names: loading one calls ForgetAll, which
                // would drop any given earlier. An action at time 0 comes before the first frame
                // and so cannot find these cards yet.
                for (auto& c : _script.cards) Place(c);
                placed = true;
            }
        }
        // Pictures still outstanding count as not saved: the run ended before their time, or there
        // was no platform to take them.
        if (nextShot < _options.shotTimes.size()) saved = false;
        if (_options.shotsSaved) *_options.shotsSaved = saved;
    }

    // The final line: state, level, moves, objectives, board, explosion queue, prefs and the
    // interface.
    void Report() {
        // Counts cards by kind, starting from 0 for a kind not met before. Three cards of one kind
        // give a single entry of 3, and kinds not on the board are left out.
        json board = json::object();
        for (CardBase* card : _game->levelController()->Cards()) {
            std::string kind(ToString(card->Data().type));
            board[kind] = board.value(kind, 0) + 1;
        }
        json queue = json::array();
        for (CardExplosive* card : _game->levelController()->ExplosionQueue())
            queue.push_back(_trace.Card(card));
        json prefs = json::object();
        for (auto& [k, v] : Prefs::All()) prefs[k] = v;
        // May be null when no level has been loaded; the name is then empty, the moves 0 and the
        // objectives an empty list.
        LevelData* level = LevelManager::CurrentLevelData();
        _trace.Final({{"state", ToString(GameManager::CurrentState())},
                      {"level", level ? level->name() : ""},
                      {"moves", level ? level->RemainingMoveCount() : 0},
                      {"objectives", ObjectivesJson(level ? level->ObjectivesController() : nullptr)},
                      {"board", board},
                      {"queue", queue},
                      {"prefs", prefs},
                      {"ui", InterfaceJson()}});
    }

private:
    // Levels: inline definitions by name first, then the bundled assets. Leaves `catalogue`
    // empty (the bundled one) when the scenario names none; false when a level cannot be read.
    bool BuildCatalogue(std::shared_ptr<LevelDataContainer>& catalogue) {
        // Returning true with the catalogue untouched is what selects the bundled one.
        if (!_script.hasCatalogue && _script.levels.empty()) return true;
        LevelAssetLoader loader;
        std::vector<std::string> names = _script.catalogue;
        // Inline levels without a catalogue make up one themselves, in name order since the map is
        // sorted: levels written as "b" and "a" become index 0 for "a" and 1 for "b".
        if (!_script.hasCatalogue)
            for (auto& [name, level] : _script.levels) names.push_back(name);
        std::vector<std::shared_ptr<LevelData>> levels;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string error;
            std::shared_ptr<LevelData> level;
            // An inline level wins over a bundled one of the same name, so a scenario can replace
            // a level without touching the assets.
            if (auto it = _script.levels.find(names[i]); it != _script.levels.end())
                level =
                    loader.ParseLevel(names[i], it->second, _options.source + ": levels." + names[i], error);
            else
                level = loader.LoadLevel(names[i], error);
            if (!level) {
                // One unreadable level fails the whole catalogue: leaving it out would shift the
                // indexes that play and ui actions rely on.
                Log::Error("Scenario {0}: catalogue[{1}]: {2}", _options.source, i, error);
                return false;
            }
            levels.push_back(std::move(level));
        }
        catalogue = std::make_shared<LevelDataContainer>(std::move(levels));
        return true;
    }

    // The authored physics settings with the scenario's gravity and step; none when it sets neither.
    std::optional<PhysicsSettings> PhysicsOverride() const {
        // Returning nothing, rather than default settings, leaves the choice of physics to the
        // game.
        if (!_script.hasGravity && !_script.hasFixedStep) return std::nullopt;
        PhysicsSettings physics;
        std::string error;
        // Starts from the settings in the scene asset, so a scenario that sets only gravity keeps
        // the authored step. When the asset has none to offer, the defaults of PhysicsSettings
        // remain.
        if (auto sceneJson = Resources::TryLoadShared(Game::SCENE_ASSET, error);
            sceneJson && sceneJson->contains("physics"))
            PhysicsSettings::FromJson((*sceneJson)["physics"], Resources::PathOf(Game::SCENE_ASSET), physics);
        // The two numbers are the pull along x and z, as with card positions; the vertical part is
        // set to 0.
        if (_script.hasGravity) physics.gravity = {_script.gravity.x, 0.0f, _script.gravity.y};
        if (_script.hasFixedStep) physics.fixedTimestep = _script.fixedStep;
        return physics;
    }

    // The game's events, each a line of the trace.
    void GameStateChanged(GameState s) override {
        _trace.Event("GameManager.GameStateChanged", {{"state", ToString(s)}});
    }
    void LoadLevelData(LevelData* l) override {
        _trace.Event("LevelManager.OnLoadLevelData", {{"level", l ? l->name() : ""}});
        _trace.ForgetAll();  // the board of the last level is gone
    }
    void MoveCountUpdated(int m) override { _trace.Event("LevelData.MoveCountUpdated", {{"moves", m}}); }
    void ObjectivesUpdated(ObjectivesController* o) override {
        _trace.Event("ObjectivesController.OnUpdate", {{"objectives", ObjectivesJson(o)}});
    }
    void ClickedCard(CardBase* c) override {
        _trace.Event("PlayerController.OnClickedCard", {{"card", _trace.Card(c)}});
    }
    void CardMatchPostAnimation(CardBase* c, const CardMatchData& m) override {
        _trace.Event("LevelController.OnCardMatchPostAnimation",
                     {{"card", _trace.Card(c)}, {"count", m.TotalCardCount()}});
    }
    void DespawnCard(CardBase* c) override {
        _trace.Event("LevelController.OnDespawnCard", {{"card", _trace.Card(c)}});
        _trace.Despawned(c);
    }
    void PrepareToDespawnCard(CardBase* c) override {
        _trace.Event("LevelController.OnPrepareToDespawnCard", {{"card", _trace.Card(c)}});
    }
    void LevelClearStart() override { _trace.Event("LevelController.LevelClearStart"); }
    void LevelClearEnd() override { _trace.Event("LevelController.LevelClearEnd"); }
    void LevelFail() override { _trace.Event("LevelController.LevelFail"); }
    void ExplosivesFinishedMerging(CardExplosive* a, CardExplosive* b) override {
        _trace.Event("CardExplosive.FinishedMergingMovement",
                     {{"cards", json::array({_trace.Card(a), _trace.Card(b)})}});
    }
    void ExplosiveReadyToExplode(CardExplosive* c) override {
        // Written in verbose runs only, unlike the other events.
        if (_options.verbose) _trace.Event("CardExplosive.ReadyToExplode", {{"card", _trace.Card(c)}});
    }
    void LockStartedMatching(CardLockKey* l, CardLockKey* k) override {
        _trace.Event("CardLockKey.StartedMatching", {{"lock", _trace.Card(l)}, {"key", _trace.Card(k)}});
    }
    void LockFinishedMatching(CardLockKey* l, CardLockKey* k) override {
        _trace.Event("CardLockKey.FinishedMatching", {{"lock", _trace.Card(l)}, {"key", _trace.Card(k)}});
    }
    void EndGameContinueClicked() override { _trace.Event("EndGameContinueButton.Clicked"); }
    void EndGameRestartClicked() override { _trace.Event("EndGameRestartButton.Clicked"); }
    void GoHomeClicked() override { _trace.Event("GoHomeButton.Clicked"); }
    void InGameRestartClicked() override { _trace.Event("InGameRestartButton.Clicked"); }
    void SoundPlayed(GameSound sound, float volume) override {
        _trace.Event("GameSounds.Played", {{"sound", GameSounds::Name(sound)}, {"volume", volume}});
    }
    void ClickedPlayButton(LevelData* l) override {
        _trace.Event("HomeLevelSelector.ClickedPlayButton", {{"level", l ? l->name() : ""}});
    }

    // ---- the interface

    // A finger's scripted events, each queued for the input of the frame it is due in: kept
    // by frame (events of one frame in the order queued), so a frame takes only its own events
    // and an action costs the same however many came before it.
    static constexpr int64_t SCRIPT_FINGER = 1;

    // The count is in frames, and 0 means the coming FeedPointer. With _frame at 10, a tap queues
    // Began under 10 and Ended under 11. A multimap keeps entries with equal keys in the order
    // they were added, so the phases of one frame stay in sequence.
    void QueuePointer(int framesFromNow, PointerPhase phase, Vector2 position) {
        _pointer.emplace(_frame + framesFromNow, PointerEvent{SCRIPT_FINGER, phase, position, 0});
    }

    // Before each frame: the scripted pointer events due in it go to the input queue, which the
    // frame applies first (the real path: screen point → hit test → button, then the tap input).
    void FeedPointer() {
        // Takes all entries up to and including the present frame. They are erased once queued, so
        // none is sent twice, and the counter moves on even in a frame without events.
        auto due = _pointer.upper_bound(_frame);
        for (auto it = _pointer.begin(); it != due; ++it) Input::QueueEvent(it->second);
        _pointer.erase(_pointer.begin(), due);
        ++_frame;
    }

    // The element a ui action names; none (with one warning) when it is missing or not visible.
    GameObject* ResolveTarget(const Action& a) {
        Scene& scene = _game->scene();
        GameObject* found = nullptr;
        // With a level, the target names the class of the list cell, and the level picks one among
        // the active cells.
        if (a.hasLevel) {
            for (auto* cell : scene.FindObjectsOfType<UI::CellView>()) {
                if (!cell->active() || !UI::InterfaceQuery::IsOfClass(cell, a.target)) continue;
                // A level cell is known by its entry's level index (the list shows them reversed).
                int key = cell->ItemKey();
                // Other kinds of cell, and a home cell without data, keep their ItemKey as the
                // number to match.
                if (auto* home = dynamic_cast<HomeCellView*>(cell); home && home->data())
                    key = home->data()->LevelIndex;
                if (key == a.level) {
                    found = cell->gameObject();
                    break;
                }
            }
        } else if (a.target.rfind("text:", 0) == 0) {
            // Skips the five characters of the prefix, so "text:Play" looks for a label reading
            // Play.
            found = UI::InterfaceQuery::FindByText(scene, std::string_view(a.target).substr(5));
        } else {
            // A path is tried first, and the name is taken as a class only if no element lies
            // there.
            found = UI::InterfaceQuery::FindByPath(scene, a.target);
            if (!found)
                if (Component* c = UI::InterfaceQuery::FindByClass(scene, a.target)) found = c->gameObject();
        }
        // Visibility is required because the tap goes to a point on the screen: on a hidden
        // element it would hit whatever lies there instead.
        if (!found || !UI::InterfaceQuery::IsVisible(found)) {
            if (a.hasLevel)
                Log::Warning(
                    "Scenario: no visible interface element '{0}' for level {1}; its tap is skipped.",
                    a.target, a.level);
            else
                Log::Warning(
                    "Scenario: interface element '{0}' is missing or not visible; its tap is skipped.",
                    a.target);
            return nullptr;
        }
        return found;
    }

    void TraceSwitches() {
        // Compares the page once per frame, so of two switches within one frame only the last
        // shows. Having no page is remembered but not written, which means that coming back to the
        // same page afterwards gives a new line.
        UI::UIGameStatePage* page = UI::UIManager::CurrentPage();
        if (page == _lastPage) return;
        _lastPage = page;
        if (page) _trace.Event("UIManager.SwitchPage", {{"page", std::string(ToString(page->GameState()))}});
    }

    void SubscribeInterfaceTrace() {
        // Reports a click by the button's path, whether it came from a scripted pointer or from a
        // player at the window.
        _traced += UI::Button::AnyClicked(_game->scene()).Subscribe([this](UI::Button* b) {
            _trace.Event("Button.Clicked", {{"button", UI::InterfaceQuery::PathOf(b->gameObject())}});
        });
        for (UI::UIPageSlide* page : _game->scene().FindObjectsOfType<UI::UIPageSlide>(true)) {
            // The name is copied into both handlers, so they report the page as it was called when
            // the trace was set up.
            std::string name = page->gameObject()->name();
            _traced += page->ShowPage.Subscribe([this, name] {
                _trace.Event("UIPageSlide.ShowPage", {{"page", name}});
            });
            _traced += page->HidePage.Subscribe([this, name] {
                _trace.Event("UIPageSlide.HidePage", {{"page", name}});
            });
        }
    }

    // The visible pages (a game-state page by its state's name), the text of every visible
    // label, the active buttons with their interactable flag, and the stars the win screen
    // shows lit.
    json InterfaceJson() {
        Scene& scene = _game->scene();
        json pages = json::array();
        for (UIPage* page : scene.FindObjectsOfType<UIPage>()) {
            UI::Canvas* canvas = page->canvas();
            // A page counts only if its canvas is drawn and its object visible; being present in
            // the scene is not enough.
            if (!canvas || !canvas->IsDrawn() || !UI::InterfaceQuery::IsVisible(page->gameObject())) continue;
            if (auto* statePage = dynamic_cast<UI::UIGameStatePage*>(page))
                pages.push_back(std::string(ToString(statePage->GameState())));
            else
                pages.push_back(page->gameObject()->name());
        }
        json labels = json::object();
        std::vector<UI::Text*> texts;
        UI::InterfaceQuery::VisibleLabels(scene, texts);
        // Labels and buttons are keyed by their path in the interface, the same form a ui action
        // accepts as its target.
        for (UI::Text* t : texts) labels[UI::InterfaceQuery::PathOf(t->gameObject())] = t->text();
        json buttons = json::object();
        std::vector<UI::Button*> list;
        UI::InterfaceQuery::ActiveButtons(scene, list);
        for (UI::Button* b : list) buttons[UI::InterfaceQuery::PathOf(b->gameObject())] = b->IsInteractable();
        // A star counts as lit when its image is visible, enabled and larger than almost nothing:
        // one still at scale 0 is not counted yet.
        int stars = 0;
        for (UIEndWinController* win : scene.FindObjectsOfType<UIEndWinController>()) {
            if (!UI::InterfaceQuery::IsVisible(win->gameObject())) continue;
            for (UIStar* star : win->starControllers)
                if (star && star->onImage && UI::InterfaceQuery::IsVisible(star->onImage->gameObject()) &&
                    star->onImage->isActiveAndEnabled() &&
                    star->onImage->transform()->localScale().x > 0.001f)
                    ++stars;
        }
        return {{"pages", pages}, {"labels", labels}, {"buttons", buttons}, {"stars", stars}};
    }

    void Place(const PlacedCard& c) {
        // The name is given only after a successful spawn. A card that cannot be placed is logged,
        // and the run goes on without it, so later taps on its id are skipped with a warning.
        CardBase* card = _game->levelController()->SpawnCard(c.data, c.position);
        if (!card) {
            Log::Error("Scenario: card '{0}' ({1}) could not be placed.", c.id.dump(), c.data);
            return;
        }
        _trace.Name(card, c.id);
    }

    // Actions take one of three routes: a tap injected at a screen point, a game event raised
    // directly, or pointer events queued for the coming frames. What cannot be carried out is
    // logged and skipped, and the run goes on.
    void Perform(const Action& a) {
        switch (a.kind) {
            case Action::Tap: {
                // The card is looked up when the action falls due, not when the script is read, so
                // the tap lands where the card stands at that moment.
                CardBase* card = _trace.Find(a.id);
                if (!card || !card->gameObject()->activeInHierarchy()) {
                    Log::Warning("Scenario: card '{0}' is not on the board; its tap is skipped.",
                                 a.id.dump());
                    return;
                }
                TapInput::InjectTap(_game->TapPointOf(card));
                break;
            }
            case Action::TapScreen:
                TapInput::InjectTap(a.point);
                break;
            case Action::TapWorld:
                // The point is taken on the ground plane, at height 0, and turned into a screen
                // point for the same tap path.
                TapInput::InjectTap(_game->ScreenPointOf({a.point.x, 0.0f, a.point.y}));
                break;
            case Action::Play: {
                LevelData* level = _game->catalogue()->GetLevelData(a.level);
                if (!level) {
                    Log::Warning("Scenario: there is no level {0} to play.", a.level);
                    return;
                }
                // Raised directly, without a tap on the home screen, so the level can be started
                // whichever page is showing.
                HomeLevelSelector::ClickedPlayButton.Raise(level);
                break;
            }
            case Action::Button:
                // These raise the button's event and do not look for the button itself, so they
                // work while it is hidden. To test the real button, use a ui action.
                if (a.button == "EndGameContinue") EndGameContinueButton::Clicked.Raise();
                if (a.button == "EndGameRestart") EndGameRestartButton::Clicked.Raise();
                if (a.button == "GoHome") GoHomeButton::Clicked.Raise();
                if (a.button == "InGameRestart") InGameRestartButton::Clicked.Raise();
                break;
            case Action::Focus:
                Application::SetFocus(a.focus);
                break;
            case Action::Place:
                Place(a.card);
                break;
            case Action::Ui:
                if (GameObject* target = ResolveTarget(a)) {
                    Vector2 p = UI::InterfaceQuery::TapPointOf(target);
                    // Press and release fall in two successive frames at the same point, so the
                    // interface sees the finger down for a frame before it lifts.
                    QueuePointer(0, PointerPhase::Began, p);
                    QueuePointer(1, PointerPhase::Ended, p);
                }
                break;
            case Action::Drag: {
                // The duration is counted at 60 frames a second: 0.5 seconds gives 30 moves. At
                // least one is made, so a drag of 0 seconds still travels from start to end.
                int frames = std::max(1, static_cast<int>(std::lround(a.seconds * 60)));
                QueuePointer(0, PointerPhase::Began, a.point);
                for (int i = 1; i <= frames; ++i) {
                    // Runs from 1/frames up to exactly 1, so the last move lands on the end point.
                    // The release is queued after it in the same frame, which puts it at that
                    // point too.
                    float t = static_cast<float>(i) / static_cast<float>(frames);
                    QueuePointer(i, PointerPhase::Moved, a.point + (a.to - a.point) * t);
                }
                QueuePointer(frames, PointerPhase::Ended, a.to);
                break;
            }
        }
    }

    const Script& _script;
    const ScenarioOptions& _options;
    // Declared before the scope and the game, and so destroyed after them: members go in reverse
    // order, and the folder must still exist while they let go of it.
    TemporaryDataFolder _data;
    std::optional<DataFolderScope> _dataScope;
    const Scene* _scenePtr = nullptr;
    Trace _trace;
    std::optional<int> _sink;
    std::optional<GameEventTracer> _gameEvents;  // the game's events
    Subscriptions _traced;                       // the interface's
    std::unique_ptr<Game> _game;
    // Keyed by the value _frame will have when the event is due.
    std::multimap<int, PointerEvent> _pointer;
    int _frame = 0;
    // Used only for comparison with the current page, never followed.
    UI::UIGameStatePage* _lastPage = nullptr;
};

}  // namespace

// Puts the time into the file name so that several pictures do not overwrite each other:
// "out/shot.png" at 2.5 becomes "out/shot-2.5.png", and a path without an extension gets .png.
// Times are cut to three decimals, so they should lie at least a millisecond apart.
std::string ScreenshotPath(const std::string& path, double time) {
    std::string t = fmt::format("{:.3f}", time);
    while (t.back() == '0') t.pop_back();
    // Trailing zeros are removed up to the point and no further, then the point itself: 100 goes
    // from "100.000" to "100." and ends as "100".
    if (t.back() == '.') t.pop_back();
    const std::filesystem::path p(path);
    const std::string extension = p.has_extension() ? p.extension().string() : ".png";
    return (p.parent_path() / (p.stem().string() + "-" + t + extension)).string();
}

int ScenarioRunner::RunFile(const std::string& path, std::ostream& trace, const ScenarioOptions& options) {
    std::string error;
    auto scenario = Json::ParseFile(path, error);
    if (!scenario) {
        Log::Error("Scenario {0}", error);
        return MALFORMED;
    }
    // A copy, so that messages can name the file without changing the caller's options. It lives
    // until Run returns, which the run's reference to it needs.
    ScenarioOptions withSource = options;
    withSource.source = path;
    return Run(*scenario, trace, withSource);
}

int ScenarioRunner::Run(const json& scenario, std::ostream& out, const ScenarioOptions& options) {
    Script script;
    std::string malformed;
    // The script is read in full before the run is created, so a malformed scenario makes no
    // folder and touches no preferences.
    if (!Json::Catch(malformed, [&] { script = ReadScript(scenario, options.source); })) {
        Log::Error("Scenario {0}", malformed);
        return MALFORMED;
    }
    ScenarioRun run(script, out, options);
    // On failure the run's destructor still takes down whatever Build had set up, and no final
    // line is written.
    if (int built = run.Build(); built != OK) return built;
    run.Act();
    run.Report();
    return OK;
}
