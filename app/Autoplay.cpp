/*
 * Plays levels of the game without a person and sums up how they went. Run checks the options,
 * plans jobs of level, seed and policy, plays them through PlayJobs and hands the runs to Report.
 * A job is played in this process or in a forked worker that returns its AutoplayRun as JSON
 * through a pipe, so ToJson and FromJson must agree. Within a run, RunListener gathers game
 * events, RunPlayer reads them to tell when the board is calm, and ChooseTap picks the card.
 * Results are stored under the job's index, whatever order the workers end in.
 */
#include "app/Autoplay.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "app/AutoplayHtml.h"
#include "app/Game.h"
#include "app/GameEvents.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "levels/LevelStars.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;

// Knows exactly the names ToString writes; for other text it returns false and leaves `policy` as
// it was. FromJson relies on the two being each other's inverse.
bool TryParseAutoplayPolicy(const std::string& name, AutoplayPolicy& policy) {
    if (name == "greedy") {
        policy = AutoplayPolicy::Greedy;
        return true;
    }
    if (name == "random") {
        policy = AutoplayPolicy::Random;
        return true;
    }
    return false;
}

const char* ToString(AutoplayPolicy policy) {
    return policy == AutoplayPolicy::Greedy ? "greedy" : "random";
}

// These texts are also the JSON form of an outcome, which FromJson finds by comparing against
// them. A new outcome therefore needs a place in FromJson's list as well as a case here.
const char* ToString(AutoplayOutcome outcome) {
    switch (outcome) {
        case AutoplayOutcome::Won:
            return "won";
        case AutoplayOutcome::Lost:
            return "lost";
        case AutoplayOutcome::Stuck:
            return "stuck";
        case AutoplayOutcome::TimedOut:
            return "timed out";
        case AutoplayOutcome::Failed:
            return "failed";
    }
    return "?";
}

namespace {

// Each Tick here gets this same step whatever the wall clock says, which lets a run go faster than
// real time.
constexpr float FRAME_SECONDS = 1.0f / 60.0f;

// The null and destroyed checks come first, so that gameObject() is asked only of a card that is
// still there.
bool IsOnBoard(const CardBase* card) {
    return card && !card->IsDestroyed() && card->gameObject()->activeInHierarchy();
}

int CountDefaults(const std::vector<CardBase*>& group) {
    return static_cast<int>(std::count_if(
        group.begin(), group.end(), [](const CardBase* c) { return c->Data().type == CardType::Default; }));
}

// `defaults`, the number of default cards in the match group, is the size the policies go by;
// `targets` may hold fewer cards than that.
struct Candidate {
    std::vector<CardBase*> targets;  // the cards of the group a tap may land on
    int defaults = 0;
    bool explosive = false;
};

// Every tappable group on the board: one per connected same-colour group of default cards (any
// of its default cards starts the same match) and one per interactable explosive.
std::vector<Candidate> FindCandidates(const LevelController& level) {
    std::vector<Candidate> out;
    // Default cards already counted into a group. Without this a group of five would be listed up
    // to five times, and the random policy would lean towards large groups.
    std::unordered_set<const CardBase*> seen;
    for (CardBase* card : level.Cards()) {
        if (!IsOnBoard(card) || !card->IsInteractable()) continue;
        if (card->Data().type == CardType::Default) {
            if (seen.count(card)) continue;
            Candidate c;
            for (CardBase* member : card->CreateMatchGroup()) {
                // Cards of other types in the match group neither add to its size nor stand in as
                // its target.
                if (member->Data().type != CardType::Default) continue;
                ++c.defaults;
                seen.insert(member);
                // A member that cannot be interacted with still counts towards the size, but is
                // not offered as a place to tap.
                if (member->IsInteractable()) c.targets.push_back(member);
            }
            // `card` passed the interactable check above, so it can be tapped even when the loop
            // found no target.
            if (c.targets.empty()) c.targets.push_back(card);
            out.push_back(std::move(c));
        } else if (card->IsExplosive()) {
            Candidate c;
            c.explosive = true;
            // Measured in default cards like a plain group, so that the greedy policy can compare
            // the two. It may be 0: an explosive needs no minimum to be a candidate.
            c.defaults = CountDefaults(card->CreateMatchGroup());
            c.targets.push_back(card);
            out.push_back(std::move(c));
        }
    }
    return out;
}

// `items` must not be empty, and the result is a reference into it, good only as long as the
// vector is.
template <typename T>
const T& Pick(Random& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(rng.Next(static_cast<int32_t>(items.size())))];
}

// The card to tap, or none when nothing on the board would start a match.
CardBase* ChooseTap(const LevelController& level, AutoplayPolicy policy, Random& rng) {
    // `pool` below points into this vector, so it must not change until the choice is made.
    std::vector<Candidate> candidates = FindCandidates(level);
    const int minMatch = level.minMatchCount;
    std::vector<const Candidate*> pool;
    if (policy == AutoplayPolicy::Random) {
        // Each candidate that would match has the same chance whatever its size: a group of nine
        // is no likelier than a group of three.
        for (const Candidate& c : candidates)
            if (c.explosive || c.defaults >= minMatch) pool.push_back(&c);
    } else {
        // The largest group by its default cards, an explosive's blast counted like a tapped
        // group; explosives alone when no group of default cards is large enough to match.
        bool anyGroup = false;
        for (const Candidate& c : candidates) anyGroup = anyGroup || (!c.explosive && c.defaults >= minMatch);
        auto eligible = [&](const Candidate& c) {
            return c.explosive || (anyGroup && c.defaults >= minMatch);
        };
        // Starts below zero so that a lone explosive with no default cards in reach still sets the
        // mark: max(-1, 0) is 0, and it enters the pool. With groups of 6 and 4 and an explosive
        // reaching 6, `best` is 6, and the larger group and the explosive share the pool.
        int best = -1;
        for (const Candidate& c : candidates)
            if (eligible(c)) best = std::max(best, c.defaults);
        for (const Candidate& c : candidates)
            if (eligible(c) && c.defaults == best) pool.push_back(&c);
    }
    if (pool.empty()) return nullptr;
    // Two draws, first among the candidates and then among the cards of the chosen one. A draw
    // added or removed here shifts the numbers of all later taps, so the same seed would play
    // differently.
    const Candidate* chosen = Pick(rng, pool);
    return Pick(rng, chosen->targets);
}

