// One run of the autoplayer: the whole game built, the level started from the list's play
// button and played frame by frame with the run's policy until it is decided.
#include <algorithm>
#include <memory>

#include "app/Autoplay.h"
#include "app/AutoplayPolicy.h"
#include "assembly/Game.h"
#include "app/GameEvents.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "ui/HomeLevelSelector.h"
#include "levels/LevelStars.h"

using namespace Orbel;

int Autoplayer::StarsForMovesLeft(int movesLeft) {
    return LevelStars::ForMovesLeft(movesLeft);
}

namespace {

constexpr float FRAME_SECONDS = 1.0f / 60.0f;

// The cards that can be merging (explosives, locks and keys), worked out again only when a card
// joins or leaves the board: the calm check asks every frame, and a card keeps its kind for as
// long as it is on the board.
class MergeWatch {
public:
    bool AnyMerging(const LevelController& level) {
        if (level.CardsChangeCount() != _seenChanges) {
            _seenChanges = level.CardsChangeCount();
            _cards.clear();
            for (CardBase* card : level.Cards()) {
                if (!card) continue;
                const CardType type = card->Data().type;
                if (CardTypeMethods::IsExplosive(type) || type == CardType::Lock || type == CardType::Key)
                    _cards.push_back(card);
            }
        }
        for (CardBase* card : _cards) {
            if (!IsCardOnBoard(card)) continue;
            if (card->IsExplosive()) {
                if (auto* e = dynamic_cast<CardExplosive*>(card); e && e->IsMerging()) return true;
            } else if (auto* k = dynamic_cast<CardLockKey*>(card); k && k->IsMerging()) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<CardBase*> _cards;
    uint64_t _seenChanges = ~0ull;  // no count seen yet: the first ask lists the cards
};

// What a run hears while it plays, for as long as it lives.
struct RunListener : GameEventListener {
    int pendingMatches = 0;
    bool moveCounted = false;
    CardBase* clicked = nullptr;
    GameState endState = GameState::None;
    int movesAtWin = 0;

    RunListener() : _events(*this) {}
    RunListener(const RunListener&) = delete;
    RunListener& operator=(const RunListener&) = delete;

    void GameStateChanged(GameState s) override {
        if (s == GameState::EndWin || s == GameState::EndLose) {
            endState = s;
            if (LevelData* current = LevelManager::CurrentLevelData())
                movesAtWin = current->RemainingMoveCount();
        }
    }
    void PrepareToDespawnCard(CardBase*) override { ++pendingMatches; }
    void CardMatchPostAnimation(CardBase*, const CardMatchData&) override { --pendingMatches; }
    void MoveCountUpdated(int) override { moveCounted = true; }
    void ClickedCard(CardBase* c) override { clicked = c; }

private:
    GameEventTracer _events;
};

// The tap loop's clock.
struct Pacing {
    double lastProgress;    // last accepted tap, or last moment the board was busy
    double busySince = -1;  // since when the board has not been calm
    double tapAt = -1;      // when the next tap goes, once the board is calm
};

// One play through a level, frame by frame, tapping as the run's policy chooses.
class RunPlayer {
public:
    RunPlayer(Game& game, RunListener& heard, const AutoplayRunOptions& options, Random& rng,
              AutoplayRun& run)
        : _game(game),
          _controller(*game.levelController()),
          _heard(heard),
          _options(options),
          _rng(rng),
          _run(run) {}

    // Plays until the level is won or lost, the run's time is up or the board is stuck.
    AutoplayOutcome Play(double start) {
        Pacing pacing{start};
        for (;;) {
            if (_heard.endState != GameState::None)
                return _heard.endState == GameState::EndWin ? AutoplayOutcome::Won : AutoplayOutcome::Lost;
            const double now = _game.scene().time().time;
            if (now - start >= _options.maxGameSeconds) return AutoplayOutcome::TimedOut;
            LevelData* current = LevelManager::CurrentLevelData();
            // No taps once the level is decided: the win clear runs, or the last move is spent.
            const bool decided =
                _controller.IsClearingLevelAfterWin() || !current || current->RemainingMoveCount() <= 0;
            if (!decided && !Step(now, pacing)) return AutoplayOutcome::Stuck;
            _game.Tick(FRAME_SECONDS);
            if (_options.afterFrame) _options.afterFrame(_game);
        }
    }

private:
    // This frame's tap, if one is due; false when a calm board has offered no tap for too long.
    bool Step(double now, Pacing& pacing) {
        const bool calm = _heard.pendingMatches <= 0 && _controller.ExplosionQueue().empty() &&
                          !_merges.AnyMerging(_controller);
        if (calm) {
            pacing.busySince = -1;
        } else {
            if (pacing.busySince < 0) pacing.busySince = now;
            pacing.lastProgress = now;
        }
        // A board that stays busy too long (an explosive that never comes to rest) gets its tap
        // anyway.
        if (!calm && now - pacing.busySince < _options.calmCapSeconds) {
            pacing.tapAt = -1;
            return true;
        }
        if (pacing.tapAt < 0) pacing.tapAt = now + _rng.NextDouble() * _options.maxTapJitterSeconds;
        if (now < pacing.tapAt) return true;
        pacing.tapAt = -1;
        if (CardBase* target = ChooseTap(_controller, _options.policy, _rng)) {
            Tap(target, now, pacing);
            return true;
        }
        return !(calm && now - pacing.lastProgress >= _options.stuckSeconds);
    }

    void Tap(CardBase* target, double now, Pacing& pacing) {
        _heard.moveCounted = false;
        _heard.clicked = nullptr;
        const Vector2 point = _game.TapPointOf(target);
        TapInput::InjectTap(point);
        _run.tapLog.push_back({now, point});
        ++_run.taps;
        if (_heard.moveCounted) {
            ++_run.acceptedTaps;
            pacing.lastProgress = now;
            // A tapped explosive announced its match itself.
            if (_heard.clicked && !_heard.clicked->IsExplosive()) ++_heard.pendingMatches;
        }
    }

    Game& _game;
    LevelController& _controller;
    RunListener& _heard;
    const AutoplayRunOptions& _options;
    Random& _rng;
    AutoplayRun& _run;
    MergeWatch _merges;
};

// The moves, stars and objectives left at the run's end.
void RecordEnd(AutoplayRun& run, const RunListener& heard) {
    if (run.outcome == AutoplayOutcome::Won) {
        run.movesLeft = heard.movesAtWin;
        run.stars = Autoplayer::StarsForMovesLeft(heard.movesAtWin);
    } else if (LevelData* current = LevelManager::CurrentLevelData()) {
        run.movesLeft = current->RemainingMoveCount();
    }
    if (LevelData* current = LevelManager::CurrentLevelData(); current && current->ObjectivesController())
        for (const auto& objective : current->ObjectivesController()->_objectives)
            run.objectivesLeft.push_back(objective ? std::max(0, objective->Remaining()) : 0);
}

// A game from an earlier run made to start a new one as a game built for it would: the end
// page left for home, then the fresh start (the store, the shared random source, the input,
// the scene's clock back at nought) and what the game's own start does (Game::StartAgain).
// False when it has not what a start needs; the caller builds a new game then.
bool StartAgain(Game& game, int32_t seed) {
    Scene& scene = game.scene();
    LevelManager* levels = game.levelManager();
    if (!levels) return false;
    scene.MakeCurrent();
    if (GameManager::CurrentState() != GameState::Home) GameManager::GoHomeClicked.In(scene).Raise();
    StartFreshRun(seed);
    Input::Reset(&scene);
    scene.RestartClock();
    game.StartAgain();
    return GameManager::CurrentState() == GameState::Home;
}

}  // namespace

AutoplayRun Autoplayer::PlayOnce(int levelIndex, const AutoplayRunOptions& options,
                                 std::shared_ptr<LevelDataContainer> catalogue, std::unique_ptr<Game>* kept) {
    AutoplayRun run;
    run.level = levelIndex;
    run.seed = options.seed;
    run.policy = options.policy;
    // The run's preferences live in a throwaway folder that nothing reads back while it plays:
    // what the run stores is kept in memory (where the game reads it) and written once, when
    // the run ends, instead of once per change.
    Prefs::Batch oneWrite;
    // Each run starts from a fresh store, input state, clock and shared random source, so its
    // result depends on its seed alone.
    Random rng(static_cast<int32_t>(options.seed ^ 0x9E3779B9u));
    std::unique_ptr<Game> own;
    Game* game = nullptr;
    if (kept && *kept && (!catalogue || (*kept)->catalogue() == catalogue) &&
        StartAgain(**kept, static_cast<int32_t>(options.seed))) {
        game = kept->get();
    } else {
        if (kept) kept->reset();
        StartFreshRun(static_cast<int32_t>(options.seed));
        GameOptions gameOptions;
        gameOptions.catalogue = std::move(catalogue);
        std::string error;
        own = Game::Create(gameOptions, error);
        if (!own) {
            run.error = error;
            return run;
        }
        game = own.get();
        if (kept) *kept = std::move(own);
    }
    LevelData* level = game->catalogue()->GetLevelData(levelIndex);
    if (!level) {
        run.error = "there is no level " + std::to_string(levelIndex) + " in the catalogue";
        return run;
    }

    auto heard = std::make_unique<RunListener>();
    Scene& scene = game->scene();
    game->Tick(FRAME_SECONDS);  // start-up: the home screen with the last played level behind it
    run.playAt = scene.time().time;
    HomeLevelSelector::ClickedPlayButton.Raise(level);
    if (GameManager::CurrentState() != GameState::InGame || LevelManager::CurrentLevelData() != level) {
        run.error = "the play button did not start level " + std::to_string(levelIndex);
        heard.reset();
        return run;
    }

    const double start = scene.time().time;
    run.outcome = RunPlayer(*game, *heard, options, rng, run).Play(start);
    run.endAt = scene.time().time;
    run.gameSeconds = scene.time().time - start;
    RecordEnd(run, *heard);
    heard.reset();
    return run;
}
