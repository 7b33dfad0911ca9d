/*
 * Checks how the game settings are loaded from a JSON asset, cached and reported on when the asset
 * is missing or wrong. The settings are reached through one shared instance, so a test that
 * changes the assets folder has to reset that instance before and after, or it would see another
 * test's data. Most tests write a small file, ask for the instance and compare the captured error
 * lines word for word. The bundled asset is then tried as it stands, and a short test covers the
 * card event types.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "foundation/Delegates.h"
#include "foundation/GameSettings.h"

namespace {

using Orbel::Application;
using Orbel::LogCapture;
using Orbel::LogLevel;

// A temporary assets folder for one test; restores the bundled one afterwards.
class GameSettingsAsset : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = Application::AssetsPath();
        _folder = std::filesystem::temp_directory_path() /
                  ("huddle_settings_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_folder);
        Application::SetAssetsPath(_folder.string());
        // Drops settings cached by an earlier test; otherwise the first read would never look in
        // the new folder.
        GameSettings::ResetInstance();
    }
    // The reset keeps values from the temporary file out of later tests. The path is put back
    // before the folder it pointed to is removed.
    void TearDown() override {
        GameSettings::ResetInstance();
        Application::SetAssetsPath(_previous);
        std::filesystem::remove_all(_folder);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read.
    void Write(const std::string& text) { std::ofstream(_folder / "GameSettings.json") << text; }

    std::filesystem::path _folder;
    std::string _previous;
};

TEST_F(GameSettingsAsset, MissingAssetLogsOnceAndRetriesOnNextRead) {
    LogCapture log;
    EXPECT_EQ(GameSettings::Instance(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Couldn't load resource for GameSettings"});

    // No reset comes between the failed read and this one: a missing file is not remembered as a
    // final answer.
    Write(R"({"MaxVelocity": 12})");
    GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->MaxVelocity, 12);
    EXPECT_EQ(GameSettings::Instance(), settings) << "cached after the first load";
}

TEST_F(GameSettingsAsset, UnusableDataNamesTheFieldThenCannotGetInstance) {
    struct Case {
        const char* json;
        const char* field;     // the field path named after the file
        const char* expected;  // what the field must be
    };
    // A wrong type, a value out of range and a misspelt key are refused alike, and one bad field
    // costs the whole asset. "Blue, Red" is refused as a key although the colour parser takes such
    // lists, because an entry must name a single colour. The last row has no field, since the
    // document itself is of the wrong kind.
    const Case cases[] = {
        {R"({"MaxVelocity": "fast"})", "MaxVelocity", "must be a number from 0.001 to 1000, not \"fast\""},
        {R"({"MaxVelocity": -3})", "MaxVelocity", "must be a number from 0.001 to 1000, not -3"},
        {R"({"MaxVelocity": 1e30})", "MaxVelocity", "must be a number from 0.001 to 1000, not 1e+30"},
        {R"({"valueToRealColor": {"Teal": "#00FFFF"}})", "valueToRealColor.Teal", "names no card colour"},
        {R"({"valueToRealColor": {"Blue, Red": "#00FFFF"}})", "valueToRealColor.Blue, Red", "names no card colour"},
        {R"({"valueToRealColor": {"Blue": "#12345"}})", "valueToRealColor.Blue",
         "must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers from 0 to 1, not \"#12345\""},
        {R"({"valueToRealColor": {"Red": [1, 2, 0]}})", "valueToRealColor.Red",
         "must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers from 0 to 1, not [1, 2, 0]"},
        {R"({"valueToRealColor": [1, 2]})", "valueToRealColor", "must be an object, not [1, 2]"},
        {R"({"MaxVelocty": 3})", "MaxVelocty", "unknown field"},
        {R"([1, 2])", "", "must be an object, not [1, 2]"},
    };
    const std::string file = (_folder / "GameSettings.json").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case starts without an instance and with a capture of its own, so the two lines
        // expected below cannot come from an earlier case.
        GameSettings::ResetInstance();
        Write(c.json);
        LogCapture log;
        EXPECT_EQ(GameSettings::Instance(), nullptr);
        // With a field the line reads file, field, problem; without one the field and its colon
        // drop out, leaving file and problem.
        const std::string named = std::string(c.field).empty() ? file : file + ": " + c.field;
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  (std::vector<std::string>{named + ": " + c.expected, "Couldn't get instance of GameSettings"}));
    }
}

TEST_F(GameSettingsAsset, ABadAssetIsReportedOnceNotOnEveryRead) {
    Write(R"({"MaxVelocity": "fast"})");
    LogCapture log;
    // The result stays null on each of the fifty reads while the log gets its two lines once, so
    // code that reads settings every frame does not flood it.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(GameSettings::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << "the problem and the instance line, once";
    // A mended file is read again.
    Write(R"({"MaxVelocity": 7.5})");
    // Found without a reset, so the remembered failure must not hide a file that has since
    // changed.
    ASSERT_NE(GameSettings::Instance(), nullptr);
    EXPECT_FLOAT_EQ(GameSettings::Instance()->MaxVelocity, 7.5f);
}

TEST_F(GameSettingsAsset, MalformedJsonNamesTheFileAndCannotLoad) {
    // Cut off where the value should begin. The first error still names the last key reached, and
    // the second is the line for an asset that could not be loaded, not the one used for bad field
    // values.
    Write("{ \"MaxVelocity\": ");
    LogCapture log;
    EXPECT_EQ(GameSettings::Instance(), nullptr);
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("GameSettings.json: MaxVelocity: malformed JSON"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "Couldn't load resource for GameSettings");
}

TEST_F(GameSettingsAsset, ReadsColoursAndKeepsDefaults) {
    Write(R"({"valueToRealColor": {"Blue": "#FF000080", "Special": [0.5, 0.25, 1]}})");
    GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    // The file does not mention MaxVelocity, so 15 is the built-in default.
    EXPECT_FLOAT_EQ(settings->MaxVelocity, 15);
    // The last two hex digits are alpha: 80 is 128, giving 128/255. The three-number form below
    // has no alpha and gets 1.
    EXPECT_EQ(settings->ValueToRealColor(CardValue::Blue), Orbel::Color(1, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(settings->ValueToRealColor(CardValue::Special), Orbel::Color(0.5f, 0.25f, 1, 1));

    LogCapture log;
    EXPECT_EQ(settings->ValueToRealColor(CardValue::Green), GameSettings::MissingColor());
    EXPECT_EQ(settings->ValueToRealColor(CardValue::Green), GameSettings::MissingColor());
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"GameSettings: valueToRealColor has no colour for 'Green'."});
}

TEST(GameSettingsBundled, CoversEveryCardColourWithDistinctColours) {
    // Forces a fresh load, so the values come from the bundled file and not from an instance left
    // by another test.
    GameSettings::ResetInstance();
    LogCapture log;
    GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->MaxVelocity, 15);
    const CardValue colours[] = {CardValue::Blue,  CardValue::Yellow, CardValue::Pink,
                                 CardValue::Green, CardValue::Cyan,   CardValue::Orange,
                                 CardValue::Red,   CardValue::Purple, CardValue::Special};
    std::vector<Orbel::Color> seen;
    for (CardValue v : colours) {
        Orbel::Color c = settings->ValueToRealColor(v);
        // Comparing each colour with those already seen covers every pair once, and the printed
        // name tells which one repeats an earlier colour.
        for (const auto& other : seen) EXPECT_NE(c, other) << ToString(v);
        seen.push_back(c);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    GameSettings::ResetInstance();
}

TEST(Delegates, EventsRaiseWithTheSharedSignatures) {
    Orbel::CardEvent clicked;
    std::vector<CardBase*> got;
    Orbel::CardDelegate handler = [&](CardBase* card) { got.push_back(card); };
    Orbel::Subscription subscription = clicked.Subscribe(handler);
    // The event passes its argument on as it is, so a null card still reaches the handler and is
    // counted. The subscription is kept in a local so that it is alive when the event is raised.
    clicked.Raise(nullptr);
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