// The cards that can be merging (explosives, locks and keys), worked out again only when a card
// joins or leaves the board: the calm check asks every frame, and a card keeps its kind for as
// long as it is on the board.
class MergeWatch {
public:
    bool AnyMerging(const LevelController& level) {
        // The kept raw pointers are used without a new look at the level's list as long as the
        // count stands still, so the count has to move whenever a card joins or leaves.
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
            // Asked at every call and not when the list is built, because a card's state can
            // change while the list is kept.
            if (!IsOnBoard(card)) continue;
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

// std::to_string writes six decimals for a double; this writes as many as asked: Fixed(12.34, 1)
// gives 12.3.
std::string Fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

}  // namespace

int Autoplayer::StarsForMovesLeft(int movesLeft) {
    return LevelStars::ForMovesLeft(movesLeft);
}

namespace {

// What a run hears while it plays, for as long as it lives.
struct RunListener : GameEventListener {
    // Matches begun but not yet animated to their end. PrepareToDespawnCard and RunPlayer::Tap
    // raise it, CardMatchPostAnimation lowers it, and the board counts as calm only at 0 or below.
    int pendingMatches = 0;
    // Cleared by RunPlayer::Tap just before it taps and set by MoveCountUpdated; this is how a tap
    // is known to have been accepted.
    bool moveCounted = false;
    CardBase* clicked = nullptr;
    GameState endState = GameState::None;
    int movesAtWin = 0;

    RunListener() : _events(*this) {}
    // The event tracer is given this very object when it is built, so the listener has to stay at
    // one address and cannot be copied.
    RunListener(const RunListener&) = delete;
    RunListener& operator=(const RunListener&) = delete;

