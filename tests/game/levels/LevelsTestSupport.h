#pragma once
// Shared set-up for the level and service tests: a throwaway data folder with its own
// preference store, a virtual clock, and levels written as JSON.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

namespace levels_test {

inline std::string MakeTempFolder(const std::string& tag) {
    static int counter = 0;
    auto path = std::filesystem::temp_directory_path() /
                ("huddle-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// 2026-05-01 10:00:00 UTC.
inline Orbel::Application::Clock::time_point TestEpoch() {
    return Orbel::Application::Clock::time_point(std::chrono::seconds(1777629600));
}

// A fresh data folder and preference store, and a clock that only moves with game time.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder = MakeTempFolder("data");
        Orbel::Application::SetDataPath(dataFolder);
        Orbel::Prefs::SetSyncWrites(false);
        Orbel::Prefs::Open(dataFolder);
        Orbel::Application::UseVirtualClock(TestEpoch());
    }
    void TearDown() override {
        Orbel::Application::UseRealClock();
        std::error_code ec;
        std::filesystem::remove_all(dataFolder, ec);
    }

    std::string dataFolder;
};

// A level made from JSON text; fails the test on a load error.
inline std::shared_ptr<LevelData> MakeLevel(LevelAssetLoader& loader, const std::string& name,
                                            const std::string& jsonText) {
    std::string error;
    auto level = loader.ParseLevel(name, nlohmann::json::parse(jsonText), "test level " + name, error);
    EXPECT_TRUE(level) << error;
    return level;
}

// A catalogue of `count` small levels named L0, L1, ...
inline std::shared_ptr<LevelDataContainer> MakeCatalogue(int count, int maxMoveCount = 20) {
    LevelAssetLoader loader;
    std::vector<std::shared_ptr<LevelData>> levels;
    for (int i = 0; i < count; ++i)
        levels.push_back(MakeLevel(loader, "L" + std::to_string(i),
                                   R"({"seed": )" + std::to_string(100 + i) + R"(, "boardCardCount": 10,
                                       "maxMoveCount": )" +
                                       std::to_string(maxMoveCount) + R"(,
                                       "cardSpawnDatas": [{"cardData": {"type": "Default", "value": "Blue"}}],
                                       "objectives": [{"cardData": {"type": "Default", "value": "None"},
                                                       "targetAmount": 5}]})"));
    return std::make_shared<LevelDataContainer>(std::move(levels));
}

}  // namespace levels_test
