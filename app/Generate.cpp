#include "app/Generate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/Autoplay.h"
#include "app/ContactSheet.h"
#include "app/LevelDryRun.h"
#include "app/LevelVariety.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ranges.h"
#include "engine/core/Resources.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelDataRandomizer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// A level's colours (its default-card spawn entries) as flags, and the entries by colour name.
constexpr std::pair<const char*, CardValue> COLOURS[] = {
    {"Blue", CardValue::Blue}, {"Yellow", CardValue::Yellow}, {"Pink", CardValue::Pink},
    {"Green", CardValue::Green}, {"Cyan", CardValue::Cyan},    {"Orange", CardValue::Orange},
    {"Red", CardValue::Red},   {"Purple", CardValue::Purple},
};

// The level's JSON with every shared spawn entry and objective written out, so that each can
// be changed on its own.
bool Inline(json& level, std::string& error) {
    for (const char* list : {"cardSpawnDatas", "objectives"}) {
        if (!level.contains(list)) continue;
        for (json& entry : level.at(list)) {
            // An entry that is a string names a shared asset; one that is already an object stays
            // as it is.
            if (!entry.is_string()) continue;
            const std::string folder = std::string(list) == "cardSpawnDatas" ? "levels/spawns/" : "levels/objectives/";
            std::optional<json> shared = Resources::TryLoad(folder + entry.get<std::string>(), error);
            if (!shared) return false;
            // The schema reference belongs to the shared asset as a whole file and has no place in
            // an entry inside a level.
            shared->erase("$schema");
            entry = *shared;
        }
    }
    return true;
}

CardValue ColoursOf(const json& level) {
    // Flags add up over the entries: a Blue and a Red entry give Blue | Red, and a repeated colour
    // changes nothing. A level without default cards gives None.
    CardValue colours = CardValue::None;
    for (const json& entry : level.value("cardSpawnDatas", json::array())) {
        const json& data = entry.at("cardData");
        if (data.value("type", "") != "Default") continue;
        for (const auto& [name, value] : COLOURS)
            if (data.value("value", "") == name) colours = colours | value;
    }
    return colours;
}

int Scaled(int value, double factor, int low, int high) {
    // Halves round away from zero before the clamp: 10 by 1.25 is 12.5 and becomes 13. Small
    // values may not move at all, as 1 by 1.3 rounds back to 1.
    return std::clamp(static_cast<int>(std::lround(value * factor)), low, high);
}

// One proposal from the base level.
json Propose(const json& base, Random& rng) {
    json level = base;
    // The draws below share one generator, so adding, removing or reordering one changes what a
    // given seed produces from there on.
    level["seed"] = rng.Next(1, 1000000);
    for (json& entry : level.at("cardSpawnDatas")) {
        const int chance = entry.value("spawnChance", 100);
        // A chance of 50 lands between 35 and 65. The floor of 1 keeps a rare entry from dropping
        // to zero.
        entry["spawnChance"] =
            Scaled(chance, LevelDataRandomizer::GetRandomRange(rng, 0.7, 1.3), 1, Ranges::MaxSpawnChance);
    }
    // A target of 20 lands between 16 and 25, and never falls below 1.
    for (json& objective : level.at("objectives"))
        objective["targetAmount"] = Scaled(objective.at("targetAmount").get<int>(),
                                           LevelDataRandomizer::GetRandomRange(rng, 0.8, 1.25), 1,
                                           Ranges::MaxTargetAmount);
    // Now and then one colour more: the base level's colours are kept without a draw, each
    // other member of the palette comes in on a low chance, and the first that came is added.
    const CardValue colours = ColoursOf(level);
    if (colours != CardValue::None) {
        const CardValue drawn = LevelDataRandomizer::GeneratePossibleValues(rng, colours, 0.08);
        for (const auto& [name, value] : COLOURS) {
            // Skips colours the level already has and those not drawn. The table's order decides
            // between several newcomers: with Pink and Red both drawn, Pink is added.
            if ((colours & value) == value || (drawn & value) != value) continue;
            if (drawn == CardValue::All) break;  // every bit: no single colour to add
            // Added after the chances were varied, so the new colour starts at exactly 100.
            level["cardSpawnDatas"].push_back({{"cardData", {{"type", "Default"}, {"value", name}}},
                                               {"spawnChance", 100}});
            break;
        }
    }
    return level;
}