    void GameStateChanged(GameState s) override {
        if (s == GameState::EndWin || s == GameState::EndLose) {
            // The first end state heard stops RunPlayer::Play at its next look. The move count is
            // taken at this same moment, for a loss too, though RecordEnd uses it only for a win.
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
    // All three are scene time in seconds. In `busySince` and `tapAt` a value below zero stands
    // for unset, and Step tests for just that.
    double lastProgress;    // last accepted tap, or last moment the board was busy
    double busySince = -1;  // since when the board has not been calm
    double tapAt = -1;      // when the next tap goes, once the board is calm
};

// One play through a level, frame by frame, tapping as the run's policy chooses.
class RunPlayer {
public:
    // Keeps references only, so the game, listener, options, generator and run must outlive the
    // player. The game must have a level controller, as it is dereferenced here.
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
        // Only `lastProgress` is set, to the start, so a board that offers no tap from its first
        // frame is given the full stuck time too.
        Pacing pacing{start};
        for (;;) {
            // Looked at before the time limit, so a level won on the last allowed frame counts as
            // won and not as timed out.
            if (_heard.endState != GameState::None)
                return _heard.endState == GameState::EndWin ? AutoplayOutcome::Won : AutoplayOutcome::Lost;
            const double now = _game.scene().time().time;
            // Measured in game time from the start, so a slow machine does not change the outcome:
            // started at 2 s with a limit of 600 s, the run ends on the first frame at or after
            // 602 s.
            if (now - start >= _options.maxGameSeconds) return AutoplayOutcome::TimedOut;
            LevelData* current = LevelManager::CurrentLevelData();
            // No taps once the level is decided: the win clear runs, or the last move is spent.
            const bool decided =
                _controller.IsClearingLevelAfterWin() || !current || current->RemainingMoveCount() <= 0;
            // Once the level is decided the frames go on without Step, so that the game can reach
            // its end state. The stuck check rests as well, and only the time limit ends a run
            // whose end state does not come.
            if (!decided && !Step(now, pacing)) return AutoplayOutcome::Stuck;
            _game.Tick(FRAME_SECONDS);
            if (_options.afterFrame) _options.afterFrame(_game);
        }
    }

private:
    // This frame's tap, if one is due; false when a calm board has offered no tap for too long.
    bool Step(double now, Pacing& pacing) {
        // All three sources of movement must be quiet. The counter is tested with <= 0 because a
        // post-animation event with no counted beginning can take it below zero, and that must not
        // make the board look busy.
        const bool calm = _heard.pendingMatches <= 0 && _controller.ExplosionQueue().empty() &&
                          !_merges.AnyMerging(_controller);
        if (calm) {
            pacing.busySince = -1;
        } else {
            // Set on the first busy frame only, so it measures the whole busy stretch, while
            // `lastProgress` moves along with every busy frame and keeps that time out of the
            // stuck check.
            if (pacing.busySince < 0) pacing.busySince = now;
            pacing.lastProgress = now;
        }
        // A board that stays busy too long (an explosive that never comes to rest) gets its tap
        // anyway.
        if (!calm && now - pacing.busySince < _options.calmCapSeconds) {
            // Drops a tap already planned, so that a new wait is drawn once the board is calm
            // again.
            pacing.tapAt = -1;
            return true;
        }
        // Drawn once for each planned tap and then kept; a draw on every frame would keep moving
        // the time. With a maximum of 0.5 s and a draw of 0.4, the tap goes 0.2 s from now. With a
        // maximum of 0 it goes on this frame, though a number is still drawn.
        if (pacing.tapAt < 0) pacing.tapAt = now + _rng.NextDouble() * _options.maxTapJitterSeconds;
        if (now < pacing.tapAt) return true;
        // Cleared whether or not a card is found below, so the next look at the board comes after
        // a wait of its own.
        pacing.tapAt = -1;
        if (CardBase* target = ChooseTap(_controller, _options.policy, _rng)) {
            Tap(target, now, pacing);
            return true;
        }
        // Reached only when no card would start a match. With the last progress at 42 s and a
        // stuck time of 10 s, this turns false at 52 s. A forced look at a busy board does not
        // count as stuck, and taps the game turns down lead to the time limit, not here.
        return !(calm && now - pacing.lastProgress >= _options.stuckSeconds);
    }

    void Tap(CardBase* target, double now, Pacing& pacing) {
        // Both answers are read straight after InjectTap, so they must be cleared before it. A tap
        // counts as accepted only if the game raises its move event within that call.
        _heard.moveCounted = false;
        _heard.clicked = nullptr;
        const Vector2 point = _game.TapPointOf(target);
        TapInput::InjectTap(point);
        // Logged whether or not the game accepts it, so that ScenarioOf repeats the same input,
        // refused taps included.
        _run.tapLog.push_back({now, point});
        ++_run.taps;
        if (_heard.moveCounted) {
            // Only a tap that changed the move count is progress. The match of a card that is not
            // explosive is added to `pendingMatches` by hand, so the very next Step sees a busy
            // board and waits for its animation to end.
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
    // A win takes the count the listener kept at the moment of winning; any other end reads the
    // level as it stands now. Stars are worked out for a win only.
    if (run.outcome == AutoplayOutcome::Won) {
        run.movesLeft = heard.movesAtWin;
        run.stars = Autoplayer::StarsForMovesLeft(heard.movesAtWin);
    } else if (LevelData* current = LevelManager::CurrentLevelData()) {
        run.movesLeft = current->RemainingMoveCount();
    }
    // One number per objective in the controller's order, because Summarize averages them place by
    // place. A null objective gives 0 and is not skipped, which would shift those after it; a
    // remainder below zero also gives 0.
    if (LevelData* current = LevelManager::CurrentLevelData(); current && current->ObjectivesController())
        for (const auto& objective : current->ObjectivesController()->_objectives)
            run.objectivesLeft.push_back(objective ? std::max(0, objective->Remaining()) : 0);
}

}  // namespace

// Resets state that the whole process shares, so two runs in one process must follow each other
// and not overlap; playing at the same time is left to forked workers. A run that cannot start
// returns early with the reason in `error`.
AutoplayRun Autoplayer::PlayOnce(int levelIndex, const AutoplayRunOptions& options,
                                 std::shared_ptr<LevelDataContainer> catalogue) {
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
    StartFreshRun(static_cast<int32_t>(options.seed));
    // The player's own generator, so that choosing taps uses up none of the game's shared numbers.
    // XOR with a constant other than zero cannot give the seed back, so the two do not start from
    // the same value.
    Random rng(static_cast<int32_t>(options.seed ^ 0x9E3779B9u));

    GameOptions gameOptions;
    gameOptions.catalogue = std::move(catalogue);
    std::string error;
    std::unique_ptr<Game> game = Game::Create(gameOptions, error);
    if (!game) {
        run.error = error;
        return run;
    }
    LevelData* level = game->catalogue()->GetLevelData(levelIndex);
    if (!level) {
        run.error = "there is no level " + std::to_string(levelIndex) + " in the catalogue";
        return run;
    }

    // Released before the game on both ways out below, so that whatever the game raises while it
    // is taken down is not heard as part of the run.
    auto heard = std::make_unique<RunListener>();
    Scene& scene = game->scene();
    game->Tick(FRAME_SECONDS);  // start-up: the home screen with the last played level behind it
    // Taken before the press, so that ScenarioOf can put the press at the same scene time.
    run.playAt = scene.time().time;
    // Raises the button's event directly. The check below expects the level to have started by the
    // time this returns, with the very same LevelData object as the current level.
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
    // Has to come before the game is released, since it reads the current level and its
    // objectives.
    RecordEnd(run, *heard);
    heard.reset();
    game.reset();
    return run;
}

json AutoplayLevelReport::ToJson() const {
    // JSON keys are text and this library sorts them as such, so 10 comes before 2. Only counts
    // that occurred get a key, whereas the stars below list 1 to 3 even at zero.
    json movesJson = json::object();
    for (auto& [moves, count] : movesLeft) movesJson[std::to_string(moves)] = count;
    json starsJson = {{"1", 0}, {"2", 0}, {"3", 0}};
    for (auto& [s, count] : stars) starsJson[std::to_string(s)] = count;
    json failuresJson = json::array();
    for (auto& [seed, why] : failures) failuresJson.push_back({{"seed", seed}, {"error", why}});
    // With no win the mean is null and not 0, which would read as wins on the very last move.
    return {{"level", level},
            {"name", name},
            {"runs", runs},
            {"wins", wins},
            {"win_rate", winRate},
            {"moves_left_mean", wins > 0 ? json(movesLeftMean) : json(nullptr)},
            {"moves_left", movesJson},
            {"stars", starsJson},
            {"objectives_left_when_not_won", objectivesLeftWhenNotWon},
            {"lost_seeds", lostSeeds},
            {"failures", failuresJson},
            {"stuck", stuck},
            {"timed_out", timedOut},
            {"failed", failed},
            {"game_seconds_mean", gameSecondsMean},
            {"wall_seconds", wallSeconds},
            {"sim_speed", SimSpeed()}};
}

// This is what a worker sends to its parent. FromJson asks for these keys with at(), so a key it
// reads that is renamed or dropped here makes every worker's run unreadable.
json AutoplayRun::ToJson() const {
    // This local hides the member of the same name, hence `this->taps` for the count below. Each
    // tap is written as an array of time, x and y, in the order FromJson reads them.
    json taps = json::array();
    for (const AutoplayTap& t : tapLog) taps.push_back({t.at, t.point.x, t.point.y});
    return {{"level", level},
            {"seed", seed},
            {"policy", ToString(policy)},
            {"outcome", ToString(outcome)},
            {"movesLeft", movesLeft},
            {"stars", stars},
            {"taps", this->taps},
            {"acceptedTaps", acceptedTaps},
            {"gameSeconds", gameSeconds},
            {"objectivesLeft", objectivesLeft},
            {"error", error},
            {"wallSeconds", wallSeconds},
            {"playAt", playAt},
            {"tapLog", taps},
            {"endAt", endAt},
            {"errorLines", errorLines},
            {"warningLines", warningLines}};
}

// On false, `error` holds the reason, or just the field's name for an unknown policy or outcome.
// `run` may then be half filled and must not be used; WorkerPool::Finish puts a failed run in its
// place.
bool AutoplayRun::FromJson(const json& j, AutoplayRun& run, std::string& error) {
    try {
        // Begins with a default run because the tap log is appended to below and would otherwise
        // follow on whatever the caller's run held.
        run = AutoplayRun();
        run.level = j.at("level").get<int>();
        run.seed = j.at("seed").get<uint32_t>();
        if (!TryParseAutoplayPolicy(j.at("policy").get<std::string>(), run.policy)) {
            error = "policy";
            return false;
        }
        const std::string outcome = j.at("outcome").get<std::string>();
        bool known = false;
        for (AutoplayOutcome o : {AutoplayOutcome::Won, AutoplayOutcome::Lost, AutoplayOutcome::Stuck,
                                  AutoplayOutcome::TimedOut, AutoplayOutcome::Failed})
            if (outcome == ToString(o)) {
                run.outcome = o;
                known = true;
            }
        if (!known) {
            error = "outcome";
            return false;
        }
        run.movesLeft = j.at("movesLeft").get<int>();
        run.stars = j.at("stars").get<int>();
        run.taps = j.at("taps").get<int>();
        run.acceptedTaps = j.at("acceptedTaps").get<int>();
        run.gameSeconds = j.at("gameSeconds").get<double>();
        run.objectivesLeft = j.at("objectivesLeft").get<std::vector<int>>();
        run.error = j.at("error").get<std::string>();
        run.wallSeconds = j.at("wallSeconds").get<double>();
        run.playAt = j.at("playAt").get<double>();
        for (const json& t : j.at("tapLog"))
            run.tapLog.push_back({t.at(0).get<double>(), {t.at(1).get<float>(), t.at(2).get<float>()}});
        run.endAt = j.at("endAt").get<double>();
        run.errorLines = j.at("errorLines").get<std::map<std::string, int>>();
        run.warningLines = j.at("warningLines").get<int>();
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// Begins with a carriage return and ends without a newline, so each call writes over the line
// before. The caller ends the line when all is done, as JobProgress::End does.
void AutoplayProgress::Draw(std::ostream& out, int done, int total, double elapsedSeconds,
                            const std::string& what, const char* unit) {
    const int width = 24;
    // 5 of 12 gives 5 * 24 / 12 = 10 marks and 14 dots. A total of 0 shows a full bar instead of
    // dividing by zero, and the clamp keeps both lengths from going below zero should `done` pass
    // `total`.
    const int filled = total > 0 ? std::clamp(done * width / total, 0, width) : width;
    out << "\r[" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(width - filled), '.') << "] " << done << "/" << total << " "
        << unit;
    // With nothing done or no time gone there is no rate; past this test the rate is above zero,
    // so dividing by it below is sound.
    if (done > 0 && elapsedSeconds > 0) {
        const double rate = done / elapsedSeconds;
        out << ", " << std::fixed << std::setprecision(rate < 10 ? 1 : 0) << rate << "/s";
        if (done < total) {
            // Takes the rest to go at the average pace so far: 30 of 90 done in 60 s is 0.5 a
            // second, so 60 more need 120 s, shown as 2 min 0 s. Under a minute the seconds are
            // rounded, above it the fraction is cut off.
            const double left = (total - done) / rate;
            out << ", "
                << (left < 60 ? std::to_string(static_cast<int>(left + 0.5)) + " s"
                              : std::to_string(static_cast<int>(left / 60)) + " min " +
                                    std::to_string(static_cast<int>(left) % 60) + " s")
                << " left";
        }
    }
    // Wipe what a longer earlier line left behind.
    out << "  " << what << "\x1b[K" << std::flush;
}

int AutoplayCoreCount() {
#ifdef __linux__
    // A process pinned to some cores (taskset, a container's CPU set, a batch slot) gets one
    // worker per core it may run on, not one per core of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int n = CPU_COUNT(&allowed);
        if (n > 0) return n;
    }
#endif
    // Reached off Linux, or when the allowed set could not be read or came back empty. sysconf
    // gives -1 when it cannot tell, which becomes one core.
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

// One job played here: the game's log lines counted into the run, its wall time measured.
AutoplayRun PlayJob(const AutoplayJob& job, const AutoplayOptions& options,
                    const std::shared_ptr<LevelDataContainer>& catalogue) {
    std::map<std::string, int> errors;
    int warnings = 0;
    // The sink holds references to the two locals above, so it has to be removed before `errors`
    // is moved into the run and before this function returns.
    int sink = Log::AddSink([&](const LogLine& line) {
        // Keyed by text, so an error repeated on every frame takes one entry with a count.
        if (line.level == LogLevel::Error) ++errors[line.text];
        if (line.level == LogLevel::Warning) ++warnings;
    });
    // Measured from here to the end of PlayOnce, so it takes in the beforeJob hook and the making
    // of the game as well as the play.
    auto wallStart = std::chrono::steady_clock::now();
    if (options.beforeJob) options.beforeJob(job);
    // A copy, since the job's seed and policy replace the shared ones while all other settings
    // stay as given.
    AutoplayRunOptions runOptions = options.run;
    runOptions.seed = job.seed;
    runOptions.policy = job.policy;
    AutoplayRun run = Autoplayer::PlayOnce(job.level, runOptions, catalogue);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Log::RemoveSink(sink);
    run.errorLines = std::move(errors);
    run.warningLines = warnings;
    return run;
}

// Keeps the job's level, seed and policy because ReportsOf sorts runs by level and policy; this
// way a failed run still counts for its level.
AutoplayRun FailedRun(const AutoplayJob& job, std::string why) {
    AutoplayRun run;
    run.level = job.level;
    run.seed = job.seed;
    run.policy = job.policy;
    run.outcome = AutoplayOutcome::Failed;
    run.error = std::move(why);
    return run;
}

// The worker's side: play the job in a data folder of its own, write the run as one JSON
// text to `fd` and leave without running the parent's exit handlers.
[[noreturn]] void WorkerMain(int fd, const AutoplayJob& job, const AutoplayOptions& options,
                             const std::shared_ptr<LevelDataContainer>& catalogue) {
    // 0 once the whole run is written, 3 when a write failed; Finish reads a run only from a
    // worker that exited with 0. The block below closes before _exit, which runs no destructors,
    // so that the temporary folder's own is still run.
    int status = 0;
    {
        TemporaryDataFolder folder("huddle-autoplay-job");
        AutoplayRun run;
        if (folder.path.empty()) {
            run = FailedRun(job, "the worker could not make a temporary data folder");
        } else {
            DataFolderScope scope(folder.path);
            run = PlayJob(job, options, catalogue);
        }
        const std::string text = run.ToJson().dump();
        size_t written = 0;
        // A pipe holds only so much, and write may take part of the text or be interrupted by a
        // signal, so this goes on until all is sent. A text larger than the pipe gets through only
        // because the parent reads while the worker is still writing.
        while (written < text.size()) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                status = 3;
                break;
            }
            written += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    // _exit does not write out stdio buffers, so what the worker printed would be lost without
    // this.
    std::fflush(nullptr);
    ::_exit(status);
}

// A forked child as the parent sees it: `fd` is the read end of its pipe, `job` the index into
// both jobs and runs, `received` the JSON text so far. Finish closes the descriptor and reaps the
// process.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    size_t job = 0;
    std::string received;
    std::chrono::steady_clock::time_point started;
};

// Takes the raw status from waitpid, which only the W macros can read; it is not an exit code in
// itself. A worker that left with 3 gives "the worker exited with code 3".
std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = ::strsignal(sig);
        return "the worker crashed (signal " + std::to_string(sig) + ", " + (name ? name : "?") + ")";
    }
    if (WIFEXITED(status)) return "the worker exited with code " + std::to_string(WEXITSTATUS(status));
    return "the worker ended in an unknown way";
}

// The progress line: jobs done of all, the time since the start and what is being played.
class JobProgress {
public:
    // `out` may be null, and the drawing methods then do nothing. The catalogue pointer is kept by
    // reference, so the caller's must outlive this object.
    JobProgress(std::ostream* out, int total, const std::shared_ptr<LevelDataContainer>& catalogue)
        : _out(out), _total(total), _catalogue(catalogue), _started(std::chrono::steady_clock::now()) {}

