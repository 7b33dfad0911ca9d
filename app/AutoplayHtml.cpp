/*
 * Turns the autoplay results of a greedy and a random player into one HTML page, built as a
 * string. AutoplayHtml writes the page from top to bottom and calls small helpers that each return
 * a fragment: an SVG chart, a table cell or a verdict. The two report vectors are paired by index,
 * and charts, tables and commands show a level as its stored index plus one. ReadPreviousReport is
 * the other entry point; it has to run before AutoplayHtml for the page to show changes, because
 * the two meet only in the AutoplayPageExtras passed between them. The helpers keep no state
 * between calls.
 */
#include "app/AutoplayHtml.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "app/PlayerFunnel.h"
#include "app/WinRates.h"
#include "engine/core/JsonReader.h"

namespace {

// Shared by the curve, the moves chart and the colour keys in AutoplayHtml, so a change here keeps
// bars, lines and legends in step.
constexpr const char* GREEDY_COLOUR = "#2f6fd0";
constexpr const char* RANDOM_COLOUR = "#e0802a";

// Works one character at a time, so the ampersand of an entity it has just written is not escaped
// again: "a<b" becomes "a&lt;b". Single quotes pass through unchanged, so the result may go into
// element text or a double-quoted attribute, but not a single-quoted one.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Fixed notation keeps coordinates out of exponent form and gives the same number of decimals each
// time: Num(68.66, 1) is "68.7" and Num(20, 1) is "20.0".
std::string Num(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// Takes a share from 0 to 1, not a percentage, and rounds to a whole number: 0.754 gives "75%".
std::string Percent(double rate) {
    return Num(100 * rate, 0) + "%";
}

// Win rates of both players across the catalogue, one point a level.
const DifficultyBand* BandOf(const std::vector<DifficultyBand>& bands, int level) {
    // Bands count levels from 1 while reports count from 0, hence the + 1. The first band that
    // holds the level wins if several overlap. The pointer refers into `bands`, so it is good only
    // while that vector is left unchanged.
    for (const DifficultyBand& b : bands)
        if (b.Holds(level + 1)) return &b;
    return nullptr;
}

// Both players are placed on one x scale that is derived from the greedy list alone, so `random`
// needs the same length and order to line up with the level labels.
std::string CurveChart(const std::vector<AutoplayLevelReport>& greedy,
                       const std::vector<AutoplayLevelReport>& random, const std::vector<DifficultyBand>& bands) {
    // The margins leave a plot 896 wide and 244 high in viewBox units; the wider left and bottom
    // ones hold the percent and level labels.
    const double width = 960, height = 300, left = 48, right = 16, top = 16, bottom = 40;
    const size_t n = greedy.size();
    const double plotW = width - left - right, plotH = height - top - bottom;
    // Spreads the points from edge to edge, the first at 48 and the last at 944. A single level
    // would divide by zero, so it sits in the middle instead.
    auto x = [&](size_t i) {
        return left + (n > 1 ? plotW * static_cast<double>(i) / static_cast<double>(n - 1) : plotW / 2);
    };
    // SVG's y axis grows downwards, so the rate is flipped: 1 lands at 16, 0.5 at 138 and 0 at
    // 260.
    auto y = [&](double rate) { return top + plotH * (1 - rate); };
    std::ostringstream s;
    s << "<svg class=\"curve\" viewBox=\"0 0 " << width << " " << height
      << "\" width=\"100%\" preserveAspectRatio=\"xMidYMid meet\" role=\"img\" aria-label=\"win rate by "
         "level\">\n";
    for (int g = 0; g <= 4; ++g) {
        double rate = g / 4.0;
        s << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << Num(y(rate), 1)
          << "\" y2=\"" << Num(y(rate), 1) << "\" stroke=\"#d8dce6\"/>";
        s << "<text x=\"" << left - 6 << "\" y=\"" << Num(y(rate) + 4, 1)
          << "\" text-anchor=\"end\" font-size=\"11\" fill=\"#556\">" << g * 25 << "%</text>\n";
    }
    for (size_t i = 0; i < n; ++i)
        s << "<text x=\"" << Num(x(i), 1) << "\" y=\"" << height - bottom + 16
          << "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#556\">" << greedy[i].level + 1 << "</text>";
    s << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
      << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#334\">level</text>\n";
    // Each level's band: the random player's as a shaded bar, the greedy player's least share
    // as a tick.
    const double step = n > 1 ? plotW / static_cast<double>(n - 1) : plotW;
    // Bands are drawn before the lines because SVG paints in document order, so the curves stay
    // visible on top of them.
    for (size_t i = 0; i < n; ++i) {
        const DifficultyBand* band = BandOf(bands, greedy[i].level);
        if (!band) continue;
        // The bar covers 0.4 of a step to each side of its point, which leaves a gap between
        // neighbours: 15 levels give a step of 64 and bars 51.2 wide. The top edge comes from
        // randomHigh because a higher rate has a smaller y. A band whose two ends are equal still
        // gets a height of 1 so that it can be seen.
        s << "<rect class=\"band\" x=\"" << Num(x(i) - step * 0.4, 1) << "\" y=\"" << Num(y(band->randomHigh), 1)
          << "\" width=\"" << Num(step * 0.8, 1) << "\" height=\""
          << Num(std::max(1.0, y(band->randomLow) - y(band->randomHigh)), 1) << "\" fill=\"" << RANDOM_COLOUR
          << "\" fill-opacity=\"0.15\"><title>band of level " << greedy[i].level + 1 << ": random "
          << Percent(band->randomLow) << "-" << Percent(band->randomHigh) << "</title></rect>";
        s << "<line x1=\"" << Num(x(i) - step * 0.4, 1) << "\" x2=\"" << Num(x(i) + step * 0.4, 1) << "\" y1=\""
          << Num(y(band->greedyMin), 1) << "\" y2=\"" << Num(y(band->greedyMin), 1) << "\" stroke=\"" << GREEDY_COLOUR
          << "\" stroke-opacity=\"0.5\"/>";
    }
    s << "\n";
    // Draws one player in three passes, polyline, interval whiskers, then dots, so that the dots
    // with their hover titles lie on top.
    auto line = [&](const std::vector<AutoplayLevelReport>& reports, const char* colour, const char* name) {
        s << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\" points=\"";
        for (size_t i = 0; i < reports.size(); ++i)
            s << Num(x(i), 1) << "," << Num(y(reports[i].winRate), 1) << " ";
        s << "\"/>\n";
        for (size_t i = 0; i < reports.size(); ++i) {
            const WinInterval w = WilsonInterval(reports[i].wins, reports[i].runs);
            s << "<line x1=\"" << Num(x(i), 1) << "\" x2=\"" << Num(x(i), 1) << "\" y1=\"" << Num(y(w.low), 1)
              << "\" y2=\"" << Num(y(w.high), 1) << "\" stroke=\"" << colour << "\" stroke-opacity=\"0.45\"/>";
        }
        for (size_t i = 0; i < reports.size(); ++i)
            s << "<circle cx=\"" << Num(x(i), 1) << "\" cy=\"" << Num(y(reports[i].winRate), 1)
              << "\" r=\"3.5\" fill=\"" << colour << "\"><title>" << Escape(reports[i].name) << " " << name
              << ": " << Percent(reports[i].winRate) << "</title></circle>";
        s << "\n";
    };
    // The greedy player comes second, so its curve covers the random one where they cross.
    line(random, RANDOM_COLOUR, "random");
    line(greedy, GREEDY_COLOUR, "greedy");
    s << "</svg>\n";
    return s.str();
}

// Moves left at the win: one bar per count, both players side by side.
std::string MovesChart(const AutoplayLevelReport& greedy, const AutoplayLevelReport& random) {
    // Starting at 0 and 1 keeps both later divisions defined when neither player won: the slot is
    // divided by `most` + 1 and the bar height by `peak`.
    int most = 0, peak = 1;
    for (const auto* r : {&greedy, &random})
        for (auto& [moves, count] : r->movesLeft) {
            most = std::max(most, moves);
            peak = std::max(peak, count);
        }
    const double width = 220, height = 56, base = 44;
    // One slot for each count from 0 to `most`, with a margin of 4 at both ends. If the largest
    // count is 9, a slot is 212 / 10 = 21.2 wide.
    const double slot = (width - 8) / (most + 1);
    std::ostringstream s;
    s << "<svg viewBox=\"0 0 " << width << " " << height << "\" width=\"" << width << "\" height=\"" << height
      << "\" role=\"img\" aria-label=\"moves left at the win\">";
    s << "<line x1=\"4\" x2=\"" << width - 4 << "\" y1=\"" << base << "\" y2=\"" << base
      << "\" stroke=\"#99a\"/>";
    // Both players are scaled by the same `peak`, so their bars can be compared directly. The
    // tallest bar is 40 high, and a count of 5 against a peak of 10 gives 20. `base` is a double,
    // so the division keeps its fraction.
    auto bars = [&](const AutoplayLevelReport& r, const char* colour, double offset, const char* name) {
        for (auto& [moves, count] : r.movesLeft) {
            double h = (base - 4) * count / peak;
            s << "<rect x=\"" << Num(4 + slot * moves + offset * slot, 1) << "\" y=\"" << Num(base - h, 1)
              << "\" width=\"" << Num(std::max(1.0, slot * 0.45), 1) << "\" height=\"" << Num(h, 1)
              << "\" fill=\"" << colour << "\"><title>" << name << ": " << count << " won with " << moves
              << " left</title></rect>";
        }
    };
    // The offsets put the two bars of a slot next to each other without overlap. With a slot of
    // 21.2, the greedy bar for 3 moves left runs from 68.66 to 78.2, where the random bar begins.
    bars(greedy, GREEDY_COLOUR, 0.05, "greedy");
    bars(random, RANDOM_COLOUR, 0.5, "random");
    s << "<text x=\"4\" y=\"" << height - 2 << "\" font-size=\"9\" fill=\"#556\">0</text>";
    s << "<text x=\"" << width - 4 << "\" y=\"" << height - 2
      << "\" font-size=\"9\" fill=\"#556\" text-anchor=\"end\">" << most << "</text>";
    s << "</svg>";
    return s.str();
}

// Stars of the runs: one, two, three and none (not won), as one stacked bar.
std::string StarsBar(const AutoplayLevelReport& r) {
    const double width = 120, height = 12;
    // The report is const, so the map's operator[] cannot be used; a star count that never
    // occurred reads as 0.
    auto count = [&](int stars) { return r.stars.count(stars) ? r.stars.at(stars) : 0; };
    // The order of the parts is the order on the bar, and `colours` and `names` are matched to it
    // by index, so the three arrays must be changed together.
    const int parts[] = {count(3), count(2), count(1), r.runs - r.wins};
    const char* colours[] = {"#f2b705", "#f6d36b", "#fae9b5", "#e4e6ec"};
    const char* names[] = {"3 stars", "2 stars", "1 star", "not won"};
    std::ostringstream s;
    s << "<svg viewBox=\"0 0 " << width << " " << height << "\" width=\"" << width << "\" height=\"" << height
      << "\">";
    double x = 0;
    for (int i = 0; i < 4; ++i) {
        // 20 runs with 10, 3 and 2 wins at three, two and one stars give widths of 60, 18, 12 and
        // 30 for the rest, which fills the 120. With no runs every width is 0 and the bar stays
        // blank.
        double w = r.runs > 0 ? width * parts[i] / r.runs : 0;
        if (w <= 0) continue;
        s << "<rect x=\"" << Num(x, 1) << "\" y=\"0\" width=\"" << Num(w, 1) << "\" height=\"" << height
          << "\" fill=\"" << colours[i] << "\"><title>" << names[i] << ": " << parts[i] << "</title></rect>";
        // Adds the unrounded width, so rounding in the printed numbers does not build up into gaps
        // along the bar.
        x += w;
    }
    s << "</svg>";
    return s.str();
}

// Each seed carries in its hover title the full command that replays it, with the level number
// counted from 1. `policy` is written into the page without escaping, so pass a plain word such as
// the literals AutoplayHtml uses.
std::string Seeds(const AutoplayLevelReport& r, const char* policy) {
    if (r.lostSeeds.empty()) return "<span class=\"none\">none</span>";
    std::ostringstream s;
    for (size_t i = 0; i < r.lostSeeds.size(); ++i) {
        const uint32_t seed = r.lostSeeds[i];
        s << (i ? " " : "") << "<code title=\"huddle autoplay --level " << r.level + 1 << " --seed " << seed
          << " --policy " << policy << " --scenario-out seed.json\">" << seed << "</code>";
    }
    return s.str();
}


// Where players would stop: the share that reaches each level, simulated from the bots' rates
// (bars) and, when given, real players' (a line).
std::string FunnelChart(const std::vector<AutoplayLevelReport>& greedy, const std::vector<AutoplayLevelReport>& random,
                        const AutoplayPageExtras& extras) {
    std::vector<double> g, r;
    // Stops at the shorter list, so the simulation gets two rates for each level it is given.
    for (size_t i = 0; i < greedy.size() && i < random.size(); ++i) {
        g.push_back(greedy[i].winRate);
        r.push_back(random[i].winRate);
    }
    const Funnel simulated = SimulatedFunnel(g, r);
    const size_t n = simulated.reach.size();
    // Must come before the slot width, which divides by n. The page then shows the card's heading
    // with nothing under it.
    if (n == 0) return "";
    const double width = 960, height = 220, left = 48, right = 16, top = 12, bottom = 34;
    const double plotW = width - left - right, plotH = height - top - bottom;
    const double slot = plotW / static_cast<double>(n);
    // A bar's height is plotH times its share, so y plus height comes to 186, the 0% line, for
    // every bar.
    auto y = [&](double share) { return top + plotH * (1 - share); };
    std::ostringstream s;
    s << "<svg class=\"funnel\" viewBox=\"0 0 " << width << " " << height
      << "\" width=\"100%\" preserveAspectRatio=\"xMidYMid meet\" role=\"img\" aria-label=\"players reaching each "
         "level\">\n";
    for (int q = 0; q <= 4; ++q) {
        s << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << Num(y(q / 4.0), 1) << "\" y2=\""
          << Num(y(q / 4.0), 1) << "\" stroke=\"#d8dce6\"/><text x=\"" << left - 6 << "\" y=\"" << Num(y(q / 4.0) + 4, 1)
          << "\" text-anchor=\"end\" font-size=\"11\" fill=\"#556\">" << q * 25 << "%</text>";
    }
    // The three levels that lose the most players.
    std::vector<std::pair<double, size_t>> churn;
    for (size_t i = 0; i < n; ++i) {
        // The last level has no successor, so it is compared with itself and counts as losing
        // nobody.
        const double next = i + 1 < n ? simulated.reach[i + 1] : simulated.reach[i];
        churn.push_back({simulated.reach[i] - next, i});
    }
    // Largest loss first, and equal losses go to the earlier level, which makes the choice
    // repeatable. A reach of 1, 0.9, 0.6, 0.55 gives losses of 0.1, 0.3, 0.05 and 0, so the levels
    // come out as 2, 1, 3.
    std::sort(churn.begin(), churn.end(), [](auto& a, auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    std::vector<size_t> worst;
    // Entry k of `worst` belongs to entry k of `churn`; the caption below prints the level from
    // one and its loss from the other, so neither may be reordered after this.
    for (size_t k = 0; k < churn.size() && k < 3; ++k) worst.push_back(churn[k].second);
    for (size_t i = 0; i < n; ++i) {
        const bool hot = std::find(worst.begin(), worst.end(), i) != worst.end();
        const double h = plotH * simulated.reach[i];
        s << "<rect x=\"" << Num(left + slot * i + slot * 0.1, 1) << "\" y=\"" << Num(y(simulated.reach[i]), 1)
          << "\" width=\"" << Num(slot * 0.8, 1) << "\" height=\"" << Num(h, 1) << "\" fill=\""
          << (hot ? "#b3261e" : "#7d8fb3") << "\"><title>" << Escape(greedy[i].name) << ": "
          << Percent(simulated.reach[i]) << " reach it" << (hot ? ", one of the three levels that lose the most" : "")
          << "</title></rect>";
        s << "<text x=\"" << Num(left + slot * (i + 0.5), 1) << "\" y=\"" << height - bottom + 14
          << "\" text-anchor=\"middle\" font-size=\"9\" fill=\"#556\">" << greedy[i].level + 1 << "</text>";
    }
    // Points sit at the middle of the slots, over the bars' centres. Values are shares from 0 to 1
    // like the simulated ones, and levels beyond the simulated funnel are left out.
    if (!extras.playersReach.empty()) {
        s << "<polyline fill=\"none\" stroke=\"#1b7f3a\" stroke-width=\"2.5\" points=\"";
        for (size_t i = 0; i < n && i < extras.playersReach.size(); ++i)
            s << Num(left + slot * (i + 0.5), 1) << "," << Num(y(extras.playersReach[i]), 1) << " ";
        s << "\"/>\n";
    }
    s << "</svg>\n<p class=\"lead\">Bars: of a population of players between the two bots in skill, each trying a "
         "level up to 1 to 5 times before giving up, the share that starts each level; in red the three levels that "
         "lose the most (";
    for (size_t k = 0; k < worst.size(); ++k)
        s << (k ? ", " : "") << greedy[worst[k]].level + 1 << " " << Escape(greedy[worst[k]].name) << " −"
          << Percent(churn[k].first);
    s << ")";
    if (!extras.playersReach.empty())
        s << "; the green line: the share of " << extras.players << (extras.players == 1 ? " real player" : " real players")
          << " (their analytics files) who started each level";
    s << ".</p>\n";
    return s.str();
}

// A rate with its interval: "75% (15/20) 53–89%".
std::string RateCell(const AutoplayLevelReport& r) {
    // The result holds markup, so it goes into the page as it is; passing it through Escape would
    // show the tags as text.
    const WinInterval w = WilsonInterval(r.wins, r.runs);
    return Percent(r.winRate) + " <small>(" + std::to_string(r.wins) + "/" + std::to_string(r.runs) + ") " +
           Num(100 * w.low, 0) + "–" + Num(100 * w.high, 0) + "%</small>";
}

// Where a level's rates stand against its band: "" when both intervals lie inside it.
std::string BandVerdict(const AutoplayLevelReport& g, const AutoplayLevelReport& r, const DifficultyBand& band) {
    const WinInterval gw = WilsonInterval(g.wins, g.runs), rw = WilsonInterval(r.wins, r.runs);
    // The greedy player has only a lower limit, so winning too often never puts it outside. With a
    // least share of 0.9, 14 wins in 20 has an interval of about 48–85% and is out, while 16 in
    // 20, about 58–92%, still reaches the limit and falls through to the seeds check.
    const bool greedyOut = gw.high < band.greedyMin;
    // Out means that the whole interval lies on one side of the band; touching an edge is not
    // enough. This is decided first, so a certain miss on either player takes precedence over a
    // request for more seeds.
    const bool randomOut = rw.high < band.randomLow || rw.low > band.randomHigh;
    if (greedyOut || randomOut)
        return std::string("<span class=\"low\">outside the band") + (greedyOut ? " (greedy)" : "") +
               (randomOut ? " (random)" : "") + "</span>";
    // An interval across an edge: the seeds cannot yet tell on which side the level is. The
    // greedy player's least share is a floor a level is held to as measured (twenty seeds all
    // won cannot prove 90% either), so only a greedy rate below it asks for more seeds.
    if ((g.winRate < band.greedyMin && gw.Holds(band.greedyMin)) || rw.Holds(band.randomLow) ||
        rw.Holds(band.randomHigh))
        return "<span class=\"more\">run more seeds</span>";
    return "";
}

// What changed since the previous report, for one player on one level.
std::string Change(const AutoplayPageExtras& extras, const char* policy, const AutoplayLevelReport& now) {
    // No earlier report for this player leaves the cell without a remark, whereas a level absent
    // from an existing report is marked as new. Levels are matched by name, so moving one in the
    // catalogue keeps its comparison and renaming it makes it new.
    auto p = extras.previous.find(policy);
    if (p == extras.previous.end()) return "";
    auto it = p->second.find(now.name);
    if (it == p->second.end()) return "<small>new</small>";
    const auto [wins, runs] = it->second;
    const double before = runs > 0 ? static_cast<double>(wins) / runs : 0;
    // The test gets the counts and not just the rates, so the same shift weighs more with more
    // runs. From 10/20 to 18/20 passes the 0.05 threshold and reads "easier"; from 15/20 to 17/20
    // does not, and only the two rates are shown.
    const double pValue = ShareDifferenceP(wins, runs, now.wins, now.runs);
    std::string text = "<small>" + Percent(before) + " → " + Percent(now.winRate);
    if (pValue < 0.05) text += " <b>" + std::string(now.winRate > before ? "easier" : "harder") + "</b>";
    return text + "</small>";
}

}  // namespace

// Handles one player's report per call, so comparing both players takes two calls on the same
// `extras`. Results are filed under the policy named in the JSON; the page looks up only "greedy"
// and "random".
bool ReadPreviousReport(const std::string& file, AutoplayPageExtras& extras, std::string& error) {
    std::optional<nlohmann::json> j = Orbel::Json::ParseFile(file, error);
    if (!j) return false;
    // The order of the tests matters: a key is known to exist before it is indexed, and its type
    // is known before get, which throws on a mismatch.
    if (!j->is_object() || !j->contains("policy") || !(*j)["policy"].is_string() || !j->contains("levels") ||
        !(*j)["levels"].is_array()) {
        error = file + ": not a report of huddle autoplay --json (it needs \"policy\" and \"levels\")";
        return false;
    }
    // Creates the policy's entry even when the list of levels is empty, in which case Change marks
    // every level of that player as new.
    auto& levels = extras.previous[(*j)["policy"].get<std::string>()];
    for (const nlohmann::json& level : (*j)["levels"]) {
        // Only JSON integers are accepted for wins and runs, so a value written as 15.0 is
        // refused.
        if (!level.is_object() || !level.contains("name") || !level["name"].is_string() ||
            !level.contains("wins") || !level["wins"].is_number_integer() || !level.contains("runs") ||
            !level["runs"].is_number_integer()) {
            error = file + ": levels: every level needs its name, wins and runs";
            return false;
        }
        // A name that occurs twice keeps the later counts.
        levels[level["name"].get<std::string>()] = {level["wins"].get<int>(), level["runs"].get<int>()};
    }
    // Set only after every level has passed, and it is what switches on the "Compared with"
    // paragraph. After two successful reads it names the second file.
    extras.previousFile = file;
    return true;
}

std::string AutoplayHtml(const std::vector<AutoplayLevelReport>& greedy,
                         const std::vector<AutoplayLevelReport>& random, const AutoplayOptions& options,
                         const AutoplayPageExtras& extras) {
    std::ostringstream s;
    // The class names in this style block are the ones the helpers write: `low` and `more` from
    // BandVerdict, `none` from Seeds, and `n` for right-aligned number cells. Rename them in both
    // places.
    s << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Huddle: balance of the catalogue</title>\n<style>\n"
      << "body{font-family:system-ui,sans-serif;margin:24px;color:#223;background:#f7f8fb}\n"
      << "h1{font-size:22px;margin:0 0 4px}p.lead{margin:0 0 16px;color:#556}\n"
      << ".card{background:#fff;border:1px solid #dde1ea;border-radius:8px;padding:12px 16px;margin:0 0 "
         "16px}\n"
      << "table{border-collapse:collapse;width:100%;font-size:13px}\n"
      << "th,td{padding:5px 8px;border-bottom:1px solid #e6e9f0;text-align:left;vertical-align:middle}\n"
      << "th{background:#eef1f7;font-weight:600}td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
      << ".key span{display:inline-block;width:12px;height:12px;border-radius:2px;margin:0 4px 0 12px;"
         "vertical-align:-1px}\n"
      << "code{background:#eef1f7;border-radius:3px;padding:0 3px;margin:0 1px}.none{color:#99a}\n"
      << ".low{color:#b3261e;font-weight:600}.more{color:#8a5a00;font-weight:600}\n"
      << "</style>\n</head>\n<body>\n";
    // The last seed is the first plus runs minus one: seed 1 with 20 runs shows 1 to 20. The max
    // keeps a run count of 0 from wrapping the unsigned sum below the first seed.
    s << "<h1>Balance of the catalogue</h1>\n<p class=\"lead\">" << greedy.size() << " levels, "
      << options.runs << " runs a level for each player, seeds " << options.seed << " to "
      << options.seed + static_cast<uint32_t>(std::max(0, options.runs - 1))
      << ". The greedy player taps the largest group; the random player taps any group that matches.</p>\n";
    // The star colours are typed again here and must match the `colours` array in StarsBar.
    s << "<p class=\"lead key\">Stars:<span style=\"background:#f2b705\"></span>3<span "
         "style=\"background:#f6d36b\">"
      << "</span>2<span style=\"background:#fae9b5\"></span>1<span style=\"background:#e4e6ec\"></span>not "
         "won. "
      << "Moves left at the win: <span style=\"background:" << GREEDY_COLOUR
      << "\"></span>greedy<span style=\"background:" << RANDOM_COLOUR
      << "\"></span>random (runs per count).</p>\n";
    s << "<div class=\"card\"><h2 style=\"font-size:16px;margin:0 0 8px\">Difficulty curve: win rate by "
         "level</h2>"
      << "<div class=\"key\"><span style=\"background:" << GREEDY_COLOUR
      << "\"></span>greedy<span style=\"background:" << RANDOM_COLOUR << "\"></span>random</div>\n"
      << CurveChart(greedy, random, extras.bands) << "</div>\n";
    s << "<div class=\"card\"><h2 style=\"font-size:16px;margin:0 0 8px\">Where players would stop</h2>\n"
      << FunnelChart(greedy, random, extras) << "</div>\n";
    if (!extras.previousFile.empty())
        s << "<p class=\"lead\">Compared with " << Escape(extras.previousFile)
          << ": each rate as it was → as it is, <b>easier</b> or <b>harder</b> where the change is beyond "
             "chance (two-proportion test, p &lt; 0.05).</p>\n";
    s << "<p class=\"lead\">Rates carry their 95% interval (Wilson). <span class=\"more\">run more seeds</span>: "
         "the interval lies across an edge of the level's band, so these seeds cannot tell on which side it is.</p>\n";
    s << "<div class=\"card\"><table>\n<thead><tr><th>#</th><th>level</th><th>greedy wins</th><th>random "
         "wins</th><th>band (random; greedy at least)</th>"
      << "<th>moves left (greedy mean)</th><th>moves left at the win</th><th>stars (greedy)</th>"
      << "<th>stars (random)</th><th>mean game (s)</th><th>seeds not won: "
         "greedy</th><th>random</th></tr></thead>\n"
      << "<tbody>\n";
    for (size_t i = 0; i < greedy.size(); ++i) {
        const AutoplayLevelReport& g = greedy[i];
        // When `random` is shorter, an empty report fills the cells. The conditional yields a
        // temporary in both cases, and binding it to the const reference keeps it alive until the
        // end of this row.
        const AutoplayLevelReport& r = i < random.size() ? random[i] : AutoplayLevelReport{};
        s << "<tr><td class=\"n\">" << g.level + 1 << "</td><td>" << Escape(g.name) << "</td>";
        const DifficultyBand* band = BandOf(extras.bands, g.level);
        // Levels without a band are held to 0.9. The red colouring looks at the measured rate
        // alone while BandVerdict looks at the interval, so 16 wins in 20 against 0.9 shows red
        // and still asks for more seeds.
        const double greedyMin = band ? band->greedyMin : 0.9;
        s << "<td class=\"n" << (g.winRate < greedyMin ? " low" : "") << "\">" << RateCell(g) << " "
          << Change(extras, "greedy", g) << "</td>";
        s << "<td class=\"n\">" << RateCell(r) << " " << Change(extras, "random", r) << "</td>";
        if (band)
            s << "<td>" << Percent(band->randomLow) << "–" << Percent(band->randomHigh) << "; "
              << Percent(band->greedyMin) << " " << BandVerdict(g, r, *band) << "</td>";
        else
            s << "<td class=\"none\">none</td>";
        // A mean over won games has no meaning without a win, so a dash stands in for it.
        s << "<td class=\"n\">" << (g.wins ? Num(g.movesLeftMean, 1) : std::string("–")) << "</td>";
        s << "<td>" << MovesChart(g, r) << "</td>";
        s << "<td>" << StarsBar(g) << "</td><td>" << StarsBar(r) << "</td>";
        s << "<td class=\"n\">" << Num(g.gameSecondsMean, 1) << " / " << Num(r.gameSecondsMean, 1) << "</td>";
        // The policy names must be the ones the command line accepts, since they end up in the
        // replay commands.
        s << "<td>" << Seeds(g, "greedy") << "</td><td>" << Seeds(r, "random") << "</td></tr>\n";
    }
    s << "</tbody></table>\n<p class=\"lead\" style=\"margin-top:10px\">Mean game: greedy / random, game "
         "seconds "
      << "from the play button to the end. To watch a seed that was not won: <code>huddle autoplay --level I "
         "--seed S "
      << "--policy P --scenario-out run.json</code> then <code>huddle scenario run.json</code> (hover a seed "
         "for "
      << "its command).</p></div>\n";
    s << "</body>\n</html>\n";
    return s.str();
}