// The environments of the assets folder, by name.
std::vector<std::string> EnvironmentNames() {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(Application::AssetsPath()) / "environments";
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        if (it->path().extension() == ".json" && Resources::IsPlainName(stem)) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The nearest of `others` to `traits`: its distance and name (infinity and empty when none).
std::pair<double, std::string> Nearest(const LevelTraits& traits,
                                       const std::vector<std::pair<std::string, LevelTraits>>& others) {
    std::pair<double, std::string> nearest{1e9, ""};
    for (const auto& [name, other] : others) {
        const double d = LevelDistance(traits, other);
        if (d < nearest.first) nearest = {d, name};
    }
    return nearest;
}

// What the candidate gives away before the first move (no objectives at all, or objectives the
// board meets while it spawns); empty when nothing.
std::string FreeObjectives(const json& level, const std::string& name) {
    if (level.value("objectives", json::array()).empty()) return "it has no objectives";
    json parsed = level;
    parsed.erase("$schema");
    LevelAssetLoader loader;
    std::string error;
    std::shared_ptr<LevelData> data = loader.ParseLevel(name, parsed, name + " (generated)", error);
    if (!data) return "it cannot be read: " + error;
    if (!LevelDryRun::CanCountBeforeFirstMove(*data)) return {};
    DryRunResult dry = LevelDryRun::Run(data);
    if (!dry.played) return "it cannot be played: " + dry.error;
    if (dry.counted.empty()) return {};
    return dry.counted.front().Field() + ": " + dry.counted.front().Describe();
}

// Per seed, the moves a player needed to win (0: not won with the moves it had).
struct Measurement {
    // Every run adds one entry to its policy's list, 0 for a loss or a failure, so a list's size
    // is the number of runs and serves as the divisor of the rate.
    std::vector<int> greedyNeeded, randomNeeded;
    int failed = 0;
};

bool InBand(double rate, double low, double high) {
    return rate >= low - 1e-9 && rate <= high + 1e-9;
}

double RateAt(const std::vector<int>& needed, int moves) {
    if (needed.empty()) return 0;
    // One long measurement answers for each smaller limit: needs of 5, 0, 9 and 12 at a limit of 9
    // count two wins, a rate of 0.5. The test for n > 0 keeps the unwon runs out.
    const auto wins = std::count_if(needed.begin(), needed.end(), [&](int n) { return n > 0 && n <= moves; });
    return static_cast<double>(wins) / static_cast<double>(needed.size());
}

// The catalogue the level is played in: on its own, or for a slot in its place in the bundled
// catalogue (replacing the level there, or after the last). A run's draws depend on what the
// game built before it (the level behind the home page), so this is how players will meet it
// and how the balance check will measure it. `index` is the level's place in it.
std::shared_ptr<LevelDataContainer> InPlace(const std::shared_ptr<LevelData>& data, int slot, LevelAssetLoader& loader,
                                            int& index, std::string& error) {
    index = 0;
    if (slot <= 0) return std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{data});
    std::shared_ptr<LevelDataContainer> bundled = loader.LoadCatalogue(error);
    if (!bundled) return nullptr;
    std::vector<std::shared_ptr<LevelData>> levels = bundled->LevelDatas();
    index = std::min(slot - 1, static_cast<int>(levels.size()));
    if (index < static_cast<int>(levels.size()))
        levels[static_cast<size_t>(index)] = data;
    else
        levels.push_back(data);
    auto catalogue = std::make_shared<LevelDataContainer>(levels);
    catalogue->SetBands(bundled->Bands());
    return catalogue;
}

// The runs of `jobs` on `catalogue`, the game's own lines kept off the console (the generator
// reports what it measured).
std::vector<AutoplayRun> PlayQuietly(const std::vector<AutoplayJob>& jobs, const GenerateOptions& options,
                                     const std::shared_ptr<LevelDataContainer>& catalogue) {
    AutoplayOptions play;
    play.jobs = options.jobs;
    Log::SetConsole(false);
    std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(jobs, play, catalogue, options.progress ? &std::cerr : nullptr);
    Log::SetConsole(true);
    return runs;
}