    void Draw(int done, const AutoplayJob& job) const {
        if (!_out) return;
        LevelData* level = _catalogue->GetLevelData(job.level);
        Draw(done, level ? level->name() : std::to_string(job.level));
    }
    void Draw(int done, const std::string& what) const {
        if (!_out) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
        AutoplayProgress::Draw(*_out, done, _total, elapsed, what);
    }
    void End(int done) const {
        if (!_out) return;
        Draw(done, "done");
        *_out << "\n";
    }

private:
    std::ostream* _out;
    int _total;
    const std::shared_ptr<LevelDataContainer>& _catalogue;
    std::chrono::steady_clock::time_point _started;
};

// The jobs played one after the other in this process, in one temporary data folder; false,
// with every run failed, when there is no such folder.
bool PlayInProcess(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                   const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                   const JobProgress& progress, int& done) {
    // All jobs share this process, so a crash in one ends the whole session, and the job timeout
    // plays no part here.
    TemporaryDataFolder folder("huddle-autoplay");
    if (folder.path.empty()) {
        for (size_t i = 0; i < jobs.size(); ++i)
            runs[i] = FailedRun(jobs[i], "no temporary data folder could be made");
        return false;
    }
    // Declared after the folder and so ended before it: the folder outlasts its use as the data
    // folder.
    DataFolderScope scope(folder.path);
    for (size_t i = 0; i < jobs.size(); ++i) {
        progress.Draw(done, jobs[i]);
        runs[i] = PlayJob(jobs[i], options, catalogue);
        ++done;
    }
    return true;
}

// The jobs played by up to `options.jobs` forked workers at once, each sending its run back
// through a pipe; a worker that sends nothing within the job timeout is stopped.
class WorkerPool {
public:
    // Keeps references to the caller's jobs, runs and counter. `runs` must already hold one slot
    // per job, as results are written by index.
    WorkerPool(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
               const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
               const JobProgress& progress, int& done)
        : _jobs(jobs),
          _options(options),
          _catalogue(catalogue),
          _runs(runs),
          _progress(progress),
          _done(done),
          _timeout(options.jobTimeoutSeconds) {}

