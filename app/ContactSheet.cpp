/*
 * Plays a stretch of the catalogue one level at a time in a window the size of one cell, and
 * gathers the pictures into a single pixel buffer. Each pass of the loop builds a new game,
 * presses play, runs the frames, reads the window back, copies it into its place in the buffer and
 * adds one table row to the page's text. The PNG and then the page are written only after the last
 * level, so a level that fails on the way leaves neither file changed.
 */
#include "app/ContactSheet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/Files.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "levels/CardSpawnData.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;

namespace {

// Works for element text and for attributes in double quotes, the two places the page puts it:
// `a<b & "c"` becomes `a&lt;b &amp; &quot;c&quot;`. A single quote passes unchanged, so the result
// must not go into an attribute in single quotes. Call it once per text, as a second pass would
// turn `&lt;` into `&amp;lt;`.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// "Board, mirrored, 7 colours, SimpleBox Lock Key; clear Default × 150, Lock × 2; 24 moves".
std::string Describe(const LevelData& level) {
    std::ostringstream s;
    s << (level.LevelEnvironmentTemplate().empty() ? "no board" : level.LevelEnvironmentTemplate());
    if (level.Mirror()) s << ", mirrored";
    if (level.DelayBeforeInitialSpawn() > 0) s << ", a pause first";
    int colours = 0;
    std::string mechanics;
    // Entries that are null or can never spawn are left out. The colour count is the number of
    // remaining Default entries, and every other type is named once per entry. Each name brings
    // its own leading space, so three Default entries and one Lock give "3 colours; Lock; clear".
    for (const auto& entry : level.CardSpawnDatas()) {
        if (!entry || entry->SpawnChance() <= 0) continue;
        if (entry->GetCardData().type == CardType::Default)
            ++colours;
        else
            mechanics += " " + ToString(entry->GetCardData().type);
    }
    s << ", " << colours << " colours" << (mechanics.empty() ? "" : ";" + mechanics) << "; clear";
    // Each objective ends in its own comma, the last one too, so the text runs on as "× 150, in 24
    // moves".
    for (const auto& objective : level.Objectives())
        if (objective) s << " " << objective->cardData.ToString() << " × " << objective->targetAmount << ",";
    s << " in " << level.MaxMoveCount() << " moves";
    return s.str();
}

// Turns "a/x.json" into "a/x.rates.json"; a path with another ending just gets the suffix added.
// No path, or a file that is missing, malformed or not an object, gives an empty text and so a
// blank cell, since most levels need no rates to be drawn.
std::string Rates(const std::string& levelFile) {
    if (levelFile.empty()) return "";
    std::string path = levelFile;
    if (path.size() > 5 && path.substr(path.size() - 5) == ".json") path = path.substr(0, path.size() - 5);
    std::string error;
    std::optional<nlohmann::json> j = Json::ParseFile(path + ".rates.json", error);
    if (!j || !j->is_object()) return "";
    // `value` may be called only on an object, which the check above ensures, and it returns a
    // copy that the reference keeps alive. The key must be tested before the const `[]`, which has
    // no defined result for a missing one. Adding 0.5 rounds to the nearest per cent: 0.456 gives
    // 46.1 and shows as 46%.
    auto rate = [&](const char* who) {
        const nlohmann::json& side = j->value(who, nlohmann::json::object());
        return side.is_object() && side.contains("win_rate") && side["win_rate"].is_number()
                   ? std::to_string(static_cast<int>(100 * side["win_rate"].get<double>() + 0.5)) + "%"
                   : std::string("?");
    };
    return "greedy " + rate("greedy") + ", random " + rate("random");
}

}  // namespace

