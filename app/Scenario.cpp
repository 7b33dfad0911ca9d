#include "app/Scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Game.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "services/AnalyticsKit.h"
#include "services/LocalNotifications.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------- the scenario, checked

struct PlacedCard {
    json id;
    CardData data;
    Vector3 position{0};
};

struct Action {
    double at = 0;
    enum Kind { Tap, TapScreen, TapWorld, Play, Button, Focus, Place } kind = Tap;
    json id;
    Vector2 point{0};
    int level = 0;
    std::string button;
    bool focus = true;
    PlacedCard card;
    size_t order = 0;
};

struct Script {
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
    double until = 0;
    int32_t randomSeed = 0x5EED;  // the shared random source (wobbles, shakes)
};

using Json::Value;
using JsonObject = Json::Object;

// A card id: a name or a whole number.
json CardId(const Value& v) {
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
    if (!type.IsString() || !TryParseCardType(type.Raw().get_ref<const std::string&>(), card.data.type))
        type.Fail("must be a card kind name, not " + Json::Quote(type.Raw()));
    Value value = f.Require("value");
    if (!value.IsString() || !TryParseCardValue(value.Raw().get_ref<const std::string&>(), card.data.value))
        value.Fail("must be a colour name, not " + Json::Quote(value.Raw()));
    Vector2 p = f.Require("position").Vec2(Ranges::Position);
    card.position = {p.x, 0.0f, p.y};
    return card;
}

Script ReadScript(const json& j, const std::string& source) {
    JsonObject root(j, source);
    root.AllowOnly({"levels", "catalogue", "prefs", "physics", "cards", "actions", "until", "randomSeed"});
    Script s;
    if (auto seed = root.Get("randomSeed"))
        s.randomSeed = static_cast<int32_t>(
            seed->Integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    for (const auto& [name, level] : root.Section("levels").Items()) s.levels[name] = level.Raw();
    if (auto c = root.Get("catalogue")) {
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
    if (auto cards = root.Get("cards"))
        for (const Value& card : cards->List(Ranges::MaxScenarioCards))
            s.cards.push_back(ReadCard(card.AsObject()));
    if (auto actions = root.Get("actions")) {
        size_t i = 0;
        for (const Value& item : actions->List(Ranges::MaxScenarioActions)) {
            JsonObject a = item.AsObject();
            a.AllowOnly({"at", "tap", "tapScreen", "tapWorld", "play", "button", "focus", "place"});
            Action action;
            action.order = i++;
            action.at = a.Require("at").Number({0, 24 * 3600});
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
            if (kinds != 1)
                a.Fail("must hold exactly one of tap, tapScreen, tapWorld, play, button, focus, place");
            s.actions.push_back(action);
        }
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
    Trace(std::ostream& out, const Scene* const* scene) : _out(out), _scene(scene) {}

    double Now() const { return *_scene ? std::round((*_scene)->time().time * 10000.0) / 10000.0 : 0.0; }

    void Event(const char* name, json fields = json::object()) {
        json line = {{"t", Now()}, {"event", name}};
        for (auto& [k, v] : fields.items()) line[k] = v;
        _out << Json::Dump(line) << "\n";
    }
    void Line(const LogLine& l) {
        _out << Json::Dump(json{{"t", Now()}, {"log", ToString(l.level)}, {"text", l.text}}) << "\n";
    }
    void Final(json f) { _out << Json::Dump(json{{"final", std::move(f)}}) << "\n"; }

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
    void Name(const CardBase* card, const json& id) { _ids[card] = id; }
    void Forget(const CardBase* card) { _ids.erase(card); }
    // Drops the ids of cards that are no longer on the board: a pooled card that comes back is
    // another card, and a late tap on the old id must not reach it.
    void KeepOnly(const std::vector<CardBase*>& onBoard) {
        for (auto it = _ids.begin(); it != _ids.end();) {
            bool present = std::find(onBoard.begin(), onBoard.end(), it->first) != onBoard.end();
            it = present ? std::next(it) : _ids.erase(it);
        }
    }
    void ForgetAll() { _ids.clear(); }
    CardBase* Find(const json& id) const {
        for (auto& [card, cardId] : _ids)
            if (cardId == id) return const_cast<CardBase*>(card);
        return nullptr;
    }

private:
    std::ostream& _out;
    const Scene* const* _scene;
    std::map<const CardBase*, json> _ids;
};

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
        if (cancelPending) _trace.Event("Notifications.Cancelled");
        _inner->Initialize(cancelPending);
    }
    void Schedule(const std::string& title, const std::string& text, TimeSpan delay,
                  const std::string& smallIcon, const std::string& largeIcon,
                  const std::string& customData) override {
        double seconds = std::chrono::duration<double>(delay).count();
        _trace.Event("Notifications.Scheduled",
                     {{"title", title}, {"text", text}, {"delaySeconds", seconds}});
        _inner->Schedule(title, text, delay, smallIcon, largeIcon, customData);
    }

private:
    std::shared_ptr<ILocalNotifications> _inner;
    Trace& _trace;
};

}  // namespace