    void Run() {
        std::fflush(nullptr);  // nothing buffered is written twice by the workers
        // The inner loop ends because StartNext moves `_next` on whether it starts a worker or
        // fails the job. The pool needs `options.jobs` of at least 1, which PlayJobs sees to: with
        // 0 nothing would start and this loop would spin.
        while (_next < _jobs.size() || !_active.empty()) {
            while (_next < _jobs.size() && static_cast<int>(_active.size()) < _options.jobs) StartNext();
            // Empty here when every start failed. The condition above is then asked again, as
            // there is nothing to poll.
            if (_active.empty()) continue;
            if (!Poll()) break;
        }
    }

private:
    // Forks a worker for the next job; a job no worker can be started for is a failed run.
    void StartNext() {
        int fds[2];
        if (::pipe(fds) != 0) {
            Fail(std::string("no pipe to a worker: ") + std::strerror(errno));
            return;
        }
        // From here on two processes run this code. The child enters WorkerMain and does not
        // return, so all that follows the branch is the parent's.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The fork copied the parent's read ends of the other workers' pipes. The child has no
            // use for them, and a copy left open would keep such a pipe's reading side alive after
            // the parent closed its own.
            for (const Worker& w : _active) ::close(w.fd);
            WorkerMain(fds[1], _jobs[_next], _options, _catalogue);
        }
        ::close(fds[1]);
        // The parent has closed its write end by now, fork or no fork. A pipe reaches its end only
        // when no writer is left, so with that copy open, read in Poll would not return 0; closing
        // it before the next fork also keeps later workers from inheriting it.
        if (pid < 0) {
            ::close(fds[0]);
            Fail(std::string("no worker could be started: ") + std::strerror(errno));
            return;
        }
        Worker w;
        w.pid = pid;
        w.fd = fds[0];
        w.job = _next++;
        w.started = std::chrono::steady_clock::now();
        _active.push_back(std::move(w));
    }

    // For a job that got no worker, so it works on `_next`. It moves both counters itself, as
    // Finish will not be called for this job.
    void Fail(const std::string& why) {
        _runs[_next] = FailedRun(_jobs[_next], why);
        ++_next;
        ++_done;
    }

