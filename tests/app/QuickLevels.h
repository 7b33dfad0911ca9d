// A copy of the bundled assets whose catalogue is `count` short levels of one colour
// ("Quick0", "Quick1" …): a tap on the pile of cards wins each, so a test plays whole levels
// and their saves in a few frames.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace quick_levels {

inline void WriteAssets(const std::filesystem::path& assets, int count) {
    std::filesystem::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
    nlohmann::json catalogue = {{"levels", nlohmann::json::array()}};
    for (int i = 0; i < count; ++i) {
        const std::string name = "Quick" + std::to_string(i);
        catalogue["levels"].push_back(name);
        nlohmann::json level = {
            {"seed", 100 + i},
            {"cardSpawnDatas", {{{"cardData", {{"type", "Default"}, {"value", "Blue"}}}}}},
            {"objectives", {{{"cardData", {{"type", "Default"}, {"value", "Blue"}}}, {"targetAmount", 3}}}},
            {"boardCardCount", 24},
            {"maxMoveCount", 20},
            {"levelEnvironmentTemplate", "Board"}};
        std::ofstream(assets / "levels" / (name + ".json")) << level.dump(2);
    }
    std::ofstream(assets / "levels" / "catalogue.json") << catalogue.dump(2);
}

// A private folder under the temporary folder with the quick levels in `root/assets` and
// `data` named beside them (left for the game to make); removed whole when the test ends.
class QuickLevelsFolder : public ::testing::Test {
public:
    std::filesystem::path root, assets, data;

protected:
    void MakeFolder(const std::string& prefix, int levelCount) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        assets = root / "assets";
        data = root / "data";
        WriteAssets(assets, levelCount);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

}  // namespace quick_levels
