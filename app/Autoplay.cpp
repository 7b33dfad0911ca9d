#include "app/Autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "app/Game.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;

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

constexpr float FRAME_SECONDS = 1.0f / 60.0f;

bool IsOnBoard(const CardBase* card) {
    return card && !card->IsDestroyed() && card->gameObject()->activeInHierarchy();
}

int CountDefaults(const std::vector<CardBase*>& group) {
    return static_cast<int>(std::count_if(
        group.begin(), group.end(), [](const CardBase* c) { return c->Data().type == CardType::Default; }));
}

struct Candidate {
    std::vector<CardBase*> targets;  // the cards of the group a tap may land on
    int defaults = 0;
    bool explosive = false;
};

// Every tappable group on the board: one per connected same-colour group of default cards (any
// of its default cards starts the same match) and one per interactable explosive.
std::vector<Candidate> FindCandidates(const LevelController& level) {
    std::vector<Candidate> out;
    std::unordered_set<const CardBase*> seen;
    for (CardBase* card : level.Cards()) {
        if (!IsOnBoard(card) || !card->IsInteractable()) continue;
        if (card->Data().type == CardType::Default) {
            if (seen.count(card)) continue;
            Candidate c;
            for (CardBase* member : card->CreateMatchGroup()) {
                if (member->Data().type != CardType::Default) continue;
                ++c.defaults;
                seen.insert(member);
                if (member->IsInteractable()) c.targets.push_back(member);
            }
            if (c.targets.empty()) c.targets.push_back(card);
            out.push_back(std::move(c));
        } else if (card->IsExplosive()) {
            Candidate c;
            c.explosive = true;
            c.defaults = CountDefaults(card->CreateMatchGroup());
            c.targets.push_back(card);
            out.push_back(std::move(c));
        }
    }
    return out;
}

template <typename T>
const T& Pick(Random& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(rng.Next(static_cast<int32_t>(items.size())))];
}

// The card to tap, or none when nothing on the board would start a match.
CardBase* ChooseTap(const LevelController& level, AutoplayPolicy policy, Random& rng) {
    std::vector<Candidate> candidates = FindCandidates(level);
    const int minMatch = level.minMatchCount;
    std::vector<const Candidate*> pool;
    if (policy == AutoplayPolicy::Random) {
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
        int best = -1;
        for (const Candidate& c : candidates)
            if (eligible(c)) best = std::max(best, c.defaults);
        for (const Candidate& c : candidates)
            if (eligible(c) && c.defaults == best) pool.push_back(&c);
    }
    if (pool.empty()) return nullptr;
    const Candidate* chosen = Pick(rng, pool);
    return Pick(rng, chosen->targets);
}

bool AnyMerging(const LevelController& level) {
    for (CardBase* card : level.Cards()) {
        if (!IsOnBoard(card)) continue;
        if (card->IsExplosive()) {
            if (auto* e = dynamic_cast<CardExplosive*>(card); e && e->IsMerging()) return true;
        } else if (card->Data().type == CardType::Lock || card->Data().type == CardType::Key) {
            if (auto* k = dynamic_cast<CardLockKey*>(card); k && k->IsMerging()) return true;
        }
    }
    return false;
}

void DrawProgress(std::ostream& out, int done, int total, const std::string& what) {
    const int width = 30;
    int filled = total > 0 ? done * width / total : width;
    out << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] " << done << "/"
        << total << " " << what << "   " << std::flush;
}

std::string Fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

}  // namespace

int Autoplayer::StarsForMovesLeft(int movesLeft) {
    if (movesLeft <= 0) return 1;
    if (movesLeft <= 2) return 2;
    return 3;
}