int ScenarioRunner::RunFile(const std::string& path, std::ostream& trace, const ScenarioOptions& options) {
    std::string error;
    auto scenario = Json::ParseFile(path, error);
    if (!scenario) {
        Log::Error("Scenario {0}", error);
        return MALFORMED;
    }
    ScenarioOptions withSource = options;
    withSource.source = path;
    return Run(*scenario, trace, withSource);
}

int ScenarioRunner::Run(const json& scenario, std::ostream& out, const ScenarioOptions& options) {
    Script script;
    std::string malformed;
    if (!Json::Catch(malformed, [&] { script = ReadScript(scenario, options.source); })) {
        Log::Error("Scenario {0}", malformed);
        return MALFORMED;
    }

    TemporaryDataFolder data;
    if (data.path.empty()) {
        Log::Error("Scenario: cannot make a temporary data folder.");
        return FAILED;
    }
    DataFolderScope dataScope(data.path);
    for (auto& [key, value] : script.prefs) Prefs::SetInt(key, value);
    // A fixed start time and a fixed shared random source make every run of a scenario the same.
    Application::UseVirtualClock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    SharedRandom::Seed(script.randomSeed);

    const Scene* scenePtr = nullptr;
    Trace trace(out, &scenePtr);
    int sink = Log::AddSink([&trace](const LogLine& l) { trace.Line(l); });

    // Levels: inline definitions by name first, then the bundled assets.
    LevelAssetLoader loader;
    std::shared_ptr<LevelDataContainer> catalogue;
    if (script.hasCatalogue || !script.levels.empty()) {
        std::vector<std::string> names = script.catalogue;
        if (!script.hasCatalogue)
            for (auto& [name, level] : script.levels) names.push_back(name);
        std::vector<std::shared_ptr<LevelData>> levels;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string error;
            std::shared_ptr<LevelData> level;
            if (auto it = script.levels.find(names[i]); it != script.levels.end())
                level =
                    loader.ParseLevel(names[i], it->second, options.source + ": levels." + names[i], error);
            else
                level = loader.LoadLevel(names[i], error);
            if (!level) {
                Log::Error("Scenario {0}: catalogue[{1}]: {2}", options.source, i, error);
                Log::RemoveSink(sink);
                return MALFORMED;
            }
            levels.push_back(std::move(level));
        }
        catalogue = std::make_shared<LevelDataContainer>(std::move(levels));
    }

    GameOptions gameOptions;
    gameOptions.catalogue = catalogue;
    if (script.hasGravity || script.hasFixedStep) {
        PhysicsSettings physics;
        // Start from the authored settings, then apply the scenario's.
        std::string error;
        if (auto sceneJson = Resources::TryLoad(Game::SCENE_ASSET, error);
            sceneJson && sceneJson->contains("physics"))
            PhysicsSettings::FromJson((*sceneJson)["physics"], Resources::PathOf(Game::SCENE_ASSET), physics);
        if (script.hasGravity) physics.gravity = {script.gravity.x, 0.0f, script.gravity.y};
        if (script.hasFixedStep) physics.fixedTimestep = script.fixedStep;
        gameOptions.physics = physics;
    }
    gameOptions.analyticsKit =
        std::make_shared<TracedAnalytics>(std::make_shared<FileAnalyticsKit>(data.path), trace);
    gameOptions.notifications =
        std::make_shared<TracedNotifications>(std::make_shared<FileLocalNotifications>(data.path), trace);

    // Trace subscriptions come before the game's own, so lines appear in the order events are raised.
    Subscriptions traced;
    traced += GameManager::GameStateChanged.Subscribe([&](GameState s) {
        trace.Event("GameManager.GameStateChanged", {{"state", ToString(s)}});
    });
    traced += LevelManager::OnLoadLevelData.Subscribe([&](LevelData* l) {
        trace.Event("LevelManager.OnLoadLevelData", {{"level", l ? l->name() : ""}});
        trace.ForgetAll();  // the board of the last level is gone
    });
    traced += LevelData::MoveCountUpdated.Subscribe([&](int m) {
        trace.Event("LevelData.MoveCountUpdated", {{"moves", m}});
    });
    traced += ObjectivesController::OnUpdate.Subscribe([&](ObjectivesController* o) {
        trace.Event("ObjectivesController.OnUpdate", {{"objectives", ObjectivesJson(o)}});
    });
    traced += PlayerController::OnClickedCard.Subscribe([&](CardBase* c) {
        trace.Event("PlayerController.OnClickedCard", {{"card", trace.Card(c)}});
    });
    traced += LevelController::OnCardMatchPostAnimation.Subscribe([&](CardBase* c, CardMatchData m) {
        trace.Event("LevelController.OnCardMatchPostAnimation",
                    {{"card", trace.Card(c)}, {"count", m.TotalCardCount()}});
    });
    traced += LevelController::OnDespawnCard.Subscribe([&](CardBase* c) {
        trace.Event("LevelController.OnDespawnCard", {{"card", trace.Card(c)}});
        trace.Forget(c);
    });
    traced += LevelController::OnPrepareToDespawnCard.Subscribe([&](CardBase* c) {
        trace.Event("LevelController.OnPrepareToDespawnCard", {{"card", trace.Card(c)}});
    });
    traced +=
        LevelController::LevelClearStart.Subscribe([&] { trace.Event("LevelController.LevelClearStart"); });
    traced += LevelController::LevelClearEnd.Subscribe([&] { trace.Event("LevelController.LevelClearEnd"); });
    traced += LevelController::LevelFail.Subscribe([&] { trace.Event("LevelController.LevelFail"); });
    traced += CardExplosive::FinishedMergingMovement.Subscribe([&](CardExplosive* a, CardExplosive* b) {
        trace.Event("CardExplosive.FinishedMergingMovement",
                    {{"cards", json::array({trace.Card(a), trace.Card(b)})}});
    });
    if (options.verbose)
        traced += CardExplosive::ReadyToExplode.Subscribe([&](CardExplosive* c) {
            trace.Event("CardExplosive.ReadyToExplode", {{"card", trace.Card(c)}});
        });
    traced += CardLockKey::StartedMatching.Subscribe([&](CardLockKey* l, CardLockKey* k) {
        trace.Event("CardLockKey.StartedMatching", {{"lock", trace.Card(l)}, {"key", trace.Card(k)}});
    });
    traced += CardLockKey::FinishedMatching.Subscribe([&](CardLockKey* l, CardLockKey* k) {
        trace.Event("CardLockKey.FinishedMatching", {{"lock", trace.Card(l)}, {"key", trace.Card(k)}});
    });
    traced += EndGameContinueButton::Clicked.Subscribe([&] { trace.Event("EndGameContinueButton.Clicked"); });
    traced += EndGameRestartButton::Clicked.Subscribe([&] { trace.Event("EndGameRestartButton.Clicked"); });
    traced += GoHomeButton::Clicked.Subscribe([&] { trace.Event("GoHomeButton.Clicked"); });
    traced += InGameRestartButton::Clicked.Subscribe([&] { trace.Event("InGameRestartButton.Clicked"); });
    traced += HomeLevelSelector::ClickedPlayButton.Subscribe([&](LevelData* l) {
        trace.Event("HomeLevelSelector.ClickedPlayButton", {{"level", l ? l->name() : ""}});
    });

    std::string error;
    std::unique_ptr<Game> game = Game::Create(gameOptions, error);
    if (!game) {
        Log::Error("{0}", error);
        traced.Clear();
        Log::RemoveSink(sink);
        return FAILED;
    }
    scenePtr = &game->scene();

    auto place = [&](const PlacedCard& c) {
        CardBase* card = game->levelController()->SpawnCard(c.data, c.position);
        if (!card) {
            Log::Error("Scenario: card '{0}' ({1}) could not be placed.", c.id.dump(), c.data);
            return;
        }
        trace.Name(card, c.id);
    };
    auto perform = [&](const Action& a) {
        switch (a.kind) {
            case Action::Tap: {
                CardBase* card = trace.Find(a.id);
                if (!card || !card->gameObject()->activeInHierarchy()) {
                    Log::Warning("Scenario: card '{0}' is not on the board; its tap is skipped.",
                                 a.id.dump());
                    return;
                }
                TapInput::InjectTap(game->TapPointOf(card));
                break;
            }
            case Action::TapScreen:
                TapInput::InjectTap(a.point);
                break;
            case Action::TapWorld:
                TapInput::InjectTap(game->ScreenPointOf({a.point.x, 0.0f, a.point.y}));
                break;
            case Action::Play: {
                LevelData* level = game->catalogue()->GetLevelData(a.level);
                if (!level) {
                    Log::Warning("Scenario: there is no level {0} to play.", a.level);
                    return;
                }
                HomeLevelSelector::ClickedPlayButton.Raise(level);
                break;
            }
            case Action::Button:
                if (a.button == "EndGameContinue") EndGameContinueButton::Clicked.Raise();
                if (a.button == "EndGameRestart") EndGameRestartButton::Clicked.Raise();
                if (a.button == "GoHome") GoHomeButton::Clicked.Raise();
                if (a.button == "InGameRestart") InGameRestartButton::Clicked.Raise();
                break;
            case Action::Focus:
                Application::SetFocus(a.focus);
                break;
            case Action::Place:
                place(a.card);
                break;
        }
    };

    const float frame = 1.0f / 60.0f;
    size_t next = 0;
    bool placed = script.cards.empty();
    Scene& scene = game->scene();
    for (;;) {
        double now = scene.time().time;
        while (next < script.actions.size() && script.actions[next].at <= now + 1e-9)
            perform(script.actions[next++]);
        if (now >= script.until - 1e-9) break;
        game->Tick(frame);
        trace.KeepOnly(game->levelController()->Cards());
        // Cards of the scenario join the board once the first level has been built.
        if (!placed && LevelManager::CurrentLevelData()) {
            for (auto& c : script.cards) place(c);
            placed = true;
        }
    }

    json board = json::object();
    for (CardBase* card : game->levelController()->Cards()) {
        std::string kind(ToString(card->Data().type));
        board[kind] = board.value(kind, 0) + 1;
    }
    json queue = json::array();
    for (CardExplosive* card : game->levelController()->ExplosionQueue()) queue.push_back(trace.Card(card));
    json prefs = json::object();
    for (auto& [k, v] : Prefs::All()) prefs[k] = v;
    LevelData* level = LevelManager::CurrentLevelData();
    trace.Final({{"state", ToString(GameManager::CurrentState())},
                 {"level", level ? level->name() : ""},
                 {"moves", level ? level->RemainingMoveCount() : 0},
                 {"objectives", ObjectivesJson(level ? level->ObjectivesController() : nullptr)},
                 {"board", board},
                 {"queue", queue},
                 {"prefs", prefs}});

    game.reset();
    scenePtr = nullptr;
    traced.Clear();
    Log::RemoveSink(sink);
    return OK;
}
