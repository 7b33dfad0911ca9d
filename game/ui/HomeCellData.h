#pragma once
// One entry of the home screen's level list: a catalogue level, its place in the catalogue and
// in the list, and whether it is the selected one. The cell view bound to it follows
// `Selected` through `SelectedChanged`.
#include <functional>
#include <string>

class LevelData;

class HomeCellData {
public:
    using SelectedChangedDelegate = std::function<void(bool)>;

    ::LevelData* LevelData = nullptr;
    // Position in the catalogue, from 0.
    int LevelIndex = 0;
    // Position in the list: always catalogue count - 1 - LevelIndex.
    int DataIndex = 0;
    // Told the new value whenever Selected changes.
    SelectedChangedDelegate SelectedChanged;

    // The level's progress keys, built once so that a cell scrolling into view reads its
    // lock and stars without building strings.
    std::string unlockedKey;
    std::string starCountKey;
    // The number a player reads on the cell (LevelIndex + 1).
    std::string numberText;

    bool Selected() const { return _selected; }
    void SetSelected(bool value) {
        if (value == _selected) return;
        _selected = value;
        if (SelectedChanged) SelectedChanged(value);
    }

    bool IsUnlocked() const;
    int StarCount() const;

private:
    bool _selected = false;
};