AutoplayRun Autoplayer::PlayOnce(int levelIndex, const AutoplayRunOptions& options,
                                 std::shared_ptr<LevelDataContainer> catalogue) {
    AutoplayRun run;
    // Each run starts from a fresh store, input state, clock and shared random source, so its
    // result depends on its seed alone.
    Prefs::DeleteAll();
    TapInput::Reset();
    Application::UseVirtualClock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    SharedRandom::Seed(static_cast<int32_t>(options.seed));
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

    // What the run listens to, in one list so that it can leave in one go.
    int pendingMatches = 0;
    bool moveCounted = false;
    CardBase* clicked = nullptr;
    GameState endState = GameState::None;
    int movesAtWin = 0;
    Subscriptions listening;
    listening += GameManager::GameStateChanged.Subscribe([&](GameState s) {
        if (s == GameState::EndWin || s == GameState::EndLose) {
            endState = s;
            if (LevelData* current = LevelManager::CurrentLevelData())
                movesAtWin = current->RemainingMoveCount();
        }
    });
    listening += LevelController::OnPrepareToDespawnCard.Subscribe([&](CardBase*) { ++pendingMatches; });
    listening += LevelController::OnCardMatchPostAnimation.Subscribe(
        [&](CardBase*, CardMatchData) { --pendingMatches; });
    listening += LevelData::MoveCountUpdated.Subscribe([&](int) { moveCounted = true; });
    listening += PlayerController::OnClickedCard.Subscribe([&](CardBase* c) { clicked = c; });

    Scene& scene = game->scene();
    LevelController& controller = *game->levelController();
    game->Tick(FRAME_SECONDS);  // start-up: the home screen with the last played level behind it
    HomeLevelSelector::ClickedPlayButton.Raise(level);
    if (GameManager::CurrentState() != GameState::InGame || LevelManager::CurrentLevelData() != level) {
        run.error = "the play button did not start level " + std::to_string(levelIndex);
        listening.Clear();
        return run;
    }

    const double start = scene.time().time;
    double lastProgress = start;  // last accepted tap, or last moment the board was busy
    double busySince = -1;        // since when the board has not been calm
    double tapAt = -1;            // when the next tap goes, once the board is calm
    run.outcome = AutoplayOutcome::TimedOut;
    for (;;) {
        if (endState != GameState::None) {
            run.outcome = endState == GameState::EndWin ? AutoplayOutcome::Won : AutoplayOutcome::Lost;
            break;
        }
        const double now = scene.time().time;
        if (now - start >= options.maxGameSeconds) break;
        LevelData* current = LevelManager::CurrentLevelData();
        // No taps once the level is decided: the win clear runs, or the last move is spent.
        const bool decided =
            controller.IsClearingLevelAfterWin() || !current || current->RemainingMoveCount() <= 0;
        if (!decided) {
            const bool calm =
                pendingMatches <= 0 && controller.ExplosionQueue().empty() && !AnyMerging(controller);
            if (calm) {
                busySince = -1;
            } else {
                if (busySince < 0) busySince = now;
                lastProgress = now;
            }
            // A board that stays busy too long (an explosive that never comes to rest) gets
            // its tap anyway.
            if (calm || now - busySince >= options.calmCapSeconds) {
                if (tapAt < 0) tapAt = now + rng.NextDouble() * options.maxTapJitterSeconds;
                if (now >= tapAt) {
                    tapAt = -1;
                    if (CardBase* target = ChooseTap(controller, options.policy, rng)) {
                        moveCounted = false;
                        clicked = nullptr;
                        TapInput::InjectTap(game->TapPointOf(target));
                        ++run.taps;
                        if (moveCounted) {
                            ++run.acceptedTaps;
                            lastProgress = now;
                            // A tapped explosive announced its match itself.
                            if (clicked && !clicked->IsExplosive()) ++pendingMatches;
                        }
                    } else if (calm && now - lastProgress >= options.stuckSeconds) {
                        run.outcome = AutoplayOutcome::Stuck;
                        break;
                    }
                }
            } else {
                tapAt = -1;
            }
        }
        game->Tick(FRAME_SECONDS);
    }
    run.gameSeconds = scene.time().time - start;
    if (run.outcome == AutoplayOutcome::Won) {
        run.movesLeft = movesAtWin;
        run.stars = StarsForMovesLeft(movesAtWin);
    } else if (LevelData* current = LevelManager::CurrentLevelData()) {
        run.movesLeft = current->RemainingMoveCount();
    }
    if (LevelData* current = LevelManager::CurrentLevelData(); current && current->ObjectivesController())
        for (const auto& objective : current->ObjectivesController()->_objectives)
            run.objectivesLeft.push_back(objective ? std::max(0, objective->Remaining()) : 0);
    listening.Clear();
    game.reset();
    TapInput::Reset();
    return run;
}

json AutoplayLevelReport::ToJson() const {
    json movesJson = json::object();
    for (auto& [moves, count] : movesLeft) movesJson[std::to_string(moves)] = count;
    json starsJson = {{"1", 0}, {"2", 0}, {"3", 0}};
    for (auto& [s, count] : stars) starsJson[std::to_string(s)] = count;
    return {{"level", level},
            {"name", name},
            {"runs", runs},
            {"wins", wins},
            {"win_rate", winRate},
            {"moves_left_mean", wins > 0 ? json(movesLeftMean) : json(nullptr)},
            {"moves_left", movesJson},
            {"stars", starsJson},
            {"objectives_left_when_not_won", objectivesLeftWhenNotWon},
            {"stuck", stuck},
            {"timed_out", timedOut},
            {"failed", failed},
            {"game_seconds_mean", gameSecondsMean},
            {"wall_seconds", wallSeconds},
            {"sim_speed", SimSpeed()}};
}

