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
