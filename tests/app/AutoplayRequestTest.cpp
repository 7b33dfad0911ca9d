// The bot asked in JSON, as the browser's level studio asks it: a request gives the report
// `huddle autoplay --json` prints for the same options, a level sent as its own JSON plays as
// that level does in the catalogue, and a request that is not one is refused naming its field.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/Autoplay.h"
#include "app/AutoplayRequest.h"
#include "app/RunFolder.h"
#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// The report without its timing fields.
json Untimed(json report) {
    for (const char* key : {"jobs", "wall_seconds", "sim_speed"}) report.erase(key);
    for (json& level : report["levels"])
        for (const char* key : {"wall_seconds", "sim_speed"}) level.erase(key);
    return report;
}

json ReportOf(const std::string& text) {
    json report = json::parse(text, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << text;
    return Untimed(report);
}

class AutoplayRequest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_folder.path.empty());
        _scope.emplace(_folder.path);
    }
    void TearDown() override { _scope.reset(); }

private:
    TemporaryDataFolder _folder{"huddle-request-test"};
    std::optional<DataFolderScope> _scope;
};

TEST_F(AutoplayRequest, GivesTheCommandsReportAndPlaysALevelSentAsJsonAsTheCatalogueDoes) {
    AutoplayOptions options;
    options.levels = {2, 5};
    options.runs = 2;
    options.seed = 9;
    options.run.policy = AutoplayPolicy::Random;
    options.json = true;
    std::ostringstream command;
    ASSERT_EQ(Autoplayer::Run(options, command), 0);
    const json expected = ReportOf(command.str());

    const std::string byIndex =
        AutoplayRequestText(R"({"levels": [2, 5], "runs": 2, "seed": 9, "policy": "random"})", 1);
    EXPECT_EQ(ReportOf(byIndex).dump(), expected.dump());

    // Level 2 sent as the JSON of its asset file, under its catalogue name.
    std::string error;
    auto catalogue = LevelAssetLoader().LoadCatalogue(error);
    ASSERT_TRUE(catalogue) << error;
    const std::string name = catalogue->GetLevelData(2)->name();
    std::optional<json> asset = Json::ParseFile(Application::AssetsPath() + "/levels/" + name + ".json", error);
    ASSERT_TRUE(asset) << error;
    json request = {{"level", *asset}, {"name", name}, {"runs", 2}, {"seed", 9}, {"policy", "random"}};
    json alone = ReportOf(AutoplayRequestText(request.dump(), 1));
    ASSERT_EQ(alone["levels"].size(), 1u);
    json sent = alone["levels"][0], listed = expected["levels"][0];
    EXPECT_EQ(sent["level"], 0);
    sent.erase("level");
    listed.erase("level");
    EXPECT_EQ(sent.dump(), listed.dump());
}

// A page's workers each play single runs of a level sent as JSON and the page joins their
// parts: the report is the one the whole request gives, with the page's own timing.
TEST_F(AutoplayRequest, SingleRunShardsOfALevelSentAsJsonMergeIntoTheWholeRequestsReport) {
    std::string error;
    std::optional<json> asset = Json::ParseFile(Application::AssetsPath() + "/levels/Level03.json", error);
    ASSERT_TRUE(asset) << error;
    const json request = {{"level", *asset}, {"name", "Draft3"}, {"runs", 3}, {"seed", 4}, {"policy", "random"}};
    const std::string whole = AutoplayRequestText(request.dump(), 1);

    json parts = json::array();
    for (int k = 3; k >= 1; --k) {  // in any order
        json slice = request;
        slice["shard"] = std::to_string(k) + "/3";
        json part = json::parse(AutoplayRequestText(slice.dump(), 1), nullptr, false);
        ASSERT_EQ(part.value("format", ""), "huddle-autoplay-part") << part.dump().substr(0, 300);
        ASSERT_EQ(part["runs"].size(), 1u);
        parts.push_back(part);
    }
    const json merge = {{"level", *asset}, {"name", "Draft3"}, {"parts", parts}, {"workers", 2},
                        {"wall_seconds", 1.5}};
    const json merged = json::parse(AutoplayRequestText(merge.dump(), 1), nullptr, false);
    EXPECT_EQ(Untimed(merged).dump(), ReportOf(whole).dump());
    EXPECT_EQ(merged.value("jobs", -1), 2);
    EXPECT_EQ(merged.value("wall_seconds", -1.0), 1.5);

    // A part missing, or parts of another level, make no report.
    json short_ = merge;
    short_["parts"].erase(0);
    EXPECT_NE(AutoplayRequestText(short_.dump(), 1).find("is missing"), std::string::npos);
    json other = merge;
    other["level"]["maxMoveCount"] = other["level"].value("maxMoveCount", 20) + 1;
    EXPECT_NE(json::parse(AutoplayRequestText(other.dump(), 1)).value("error", "").find("another level"),
              std::string::npos);
}

TEST_F(AutoplayRequest, ARequestThatIsNotOneIsRefusedNamingWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "is not JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"levels": [0], "speed": 2})", "unknown field 'speed'"},
        {R"({"levels": "all"})", "field 'levels'"},
        {R"({"runs": "many"})", "field 'runs'"},
        {R"({"policy": "clever"})", "policy 'clever'"},
        {R"({"levels": [999]})", "there is no level"},
        {R"({"level": {"maxMoveCount": "lots"}})", "maxMoveCount"},
        {R"({"level": {}, "levels": [0]})", "either 'levels' or 'level'"},
        {R"({"levels": [0], "shard": "4/3"})", "shard '4/3'"},
        {R"({"levels": [0], "shard": 2})", "field 'shard'"},
        {R"({"parts": [], "levels": [0]})", "at least one part"},
        {R"({"parts": [{"format": "other"}]})", "parts[0] is not a part"},
        {R"({"parts": "all"})", "field 'parts'"},
        {R"({"parts": [], "seed": 3})", "give no 'seed'"},
        {R"({"levels": [0], "workers": 3})", "give them with 'parts'"},
        {R"({"parts": [], "workers": -1})", "cannot be negative"},
    };
    Log::SetConsole(false);
    for (const auto& [request, why] : cases) {
        json answer = json::parse(AutoplayRequestText(request, 1), nullptr, false);
        ASSERT_TRUE(answer.is_object()) << request;
        ASSERT_TRUE(answer.contains("error")) << request << " → " << answer.dump();
        EXPECT_NE(answer["error"].get<std::string>().find(why), std::string::npos)
            << request << " → " << answer["error"];
    }
    Log::SetConsole(true);
}

}  // namespace