    // Waits for the workers' output (at most a second, or until the nearest timeout), reads
    // what came and finishes the workers that ended or hung; false when polling failed.
    bool Poll() {
        // Filled in the order of `_active`, so that polls[i] belongs to _active[i] in the loop
        // below.
        std::vector<pollfd> polls;
        auto now = std::chrono::steady_clock::now();
        double wait = 1.0;
        for (const Worker& w : _active) {
            polls.push_back({w.fd, POLLIN, 0});
            // The time left until the nearest timeout: with a limit of 120 s and a worker started
            // 119.75 s ago, 0.25 s.
            wait = std::min(wait, std::chrono::duration<double>(_timeout - (now - w.started)).count());
        }
        // poll counts whole milliseconds, so one is added for the fraction cut off: 0.25 s becomes
        // 251, just past the deadline. A worker long overdue would give a negative number, which
        // poll takes as waiting without end; max makes it 0.
        int ready = ::poll(polls.data(), polls.size(), std::max(0, static_cast<int>(wait * 1000) + 1));
        // A signal during the wait is no failure; the loop below still runs and checks the
        // timeouts.
        if (ready < 0 && errno != EINTR) return false;
        now = std::chrono::steady_clock::now();
        // Goes from the back, because erasing entry i moves only entries already dealt with and
        // keeps the lower indexes matched with `polls`.
        for (size_t i = _active.size(); i-- > 0;) {
            Worker& w = _active[i];
            bool ended = false;
            std::string forced;
            // A worker that has closed its end may show only POLLHUP, so that must lead to a read
            // too. Data still in the pipe comes first, then 0 marks the end. One read per round is
            // enough, as poll reports what is left the next time.
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                ssize_t n = ::read(w.fd, buffer, sizeof buffer);
                if (n > 0)
                    w.received.append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR)
                    ended = true;
            }
            // Counted from the worker's start, whatever it has sent since. `ended` is tested
            // first, so a worker whose pipe closed in this same round is judged by its result and
            // not as hung.
            if (!ended && now - w.started > _timeout) {
                ::kill(w.pid, SIGKILL);
                forced = "the worker hung: no result after " + Fixed(_options.jobTimeoutSeconds, 0) +
                         " s, so it was stopped";
                ended = true;
            }
            if (ended) {
                // `w` refers into `_active`, so the worker has to be finished before its entry is
                // erased.
                Finish(w, forced);
                _active.erase(_active.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        return true;
    }

    // Reaps the worker and reads its run (or the reason it has none).
    void Finish(Worker& w, const std::string& forcedError) {
        // The worker has closed its pipe, or been sent SIGKILL, by now. It still has to be waited
        // for, or it would stay behind as a zombie; the wait is repeated when a signal interrupts
        // it.
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(w.fd);
        const AutoplayJob& job = _jobs[w.job];
        AutoplayRun run;
        std::string error;
        // A forced stop comes first, since the status would only tell of the signal that stopped
        // it. The text is read only after an exit with 0, because a worker that failed may have
        // sent just part of it.
        if (!forcedError.empty()) {
            run = FailedRun(job, forcedError);
        } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            run = FailedRun(job, DescribeStatus(status));
        } else if (w.received.empty()) {
            run = FailedRun(job, "the worker sent no result");
        } else {
            // With exceptions turned off, broken text gives a discarded value. That is tested
            // first, so FromJson gets only text that parsed.
            json j = json::parse(w.received, nullptr, false);
            if (j.is_discarded() || !AutoplayRun::FromJson(j, run, error))
                run = FailedRun(job, "the worker's result could not be read (" + error + ")");
        }
        // Stored by job index and not by arrival, because workers end in any order and Report
        // counts on the order of the plan.
        _runs[w.job] = std::move(run);
        ++_done;
        _progress.Draw(_done, job);
    }

    const std::vector<AutoplayJob>& _jobs;
    const AutoplayOptions& _options;
    const std::shared_ptr<LevelDataContainer>& _catalogue;
    std::vector<AutoplayRun>& _runs;
    const JobProgress& _progress;
    int& _done;
    const std::chrono::duration<double> _timeout;
    std::vector<Worker> _active;
    // The first job not yet handed out; each job before it is in `_active` or already has its run.
    size_t _next = 0;
};

}  // namespace

std::vector<AutoplayRun> Autoplayer::PlayJobs(const std::vector<AutoplayJob>& jobs,
                                              const AutoplayOptions& options,
                                              std::shared_ptr<LevelDataContainer> catalogue,
                                              std::ostream* progress) {
    // One slot per job from the outset, since both ways of playing write their results by index.
    std::vector<AutoplayRun> runs(jobs.size());
    int done = 0;
    const JobProgress line(progress, static_cast<int>(jobs.size()), catalogue);
    // Zero or less means no workers at all; from 1 on, even a single job at a time is played in a
    // forked process.
    if (options.jobs <= 0) {
        if (!PlayInProcess(jobs, options, catalogue, runs, line, done)) return runs;
    } else {
        WorkerPool(jobs, options, catalogue, runs, line, done).Run();
    }
    line.End(done);
    return runs;
}

// Expects the runs of one level and one policy and does not check this; ReportsOf does the
// sorting. Failed runs count in `runs`, and so in the win rate, like the others.
AutoplayLevelReport Autoplayer::Summarize(int level, const std::string& name,
                                          const std::vector<AutoplayRun>& runs) {
    AutoplayLevelReport report;
    report.level = level;
    report.name = name;
    double movesSum = 0;
    int notWon = 0;
    for (const AutoplayRun& run : runs) {
        ++report.runs;
        report.gameSeconds += run.gameSeconds;
        report.wallSeconds += run.wallSeconds;
        switch (run.outcome) {
            case AutoplayOutcome::Won:
                ++report.wins;
                movesSum += run.movesLeft;
                ++report.movesLeft[run.movesLeft];
                ++report.stars[run.stars];
                break;
            case AutoplayOutcome::Stuck:
                ++report.stuck;
                break;
            case AutoplayOutcome::TimedOut:
                ++report.timedOut;
                break;
            case AutoplayOutcome::Failed:
                ++report.failed;
                report.failures.emplace_back(run.seed, run.error);
                break;
            case AutoplayOutcome::Lost:
                break;
        }
        // Holds the seed of every run that was not won, so stuck, timed out and failed ones as
        // well as lost ones.
        if (run.outcome != AutoplayOutcome::Won) report.lostSeeds.push_back(run.seed);
        // Failed runs never recorded their objectives, and counting them would pull the means
        // down. Lost runs with 4, 0 and 2, 3 left give 3 and 1.5; a failed third run in the
        // divisor would make that 2 and 1.
        if (run.outcome != AutoplayOutcome::Won && run.outcome != AutoplayOutcome::Failed) {
            // The list grows to the longest one seen; sums already made stay, and new places begin
            // at 0.
            report.objectivesLeftWhenNotWon.resize(
                std::max(report.objectivesLeftWhenNotWon.size(), run.objectivesLeft.size()), 0.0);
            for (size_t i = 0; i < run.objectivesLeft.size(); ++i)
                report.objectivesLeftWhenNotWon[i] += run.objectivesLeft[i];
            ++notWon;
        }
    }
    report.winRate = report.runs > 0 ? static_cast<double>(report.wins) / report.runs : 0;
    report.movesLeftMean = report.wins > 0 ? movesSum / report.wins : 0;
    for (double& left : report.objectivesLeftWhenNotWon) left /= std::max(1, notWon);
    report.gameSecondsMean = report.runs > 0 ? report.gameSeconds / report.runs : 0;
    return report;
}