bool Measure(const json& level, const std::string& name, const GenerateOptions& options, Measurement& m,
             std::string& error) {
    json parsed = level;
    parsed.erase("$schema");
    LevelAssetLoader loader;
    std::shared_ptr<LevelData> data = loader.ParseLevel(name, parsed, name + " (generated)", error);
    if (!data) return false;
    int index = 0;
    std::shared_ptr<LevelDataContainer> catalogue = InPlace(data, options.slot, loader, index, error);
    if (!catalogue) return false;
    std::vector<AutoplayJob> jobs;
    for (AutoplayPolicy policy : {AutoplayPolicy::Greedy, AutoplayPolicy::Random})
        for (int r = 0; r < options.runs; ++r) jobs.push_back({index, static_cast<uint32_t>(1 + r), policy});
    std::vector<AutoplayRun> runs = PlayQuietly(jobs, options, catalogue);
    const int moves = level.at("maxMoveCount").get<int>();
    m = Measurement();
    for (const AutoplayRun& run : runs) {
        if (run.outcome == AutoplayOutcome::Failed) ++m.failed;
        const int needed = run.outcome == AutoplayOutcome::Won ? moves - run.movesLeft : 0;
        (run.policy == AutoplayPolicy::Greedy ? m.greedyNeeded : m.randomNeeded).push_back(needed);
    }
    if (m.failed > 0) {
        error = std::to_string(m.failed) + " runs failed";
        return false;
    }
    return true;
}

std::string WholePercent(double v) {
    return std::to_string(static_cast<int>(std::lround(100 * v))) + "%";
}

// The whole curve: every level of `catalogue` played by both players, each level and each
// stretch held to its band as the balance check holds them, and the stretches growing harder
// for the random player in order. Each finding has a key naming what it is about ("level 13
// greedy", "levels 9-16"), so that the curve with a new level can be told from the curve without.
struct CurveFinding {
    std::string key, text;
};
struct CurveCheck {
    bool played = false;
    std::vector<CurveFinding> findings;
    json report;
    bool Has(const std::string& key) const {
        return std::any_of(findings.begin(), findings.end(), [&](const CurveFinding& f) { return f.key == key; });
    }
};

CurveCheck CheckCurve(const std::shared_ptr<LevelDataContainer>& catalogue, const GenerateOptions& options,
                      std::string& error) {
    CurveCheck check;
    std::vector<AutoplayJob> jobs;
    for (int l = 0; l < catalogue->Count(); ++l)
        for (AutoplayPolicy policy : {AutoplayPolicy::Greedy, AutoplayPolicy::Random})
            for (int r = 0; r < options.runs; ++r) jobs.push_back({l, static_cast<uint32_t>(1 + r), policy});
    const std::vector<AutoplayRun> runs = PlayQuietly(jobs, options, catalogue);
    std::vector<int> greedyWins(static_cast<size_t>(catalogue->Count())), randomWins(greedyWins.size());
    for (const AutoplayRun& run : runs) {
        if (run.outcome == AutoplayOutcome::Failed) {
            error = "level " + std::to_string(run.level + 1) + ", seed " + std::to_string(run.seed) +
                    " could not be played: " + run.error;
            return check;
        }
        if (run.outcome == AutoplayOutcome::Won)
            ++(run.policy == AutoplayPolicy::Greedy ? greedyWins : randomWins)[static_cast<size_t>(run.level)];
    }
    check.played = true;
    auto find = [&check](std::string key, std::string text) { check.findings.push_back({std::move(key), std::move(text)}); };
    const double runsEach = options.runs;
    json levels = json::array();
    for (int l = 0; l < catalogue->Count(); ++l) {
        const DifficultyBand* band = catalogue->BandOf(l);
        const double greedy = greedyWins[static_cast<size_t>(l)] / runsEach,
                     random = randomWins[static_cast<size_t>(l)] / runsEach;
        const std::string number = "level " + std::to_string(l + 1);
        const std::string who = number + " (" + catalogue->GetLevelData(l)->name() + ")";
        levels.push_back({{"number", l + 1}, {"name", catalogue->GetLevelData(l)->name()}, {"greedy", greedy},
                          {"random", random}});
        if (!band) {
            find(number + " band", who + ": in no band of catalogue.json");
            continue;
        }
        if (greedy < band->greedyMin - 1e-9)
            find(number + " greedy", who + ": greedy " + WholePercent(greedy) + ", below its band's " +
                                         WholePercent(band->greedyMin));
        if (!InBand(random, band->randomLow, band->randomHigh))
            find(number + " random", who + ": random " + WholePercent(random) + ", outside its band's " +
                                         WholePercent(band->randomLow) + "-" + WholePercent(band->randomHigh));
    }
    json stretches = json::array();
    double before = 2;
    for (const DifficultyBand& band : catalogue->Bands()) {
        int wins = 0, played = 0;
        for (int n = band.first; n <= std::min(band.last, catalogue->Count()); ++n, played += options.runs)
            wins += randomWins[static_cast<size_t>(n - 1)];
        if (played == 0) continue;
        const double share = static_cast<double>(wins) / played;
        const std::string which = "levels " + std::to_string(band.first) + "-" + std::to_string(band.last);
        const bool holds = InBand(share, band.randomLow, band.randomHigh);
        if (!holds)
            find(which, which + ": random " + WholePercent(share) + " over the stretch, outside its band's " +
                            WholePercent(band.randomLow) + "-" + WholePercent(band.randomHigh));
        if (share > before + 1e-9)
            find(which + " order", which + ": random " + WholePercent(share) + ", easier than the stretch before (" +
                                       WholePercent(before) + ")");
        stretches.push_back({{"levels", {band.first, band.last}}, {"random", share}, {"holds", holds}});
        before = share;
    }
    json findings = json::array();
    for (const CurveFinding& f : check.findings) findings.push_back(f.text);
    check.report = {{"seeds", {1, options.runs}}, {"levels", levels}, {"stretches", stretches}, {"findings", findings}};
    return check;
}

