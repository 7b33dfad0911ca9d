#pragma once
// What every level keeps between runs: its unlock flag and its star count, stored in the
// preference store under keys built from the level asset's name. The name is followed by two
// underscores in both keys ("ProgressionData_L1__Unlocked").
#include <string>

class LevelDataBase {
public:
    explicit LevelDataBase(std::string name = {}) : _name(std::move(name)) {}
    virtual ~LevelDataBase() = default;

    // The asset's name: its file's base name, its identity in the store and in analytics.
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    std::string PreferenceKeyPrefix() const;
    std::string PreferenceUnlockedKey() const;
    std::string PreferenceStarCountKey() const;

    // True only when the stored flag is exactly 1.
    bool Unlocked() const;
    void SetUnlocked(bool unlocked);
    int StarCount() const;
    void SetStarCount(int starCount);

private:
    std::string _name;
};