// An empty list means all levels from 0 to Count() - 1. PlanJobs and Report both ask here, so what
// is played and what is reported are the same levels.
std::vector<int> Autoplayer::LevelsOf(const AutoplayOptions& options, const LevelDataContainer& catalogue) {
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int i = 0; i < catalogue.Count(); ++i) levels.push_back(i);
    return levels;
}

namespace {

// Goes level by level and gives each the same seeds: levels 3 and 5 with two runs from seed 10
// make (3, 10), (3, 11), (5, 10), (5, 11). The same boards of chance thus serve both policies.
std::vector<AutoplayJob> JobsOf(const std::vector<int>& levels, const AutoplayOptions& options,
                                AutoplayPolicy policy) {
    std::vector<AutoplayJob> jobs;
    for (int index : levels)
        for (int r = 0; r < options.runs; ++r)
            jobs.push_back({index, options.seed + static_cast<uint32_t>(r), policy});
    return jobs;
}

// One report per entry of `levels`, in that order. Runs are picked by level and policy, so `runs`
// may hold both policies mixed; a level without runs still gets a report.
std::vector<AutoplayLevelReport> ReportsOf(const std::vector<int>& levels,
                                           const std::vector<AutoplayRun>& runs, AutoplayPolicy policy,
                                           const LevelDataContainer& catalogue) {
    std::vector<AutoplayLevelReport> reports;
    for (int index : levels) {
        std::vector<AutoplayRun> mine;
        for (const AutoplayRun& run : runs)
            if (run.level == index && run.policy == policy) mine.push_back(run);
        LevelData* level = catalogue.GetLevelData(index);
        reports.push_back(Autoplayer::Summarize(index, level ? level->name() : "", mine));
    }
    return reports;
}

}  // namespace

// For callers that want the reports themselves: it plays only the options' own policy, checks no
// options and writes no files. `catalogue` must not be null.
std::vector<AutoplayLevelReport> Autoplayer::PlayLevels(const AutoplayOptions& options,
                                                        std::shared_ptr<LevelDataContainer> catalogue,
                                                        std::ostream* progress) {
    const std::vector<int> levels = LevelsOf(options, *catalogue);
    std::vector<AutoplayRun> runs =
        PlayJobs(JobsOf(levels, options, options.run.policy), options, catalogue, progress);
    for (const AutoplayRun& run : runs)
        if (run.outcome == AutoplayOutcome::Failed)
            Log::Error("Autoplay: level {0}, seed {1}: {2}.", run.level, run.seed, run.error);
    return ReportsOf(levels, runs, options.run.policy, *catalogue);
}

json Autoplayer::ScenarioOf(const AutoplayRun& run) {
    json actions = json::array();
    actions.push_back({{"at", run.playAt}, {"play", run.level}});
    for (const AutoplayTap& tap : run.tapLog)
        actions.push_back({{"at", tap.at}, {"tapScreen", {tap.point.x, tap.point.y}}});
    // The seed is written in the signed form StartFreshRun was given, so 4294967295 appears as -1.
    // The script ends at the scene time at which the run did.
    return {{"randomSeed", static_cast<int32_t>(run.seed)}, {"actions", actions}, {"until", run.endAt}};
}

json Autoplayer::ReportJson(const std::vector<AutoplayLevelReport>& reports, AutoplayPolicy policy) {
    json levels = json::array();
    // The speed is the ratio of the sums, so long levels weigh more: 600 game seconds in 3 and 100
    // in 1 give 700 / 4 = 175, not the mean of 200 and 100.
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        levels.push_back(r.ToJson());
        game += r.gameSeconds;
        wall += r.wallSeconds;
    }
    return {{"policy", ToString(policy)}, {"levels", levels}, {"sim_speed", wall > 0 ? game / wall : 0}};
}

// Returns the exit code: 2 for a missing catalogue, refused options or an output file that could
// not be written, 1 when a run failed, 0 otherwise. Levels lost or stuck are results and do not
// change it.
int Autoplayer::Run(const AutoplayOptions& options, std::ostream& out) {
    std::shared_ptr<LevelDataContainer> catalogue = LevelAssetLoader::LoadCatalogueOrLog();
    if (!catalogue || !CheckOptions(options, *catalogue)) return 2;
    // The game's own warnings (refused queue offers and the like) are part of normal play; a
    // long session would bury the report under them. They are counted, and the errors listed
    // once each at the end.
    if (!options.verbose) Log::SetConsole(false);
    const std::vector<AutoplayJob> jobs = PlanJobs(options, *catalogue);
    const auto wallStart = std::chrono::steady_clock::now();
    // Progress goes to std::cerr and the report to `out`, so the two can be sent to different
    // places.
    std::vector<AutoplayRun> runs =
        PlayJobs(jobs, options, catalogue, options.progress ? &std::cerr : nullptr);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Turned on again before Report, which logs its own errors when a file cannot be written.
    if (!options.verbose) Log::SetConsole(true);
    return Report(runs, options, *catalogue, {options.jobs, elapsed}, out);
}

bool Autoplayer::CheckOptions(const AutoplayOptions& options, const LevelDataContainer& catalogue) {
    for (int index : options.levels) {
        if (!catalogue.GetLevelData(index)) {
            Log::Error("Autoplay: there is no level {0}; the catalogue holds levels 0 to {1}.", index,
                       catalogue.GetLastIndex());
            return false;
        }
    }
    if (options.runs < 1) {
        Log::Error("Autoplay: --runs must be at least 1.");
        return false;
    }
    // The scenario is made from a single run. An empty level list stands for the whole catalogue,
    // so it is refused here even if that holds one level.
    if (!options.scenarioOutFile.empty() && (options.levels.size() != 1 || options.runs != 1)) {
        Log::Error("Autoplay: --scenario-out writes one run: give one --level and --runs 1.");
        return false;
    }
    return true;
}

// Jobs of the chosen policy come first, and Report relies on it for the scenario. Two levels with
// 50 runs make 100 jobs, or 200 when a page is asked for.
std::vector<AutoplayJob> Autoplayer::PlanJobs(const AutoplayOptions& options,
                                              const LevelDataContainer& catalogue) {
    const std::vector<int> levels = LevelsOf(options, catalogue);
    std::vector<AutoplayJob> jobs = JobsOf(levels, options, options.run.policy);
    // The page shows both players side by side.
    const AutoplayPolicy other =
        options.run.policy == AutoplayPolicy::Greedy ? AutoplayPolicy::Random : AutoplayPolicy::Greedy;
    if (!options.htmlFile.empty())
        for (const AutoplayJob& job : JobsOf(levels, options, other)) jobs.push_back(job);
    return jobs;
}

