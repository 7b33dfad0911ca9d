#pragma once
// A contact sheet of levels: each level played in a window for a few seconds without a tap and
// drawn small, side by side in one PNG, with an HTML page beside it that names every level
// (its board, mechanics and objectives, and the rates of a generated level's NAME.rates.json
// when one lies beside its file). Designers look over a stretch of the catalogue, or a batch
// of generated levels, at a glance.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class LevelDataContainer;

struct ContactSheetOptions {
    std::shared_ptr<LevelDataContainer> catalogue;  // the levels played, in order
    int first = 0, last = -1;                       // the ones drawn (indices; -1: to the end)
    std::vector<std::string> levelFiles;            // the file of each, where it has one (rates beside it)
    std::vector<int> numbers;                       // the number each is shown with (index + 1 when none)
    std::string out;                                // the PNG; the page is the same path with .html
    Orbel::Vector2Int cell{270, 480};
    int columns = 5;
    int frames = 240;  // of 1/60 s after the play button, before the picture
};

// 0 when both files were written; 1 without a display or when a file cannot be written.
int WriteContactSheet(const ContactSheetOptions& options);
