#pragma once
// The area of the board where random cards appear: x in [spawnXMin, spawnXMax], z in
// [spawnYMin, spawnYMax] (the "Y" bounds run along the board).
class CardSettings {
public:
    CardSettings() = default;
    CardSettings(float xMin, float xMax, float yMin, float yMax)
        : spawnXMin(xMin), spawnXMax(xMax), spawnYMin(yMin), spawnYMax(yMax) {}

    float SpawnXMin() const { return spawnXMin; }
    float SpawnXMax() const { return spawnXMax; }
    float SpawnYMin() const { return spawnYMin; }
    float SpawnYMax() const { return spawnYMax; }

private:
    friend class LevelAssetLoader;
    float spawnXMin = 0;
    float spawnXMax = 0;
    float spawnYMin = 0;
    float spawnYMax = 0;
};