int WriteContactSheet(const ContactSheetOptions& options) {
    // The clamps further down need at least one level, as their upper bound is Count() - 1.
    if (!options.catalogue || options.catalogue->Count() == 0) {
        Log::Error("Contact sheet: no levels to draw.");
        return 1;
    }
    PlatformSettings settings;
    settings.windowSize = options.cell;
    settings.hidden = false;
    settings.fixedFrameSeconds = 1.0f / 60.0f;
    settings.paced = false;
    std::unique_ptr<Platform> platform = Platform::Create(settings);
    if (platform->IsHeadless() || !platform->renderer()) {
        Log::Error("No display: the contact sheet {0} cannot be drawn.", options.out);
        return 1;
    }
    // The drawable can differ from the window size asked for, so the game's screen, the buffer and
    // the read-back all use this size and not `options.cell`.
    const Vector2Int cell = platform->DrawableSize();
    // `last` is clamped from `first` upwards, so the count is at least 1. With 10 levels, first 20
    // and last 3 both become 9 and one level is drawn; last -1 becomes 9.
    const int first = std::clamp(options.first, 0, options.catalogue->Count() - 1);
    const int last = options.last < 0 ? options.catalogue->Count() - 1
                                      : std::clamp(options.last, first, options.catalogue->Count() - 1);
    const int count = last - first + 1;
    // A column count of zero or less becomes 1, which keeps the divisions valid. Rows round up: 7
    // levels in 5 columns take (7 + 4) / 5 = 2 rows.
    const int columns = std::max(1, std::min(options.columns, count));
    const int rows = (count + columns - 1) / columns;
    const Vector2Int size{cell.x * columns, cell.y * rows};
    // Four bytes a pixel, all 255, so places left over in the last row stay opaque white.
    std::vector<uint8_t> sheet(static_cast<size_t>(size.x) * size.y * 4, 255);

    TemporaryDataFolder folder("huddle-contact-sheet");
    if (folder.path.empty()) {
        Log::Error("Contact sheet: no temporary data folder could be made.");
        return 1;
    }
    // Declared after the folder, so it ends first and the folder is still there when it does.
    DataFolderScope scope(folder.path);
    std::ostringstream cells;
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        std::shared_ptr<LevelData> level = options.catalogue->LevelDatas()[static_cast<size_t>(index)];
        StartFreshRun(1);
        // The panel's level number is the player's running count: show the level's own.
        LevelManager::SetGlobalLevelIndex(index);
        std::vector<uint8_t> pixels;
        {
            // The game lives only inside this block, so one level's scene is freed before the next
            // is built; `pixels` is declared outside to outlast it.
            LogCapture quiet;
            GameOptions gameOptions;
            gameOptions.catalogue = options.catalogue;
            gameOptions.screenSize = cell;
            std::string error;
            std::unique_ptr<Game> game = Game::Create(gameOptions, error);
            if (!game) {
                Log::Error("Contact sheet: {0}", error);
                return 1;
            }
            // One frame runs first so that the scene has started before the play button's event is
            // raised. The event carries a bare pointer, which `level` keeps valid for the whole
            // pass.
            platform->Run(game->scene(), 1);
            HomeLevelSelector::ClickedPlayButton.Raise(level.get());
            platform->Run(game->scene(), options.frames);
            platform->renderer()->Render(game->scene(), Camera::Main(), cell);
            if (!platform->renderer()->ReadPixels(cell, pixels)) {
                Log::Error("Contact sheet: the picture of {0} could not be read back.", level->name());
                return 1;
            }
        }
        // Picture 7 in 5 columns of 270 × 480 goes to column 2, row 1, so cx is 540 and cy is 480.
        // A cell's rows are not adjacent in the sheet, so each is copied by itself. The offsets
        // are widened before multiplying so that a large sheet doesn't overflow an int.
        const int cx = (i % columns) * cell.x, cy = (i / columns) * cell.y;
        for (int y = 0; y < cell.y; ++y)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * cell.x * 4, cell.x * 4,
                        sheet.begin() + (static_cast<std::ptrdiff_t>(cy + y) * size.x + cx) * 4);
        // `numbers` and `levelFiles` are looked up by catalogue index, not by place on the sheet:
        // with first = 10 the first picture uses entry 10. Either list may be shorter than the
        // catalogue.
        const int number =
            index < static_cast<int>(options.numbers.size()) ? options.numbers[static_cast<size_t>(index)] : index + 1;
        const std::string file =
            index < static_cast<int>(options.levelFiles.size()) ? options.levelFiles[static_cast<size_t>(index)] : "";
        const std::string rates = Rates(file);
        cells << "<tr><td class=\"n\">" << number << "</td><td>" << Escape(level->name()) << "</td><td>"
              << Escape(Describe(*level)) << "</td><td>" << Escape(rates) << "</td></tr>\n";
    }
    // The picture goes first; if the page then cannot be written, the result is 1 though the PNG
    // is already there.
    if (!WritePng(options.out, size, sheet)) return 1;
    // "out.png" gives "out.html", while a path with another ending keeps it and gets ".html"
    // added.
    std::string page = options.out;
    if (page.size() > 4 && page.substr(page.size() - 4) == ".png") page = page.substr(0, page.size() - 4);
    page += ".html";
    std::ostringstream html;
    // The image is named without its folder, so the two files can be moved together. The rows in
    // `cells` were escaped as they were made and go in as they are.
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Huddle: contact sheet</title>\n"
         << "<style>body{font-family:system-ui,sans-serif;margin:24px;color:#223;background:#f7f8fb}"
         << "img{max-width:100%;border:1px solid #dde1ea}table{border-collapse:collapse;font-size:13px;margin-top:16px}"
         << "td,th{padding:4px 8px;border-bottom:1px solid #e6e9f0;text-align:left}td.n{text-align:right}</style>\n"
         << "</head>\n<body>\n<h1 style=\"font-size:20px\">" << count << " levels, " << columns
         << " to a row, each " << options.frames << " frames after its play button</h1>\n"
         << "<img src=\"" << Escape(std::filesystem::path(options.out).filename().string()) << "\" alt=\"the levels\">\n"
         << "<table><thead><tr><th>#</th><th>level</th><th>make-up</th><th>measured</th></tr></thead><tbody>\n"
         << cells.str() << "</tbody></table>\n</body>\n</html>\n";
    std::string error;
    if (!Files::WriteWhole(page, html.str(), error)) {
        Log::Error("Contact sheet: cannot write {0}: {1}.", page, error);
        return 1;
    }
    Log::Write(LogLevel::Warning, "Saved the contact sheet " + options.out + " and " + page + ".");
    return 0;
}