// The move count at which both conditions hold, the random player nearest the band's middle;
// 0 when none does, with `harder` saying which way the level has to change.
int FitMoves(const Measurement& m, const GenerateOptions& options, int most, bool& harder) {
    int best = 0;
    double bestDistance = 1e9;
    const double middle = (options.randomLow + options.randomHigh) / 2;
    int greedyFrom = 0;
    for (int moves = 1; moves <= most; ++moves) {
        if (RateAt(m.greedyNeeded, moves) < options.greedyAtLeast) continue;
        if (!greedyFrom) greedyFrom = moves;
        const double random = RateAt(m.randomNeeded, moves);
        if (!InBand(random, options.randomLow, options.randomHigh)) continue;
        const double distance = std::fabs(random - middle);
        if (distance < bestDistance - 1e-9) {
            best = moves;
            bestDistance = distance;
        }
    }
    // No fit: too easy for the random player already where the greedy one first gets there, or
    // the greedy one never gets there, or the random one never reaches the band.
    harder = greedyFrom > 0 && RateAt(m.randomNeeded, greedyFrom) > options.randomHigh;
    return best;
}

void ScaleObjectives(json& level, double factor) {
    // Works on the current targets, so repeated calls compound: 20 by 0.75 gives 15, and again
    // gives 11.
    for (json& objective : level.at("objectives"))
        objective["targetAmount"] = Scaled(objective.at("targetAmount").get<int>(), factor, 1, Ranges::MaxTargetAmount);
}

json Rates(const Measurement& m, int moves) {
    auto side = [&](const std::vector<int>& needed) {
        const double rate = RateAt(needed, moves);
        // Turns the rate back into a count of wins; rounding removes the floating-point error of
        // the division.
        return json{{"wins", static_cast<int>(std::lround(rate * static_cast<double>(needed.size())))},
                    {"runs", needed.size()},
                    {"win_rate", rate}};
    };
    return {{"greedy", side(m.greedyNeeded)}, {"random", side(m.randomNeeded)}};
}

// A share as a percentage with one decimal where it has one ("25%", "33.3%").
std::string SharePercent(double v) {
    const long tenths = std::lround(1000 * v);
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + "%";
}