int Autoplayer::Report(const std::vector<AutoplayRun>& runs, const AutoplayOptions& options,
                       const LevelDataContainer& catalogue, const AutoplayTiming& timing, std::ostream& out) {
    const std::vector<int> levels = LevelsOf(options, catalogue);
    const bool both = !options.htmlFile.empty();
    const double elapsed = timing.wallSeconds;
    // Merged by text over all runs, so an error seen in forty of them prints once, with the sum of
    // its counts.
    std::map<std::string, int> errors;
    int warnings = 0;
    for (const AutoplayRun& run : runs) {
        for (auto& [text, count] : run.errorLines) errors[text] += count;
        warnings += run.warningLines;
    }
    for (auto& [text, count] : errors) std::cerr << "[error] " << text << " (" << count << "×)\n";
    if (warnings > 0 && !options.verbose)
        std::cerr << warnings << " warning lines during play (--verbose shows them)\n";
    for (const AutoplayRun& run : runs)
        if (run.outcome == AutoplayOutcome::Failed)
            std::cerr << "[error] Autoplay: level " << run.level << ", seed " << run.seed << " ("
                      << ToString(run.policy) << "): " << run.error << ".\n";
    std::vector<AutoplayLevelReport> reports = ReportsOf(levels, runs, options.run.policy, catalogue);
    // The first run is one of the chosen policy, because PlanJobs lists those jobs first.
    if (!options.scenarioOutFile.empty() && !runs.empty()) {
        std::string error;
        if (!Files::WriteWhole(options.scenarioOutFile, ScenarioOf(runs.front()).dump(2) + "\n", error)) {
            Log::Error("Autoplay: cannot write the scenario: {0}.", error);
            return 2;
        }
    }
    if (both) {
        // Taken in a fixed order whichever policy was chosen, as AutoplayHtml tells the two apart
        // by their place.
        std::vector<AutoplayLevelReport> greedy = ReportsOf(levels, runs, AutoplayPolicy::Greedy, catalogue);
        std::vector<AutoplayLevelReport> random = ReportsOf(levels, runs, AutoplayPolicy::Random, catalogue);
        std::string error;
        if (!Files::WriteWhole(options.htmlFile, AutoplayHtml(greedy, random, options), error)) {
            Log::Error("Autoplay: cannot write the page: {0}.", error);
            return 2;
        }
    }
    // Counted over all runs, so a failure under the page's second policy changes the exit code
    // too.
    const auto failedRuns = std::count_if(
        runs.begin(), runs.end(), [](const AutoplayRun& r) { return r.outcome == AutoplayOutcome::Failed; });
    // In this form the table is left out, so `out` gets one line of JSON and nothing else.
    if (options.json) {
        json report = ReportJson(reports, options.run.policy);
        report["jobs"] = timing.workers;
        report["wall_seconds"] = elapsed;
        out << report.dump() << "\n";
        return failedRuns > 0 ? 1 : 0;
    }
    // These widths must match those of the rows below. setw holds for the next item only and so is
    // repeated, while left and right stay until changed.
    out << std::left << std::setw(6) << "level" << std::setw(10) << "name" << std::right << std::setw(5)
        << "runs" << std::setw(6) << "wins" << std::setw(7) << "win%" << std::setw(10) << "moves"
        << std::setw(12) << "stars 1/2/3" << std::setw(9) << "game s" << std::setw(8) << "wall s"
        << "  moves left at the win\n";
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        // A star count that no run reached has no entry, and at() would throw for it, hence the
        // count() first.
        std::string stars = std::to_string(r.stars.count(1) ? r.stars.at(1) : 0) + "/" +
                            std::to_string(r.stars.count(2) ? r.stars.at(2) : 0) + "/" +
                            std::to_string(r.stars.count(3) ? r.stars.at(3) : 0);
        // Lists each number of moves left with how often it came: two wins with 3 left and one
        // with 7 give 3×2 and 7×1. Notes on the runs not won follow it.
        std::string spread;
        for (auto& [moves, count] : r.movesLeft)
            spread += std::to_string(moves) + "×" + std::to_string(count) + " ";
        if (r.wins < r.runs && !r.objectivesLeftWhenNotWon.empty()) {
            spread += "(left when not won:";
            for (double left : r.objectivesLeftWhenNotWon) spread += " " + Fixed(left, 1);
            spread += ") ";
        }
        if (r.stuck) spread += "(stuck " + std::to_string(r.stuck) + ") ";
        if (r.timedOut) spread += "(timed out " + std::to_string(r.timedOut) + ") ";
        out << std::left << std::setw(6) << r.level << std::setw(10) << r.name << std::right << std::setw(5)
            << r.runs << std::setw(6) << r.wins << std::setw(7) << Fixed(100 * r.winRate, 0) << std::setw(10)
            << (r.wins ? Fixed(r.movesLeftMean, 1) : std::string("-")) << std::setw(12) << stars
            << std::setw(9) << Fixed(r.gameSecondsMean, 1) << std::setw(8) << Fixed(r.wallSeconds, 2) << "  "
            << spread << "\n";
        game += r.gameSeconds;
        wall += r.wallSeconds;
    }
    // Wall seconds are summed over the runs, so the speed is that of one process: four workers
    // busy for 10 s each make 40 wall seconds, though the session took about 10.
    out << "policy " << ToString(options.run.policy) << ", sim speed " << Fixed(wall > 0 ? game / wall : 0, 0)
        << " game seconds per wall second in one process; " << runs.size() << " runs in " << Fixed(elapsed, 1)
        << " s with "
        << (timing.workers > 0 ? std::to_string(timing.workers) + " workers" : std::string("no workers"))
        << "\n";
    // A run whose jobs failed (a crashed or stopped worker) is not a result.
    return failedRuns > 0 ? 1 : 0;
}

// Finds the tap the greedy policy would make on the board as it is now, without making it or
// waiting for calm. `point` is set only when the result is true.
bool SuggestTap(const Game& game, Orbel::Vector2& point) {
    const LevelController* level = game.levelController();
    if (!level || level->IsClearingLevelAfterWin()) return false;
    // The fixed seed makes ties fall the same way, so asking again about an unchanged board names
    // the same card.
    Random rng(1);
    CardBase* target = ChooseTap(*level, AutoplayPolicy::Greedy, rng);
    if (!target) return false;
    point = game.TapPointOf(target);
    return true;
}