std::vector<AutoplayLevelReport> Autoplayer::PlayLevels(const AutoplayOptions& options,
                                                        std::shared_ptr<LevelDataContainer> catalogue,
                                                        std::ostream* progress) {
    std::vector<AutoplayLevelReport> reports;
    TemporaryDataFolder folder("huddle-autoplay");
    if (folder.path.empty()) {
        Log::Error("Autoplay: cannot make a temporary data folder.");
        return reports;
    }
    DataFolderScope scope(folder.path);
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int i = 0; i < catalogue->Count(); ++i) levels.push_back(i);
    const int total = static_cast<int>(levels.size()) * options.runs;
    int done = 0;
    for (int index : levels) {
        AutoplayLevelReport report;
        report.level = index;
        if (LevelData* level = catalogue->GetLevelData(index)) report.name = level->name();
        auto wallStart = std::chrono::steady_clock::now();
        double movesSum = 0;
        int notWon = 0;
        for (int r = 0; r < options.runs; ++r) {
            if (progress) DrawProgress(*progress, done, total, report.name);
            AutoplayRunOptions runOptions = options.run;
            runOptions.seed = options.seed + static_cast<uint32_t>(r);
            AutoplayRun run = PlayOnce(index, runOptions, catalogue);
            ++done;
            ++report.runs;
            report.gameSeconds += run.gameSeconds;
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
                    Log::Error("Autoplay: level {0}, seed {1}: {2}.", index, runOptions.seed, run.error);
                    break;
                case AutoplayOutcome::Lost:
                    break;
            }
            if (run.outcome != AutoplayOutcome::Won && run.outcome != AutoplayOutcome::Failed) {
                report.objectivesLeftWhenNotWon.resize(run.objectivesLeft.size(), 0.0);
                for (size_t i = 0; i < run.objectivesLeft.size(); ++i)
                    report.objectivesLeftWhenNotWon[i] += run.objectivesLeft[i];
                ++notWon;
            }
        }
        report.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        report.winRate = report.runs > 0 ? static_cast<double>(report.wins) / report.runs : 0;
        report.movesLeftMean = report.wins > 0 ? movesSum / report.wins : 0;
        for (double& left : report.objectivesLeftWhenNotWon) left /= std::max(1, notWon);
        report.gameSecondsMean = report.runs > 0 ? report.gameSeconds / report.runs : 0;
        reports.push_back(std::move(report));
    }
    if (progress) {
        DrawProgress(*progress, done, total, "done");
        *progress << "\n";
    }
    return reports;
}

json Autoplayer::ReportJson(const std::vector<AutoplayLevelReport>& reports, AutoplayPolicy policy) {
    json levels = json::array();
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        levels.push_back(r.ToJson());
        game += r.gameSeconds;
        wall += r.wallSeconds;
    }
    return {{"policy", ToString(policy)}, {"levels", levels}, {"sim_speed", wall > 0 ? game / wall : 0}};
}

int Autoplayer::Run(const AutoplayOptions& options, std::ostream& out) {
    std::shared_ptr<LevelDataContainer> catalogue = LevelAssetLoader::LoadCatalogueOrLog();
    if (!catalogue) return 2;
    for (int index : options.levels) {
        if (!catalogue->GetLevelData(index)) {
            Log::Error("Autoplay: there is no level {0}; the catalogue holds levels 0 to {1}.", index,
                       catalogue->GetLastIndex());
            return 2;
        }
    }
    if (options.runs < 1) {
        Log::Error("Autoplay: --runs must be at least 1.");
        return 2;
    }
    // The game's own warnings (refused queue offers and the like) are part of normal play; a
    // long session would bury the report under them. They are counted, and the errors listed
    // once each at the end.
    std::map<std::string, int> errors;
    int warnings = 0;
    if (!options.verbose) Log::SetConsole(false);
    int sink = Log::AddSink([&](const LogLine& line) {
        if (line.level == LogLevel::Error) ++errors[line.text];
        if (line.level == LogLevel::Warning) ++warnings;
    });
    std::vector<AutoplayLevelReport> reports =
        PlayLevels(options, catalogue, options.progress ? &std::cerr : nullptr);
    Log::RemoveSink(sink);
    if (!options.verbose) Log::SetConsole(true);
    for (auto& [text, count] : errors) std::cerr << "[error] " << text << " (" << count << "×)\n";
    if (warnings > 0 && !options.verbose)
        std::cerr << warnings << " warning lines during play (--verbose shows them)\n";
    if (options.json) {
        out << ReportJson(reports, options.run.policy).dump() << "\n";
        return 0;
    }
    out << std::left << std::setw(6) << "level" << std::setw(10) << "name" << std::right << std::setw(5)
        << "runs" << std::setw(6) << "wins" << std::setw(7) << "win%" << std::setw(10) << "moves"
        << std::setw(12) << "stars 1/2/3" << std::setw(9) << "game s" << std::setw(8) << "wall s"
        << "  moves left at the win\n";
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        std::string stars = std::to_string(r.stars.count(1) ? r.stars.at(1) : 0) + "/" +
                            std::to_string(r.stars.count(2) ? r.stars.at(2) : 0) + "/" +
                            std::to_string(r.stars.count(3) ? r.stars.at(3) : 0);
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
    out << "policy " << ToString(options.run.policy) << ", sim speed " << Fixed(wall > 0 ? game / wall : 0, 0)
        << " game seconds per wall second\n";
    return 0;
}
