/*
 * Looks levels up by position, pointer, unlock flag or typed text, and copies the whole catalogue
 * for separate play. Indices are 0-based, while bands and typed numbers count from 1, so BandOf
 * and FindLevel convert between the two.
 */
#include "levels/LevelDataContainer.h"

#include <algorithm>
#include <cctype>

LevelData* LevelDataContainer::GetLevelData(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return levels[static_cast<size_t>(index)].get();
}

// Compares pointers, not names, so a level from CopyDefinitions is not found in the original
// catalogue.
int LevelDataContainer::GetIndex(const LevelData* levelData) const {
    if (!levelData) return -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].get() == levelData) return static_cast<int>(i);
    return -1;
}

// Searches from the end, so gaps don't matter: with 0, 1 and 4 unlocked it gives 4.
int LevelDataContainer::GetLastUnlockedIndex() const {
    for (int i = GetLastIndex(); i >= 0; --i)
        if (levels[static_cast<size_t>(i)] && levels[static_cast<size_t>(i)]->Unlocked()) return i;
    return -1;
}

std::shared_ptr<LevelDataContainer> LevelDataContainer::CopyDefinitions() const {
    std::vector<std::shared_ptr<LevelData>> copies;
    copies.reserve(levels.size());
    // Null slots are kept so that indices match in both catalogues.
    for (const auto& level : levels) copies.push_back(level ? level->CopyDefinition() : nullptr);
    auto copy = std::make_shared<LevelDataContainer>(std::move(copies));
    copy->bands = bands;
    return copy;
}

// With a band of levels 1 to 8, index 7 is inside and index 8 is not.
const DifficultyBand* LevelDataContainer::BandOf(int index) const {
    for (const DifficultyBand& band : bands)
        if (band.Holds(index + 1)) return &band;
    return nullptr;
}

int LevelDataContainer::FindLevel(const std::string& text, std::string& error) const {
    for (int i = 0; i < Count(); ++i)
        if (levels[static_cast<size_t>(i)] && levels[static_cast<size_t>(i)]->name() == text) return i;
    // Names were tried first, so a level named "12" wins over the twelfth. Nine digits at most
    // always fit a 32-bit int.
    const bool number = !text.empty() && text.size() <= 9 &&
                        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (number) {
        const int n = std::stoi(text);
        if (n <= Count()) return std::max(n, 1) - 1;
    }
    error = "there is no level '" + text.substr(0, 60) + "': the catalogue holds levels 1 to " +
            std::to_string(Count()) + (Count() > 0 ? " (" + levels.front()->name() + " to " + levels.back()->name() + ")" : "");
    return -1;
}