// With `runs` seeds a share of wins can only be a whole number of runs out of `runs`: false,
// with the steps nearest the band in `reason`, when none of them lies inside it.
bool BandIsReachable(const GenerateOptions& options, std::string& reason) {
    const int runs = options.runs;
    int below = -1, above = -1;
    for (int wins = 0; wins <= runs; ++wins) {
        const double rate = static_cast<double>(wins) / runs;
        if (InBand(rate, options.randomLow, options.randomHigh)) return true;
        if (rate < options.randomLow) below = wins;
        if (rate > options.randomHigh && above < 0) above = wins;
    }
    std::string steps;
    if (runs <= 10) {
        for (int wins = 0; wins <= runs; ++wins) steps += (wins ? ", " : "") + SharePercent(static_cast<double>(wins) / runs);
        steps = " (" + steps + ")";
    }
    std::string nearest;
    if (below >= 0) nearest = SharePercent(static_cast<double>(below) / runs);
    if (above >= 0) nearest += (nearest.empty() ? "" : " and ") + SharePercent(static_cast<double>(above) / runs);
    reason = "with --runs " + std::to_string(runs) + " the random player's share of wins moves in steps of " +
             SharePercent(1.0 / runs) + steps + ", and none lies in " + SharePercent(options.randomLow) + "-" +
             SharePercent(options.randomHigh) + " (the nearest are " + nearest + "): widen the band or change --runs";
    return false;
}

}  // namespace

bool ParseWinBand(const std::string& text, double& low, double& high, std::string& error) {
    std::istringstream in(text);
    double lo = 0, hi = 0;
    char dash = 0;
    std::string rest;
    // Reading a number, a character and a number splits 30-60 into its parts, and anything after
    // them, as in 30-60%, is refused. The lower bound, the upper bound and the order together keep
    // both values within 0 to 100.
    if (!(in >> lo >> dash >> hi) || dash != '-' || (in >> rest) || !(lo >= 0) || !(hi <= 100) || lo > hi) {
        error = "'" + text + "' is not LO-HI in percent with 0 <= LO <= HI <= 100 (for example 30-60)";
        return false;
    }
    // The results are fractions, 0.3 and 0.6 for 30-60, and are set only once the text has passed.
    low = lo / 100;
    high = hi / 100;
    return true;
}

int RunGenerate(const GenerateOptions& given, std::ostream& out) {
    GenerateOptions options = given;
    if (options.count < 1 || options.runs < 1 || options.outFolder.empty()) {
        Log::Error("Generate: give --count 1 or more, --runs 1 or more and an --out folder.");
        return 2;
    }
    std::shared_ptr<LevelDataContainer> catalogue = LevelAssetLoader::LoadCatalogueOrLog();
    if (!catalogue) return 2;
    std::string baseName = options.like;
    {
        std::string why;
        const int index = catalogue->FindLevel(options.like, why);
        if (index >= 0) {
            baseName = catalogue->GetLevelData(index)->name();
        } else if (!Resources::IsPlainName(baseName) ||
                   std::all_of(baseName.begin(), baseName.end(), ::isdigit)) {
            Log::Error("Generate: {0}.", why);
            return 2;
        }
    }
    if (options.bandOfBase) {
        // The band of the slot the level is meant for, else of its base.
        int index = options.slot > 0 ? options.slot - 1 : -1;
        if (options.slot <= 0)
            for (int i = 0; i < catalogue->Count(); ++i)
                if (catalogue->GetLevelData(i)->name() == baseName) index = i;
        const DifficultyBand* band = catalogue->BandOf(index);
        if (!band) {
            Log::Error("Generate: the catalogue sets no difficulty band for {0}; give --random-wins LO-HI or add "
                       "the band to catalogue.json.",
                       options.slot > 0 ? "slot " + std::to_string(options.slot) : baseName);
            return 2;
        }
        options.randomLow = band->randomLow;
        options.randomHigh = band->randomHigh;
        options.greedyAtLeast = band->greedyMin;
        out << "band of " << (options.slot > 0 ? "slot " + std::to_string(options.slot) : baseName) << " (levels " << band->first << "-" << band->last << "): random "
            << WholePercent(band->randomLow) << "-" << WholePercent(band->randomHigh) << ", greedy at least "
            << WholePercent(band->greedyMin) << "\n";
    }
    // No candidate and no seed can land between two steps of the measurement: refused before
    // anything is played
    // (the band given, or the catalogue's).
    std::string unreachable;
    if (!BandIsReachable(options, unreachable)) {
        Log::Error("Generate: the band cannot be met: {0}.", unreachable);
        return 2;
    }
    std::string error;
    std::optional<json> base = Resources::TryLoad("levels/" + baseName, error);
    if (!base || !base->is_object() || !base->contains("maxMoveCount") || !Inline(*base, error)) {
        Log::Error("Generate: the base level {0} cannot be read: {1}.", baseName,
                   error.empty() ? std::string("it is not a level") : error);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.outFolder, ec);
    if (ec) {
        Log::Error("Generate: cannot make the folder {0}: {1}.", options.outFolder, ec.message());
        return 2;
    }

    // What every new level must stand apart from: its base and the whole catalogue.
    std::vector<std::pair<std::string, LevelTraits>> others;
    for (const auto& level : catalogue->LevelDatas()) {
        std::string why;
        std::optional<json> j = Resources::TryLoad("levels/" + level->name(), why);
        if (j && j->is_object() && Inline(*j, why)) others.push_back({level->name(), LevelTraits::Of(*j)});
    }
    others.push_back({baseName, LevelTraits::Of(*base)});
    const std::vector<std::string> environments = EnvironmentNames();

    Random rng(static_cast<int32_t>(options.seed));
    const int baseMoves = base->at("maxMoveCount").get<int>();
    const int candidates = options.maxCandidates > 0 ? options.maxCandidates : 6 * options.count;
    int written = 0;
    std::vector<std::string> madeFiles;
    CurveCheck withoutIt;  // the catalogue's own curve, played once when a slot needs it
    for (int c = 0; c < candidates && written < options.count; ++c) {
        json level = Propose(*base, rng);
        if (options.vary) VaryLevel(level, rng, environments);
        const std::string name = baseName + "_s" + std::to_string(options.seed) + "_" + std::to_string(written + 1);
        const LevelTraits traits = LevelTraits::Of(level);
        const auto [distance, nearest] = Nearest(traits, others);
        if (distance < options.minDistance) {
            out << "candidate " << c + 1 << ": " << AutoplayFixed(distance, 2) << " from " << nearest << ", below "
                << AutoplayFixed(options.minDistance, 2) << "; dropped\n";
            continue;
        }
        // Nothing it asks for may be done before the player's first move.
        if (std::string free = FreeObjectives(level, name); !free.empty()) {
            out << "candidate " << c + 1 << ": " << free << "; dropped\n";
            continue;
        }
        int moves = 0;
        Measurement m;
        // Measured with room to spare, then fitted; at most three changes of the objectives.
        // The search stops early when scaling the objectives changes nothing (they are at
        // their limits): measuring the same level again cannot give another answer.
        std::string stopped;
        for (int attempt = 0; attempt < 4 && moves == 0 && stopped.empty(); ++attempt) {
            const int most = std::min(Ranges::MaxMoveCount, std::max(3 * baseMoves, 12));
            level["maxMoveCount"] = most;
            if (options.progress) std::cerr << "candidate " << c + 1 << ", try " << attempt + 1 << ":\n";
            if (!Measure(level, name, options, m, error)) {
                Log::Error("Generate: candidate {0} could not be played: {1}.", c + 1, error);
                break;
            }
            bool harder = false;
            moves = FitMoves(m, options, most, harder);
            if (moves != 0) break;
            const json before = level.at("objectives");
            ScaleObjectives(level, harder ? 1.3 : 0.75);
            if (level.at("objectives") == before) stopped = " (scaling its objectives changes nothing)";
        }
        if (moves == 0) {
            out << "candidate " << c + 1 << ": no move count fits the band" << stopped << "; dropped\n";
            continue;
        }
        // Played again at its own move count: the rates written are the ones measured there.
        level["maxMoveCount"] = moves;
        Measurement confirmed;
        if (!Measure(level, name, options, confirmed, error)) {
            Log::Error("Generate: candidate {0} could not be played: {1}.", c + 1, error);
            continue;
        }
        const double greedy = RateAt(confirmed.greedyNeeded, moves), random = RateAt(confirmed.randomNeeded, moves);
        if (greedy < options.greedyAtLeast || !InBand(random, options.randomLow, options.randomHigh)) {
            out << "candidate " << c + 1 << ": " << moves << " moves measured greedy " << WholePercent(greedy)
                << ", random " << WholePercent(random) << " on its own; dropped\n";
            continue;
        }
        // For a slot, the whole curve again with the level in its place.
        // A level that breaks the curve where the catalogue without it holds is dropped.
        json curve;
        if (options.slot > 0) {
            if (!withoutIt.played && !(withoutIt = CheckCurve(catalogue, options, error)).played) {
                Log::Error("Generate: the catalogue's curve could not be played: {0}.", error);
                return 2;
            }
            json parsed = level;
            parsed.erase("$schema");
            LevelAssetLoader loader;
            std::shared_ptr<LevelData> data = loader.ParseLevel(name, parsed, name + " (generated)", error);
            int index = 0;
            std::shared_ptr<LevelDataContainer> placed = data ? InPlace(data, options.slot, loader, index, error) : nullptr;
            CurveCheck check = placed ? CheckCurve(placed, options, error) : CurveCheck{};
            if (!check.played) {
                Log::Error("Generate: the curve with candidate {0} could not be played: {1}.", c + 1, error);
                continue;
            }
            int broken = 0;
            for (const CurveFinding& f : check.findings) broken += !withoutIt.Has(f.key);
            out << "candidate " << c + 1 << ": the curve with it in slot " << options.slot << " ("
                << placed->Count() << " levels, seeds 1-" << options.runs << "): "
                << (check.findings.empty() ? std::string("every level and stretch in its band")
                                           : std::to_string(check.findings.size()) + " outside, " +
                                                 std::to_string(broken) + " of them not without it")
                << "\n";
            for (const CurveFinding& f : check.findings)
                out << "  " << f.text << (withoutIt.Has(f.key) ? " (so without it too)" : "") << "\n";
            if (broken > 0) {
                out << "candidate " << c + 1 << ": the curve holds less well with it; dropped\n";
                continue;
            }
            curve = std::move(check.report);
            curve["slot"] = index + 1;
        }
        json file = {{"$schema", "../schema/level.schema.json"}};
        for (auto& [key, value] : level.items())
            if (key != "$schema") file[key] = value;
        json rates = Rates(confirmed, moves);
        rates["level"] = name;
        rates["like"] = baseName;
        rates["generator_seed"] = options.seed;
        rates["seeds"] = {1, options.runs};
        rates["random_band"] = {options.randomLow, options.randomHigh};
        rates["maxMoveCount"] = moves;
        rates["distance"] = distance;
        rates["nearest"] = nearest;
        if (!curve.is_null()) rates["curve"] = curve;
        // The level and its rates belong together: both are written whole before either takes
        // its name, and a failure leaves neither.
        const std::filesystem::path folder(options.outFolder);
        Files::PendingFile levelFile((folder / (name + ".json")).string());
        Files::PendingFile ratesFile((folder / (name + ".rates.json")).string());
        bool saved = levelFile.Write(file.dump(2) + "\n") && ratesFile.Write(rates.dump(2) + "\n") &&
                     ratesFile.Commit();
        if (saved && !levelFile.Commit()) {
            std::error_code ignored;
            std::filesystem::remove(folder / (name + ".rates.json"), ignored);
            saved = false;
        }
        if (!saved) {
            Log::Error("Generate: cannot write {0}: {1}.", name,
                       levelFile.Error().empty() ? ratesFile.Error() : levelFile.Error());
            return 2;
        }
        ++written;
        others.push_back({name, traits});
        madeFiles.push_back((folder / (name + ".json")).string());
        out << name << ": " << moves << " moves, greedy " << WholePercent(greedy) << ", random " << WholePercent(random)
            << " (seeds 1-" << options.runs << ")\n";
    }
    if (options.contactSheet && !madeFiles.empty()) {
        LevelAssetLoader loader;
        ContactSheetOptions sheet;
        std::vector<std::shared_ptr<LevelData>> levels;
        for (const std::string& file : madeFiles) {
            std::string why;
            if (auto level = loader.LoadLevelFile(file, why)) {
                levels.push_back(level);
                sheet.levelFiles.push_back(file);
            }
        }
        sheet.catalogue = std::make_shared<LevelDataContainer>(levels);
        sheet.out = (std::filesystem::path(options.outFolder) / "contact.png").string();
        if (WriteContactSheet(sheet) != 0) out << "no contact sheet drawn (see above)\n";
    }
    if (written < options.count) {
        Log::Error("Generate: {0} of {1} levels made in {2} candidates; try a wider band or another seed.", written,
                   options.count, candidates);
        return 1;
    }
    return 0;
}
