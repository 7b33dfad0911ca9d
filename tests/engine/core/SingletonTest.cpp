// Single-instance components and the settings-style single-instance asset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Recorder.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/SingletonAsset.h"

using namespace Orbel;
using huddle_test::Journal;
using huddle_test::Recorder;
namespace fs = std::filesystem;

namespace {
using huddle_test::kFrame;
// Must agree with the message logged for the duplicate, which names the component as TestManager.
const char* kSecondError = "Singleton instance of TestManager already exists, destroying this instance.";

class TestManager : public SingletonComponent<TestManager> {
public:
    static constexpr const char* TypeName = "TestManager";
    void Awake() override {
        SingletonComponent<TestManager>::Awake();  // registration first
        registeredAtAwake = IsRegisteredInstance();
    }
    // Sampled inside Awake just after the base call, so the test can tell that the instance is
    // registered by then and not at some later callback.
    bool registeredAtAwake = false;
};

class TestSettings : public SingletonAsset<TestSettings> {
public:
    static constexpr const char* AssetName = "TestSettings";
    // Has three outcomes: null for JSON that is not an object, an exception for a MaxVelocity that
    // is not a number, and otherwise an asset, with 15 standing in for an absent key.
    static std::unique_ptr<TestSettings> FromJson(const nlohmann::json& j) {
        // value() throws on anything but an object, so an array such as [1, 2] is turned away with
        // null before it gets there.
        if (!j.is_object()) return nullptr;
        auto s = std::make_unique<TestSettings>();
        s->MaxVelocity = j.value("MaxVelocity", 15.0f);  // throws on a value of the wrong type
        return s;
    }
    void OnInitialize() override { ++initializations; }
    float MaxVelocity = 15;
    // Static, so the count spans instances and carries over between tests; SetUp puts it back to
    // zero.
    static inline int initializations = 0;
};
}  // namespace

TEST(SingletonComponent, ASecondInstanceIsDestroyedAndTheFirstStays) {
    Log::SetConsole(false);
    // Declared before the scene so that it is destroyed after it: the recorders hold a bare
    // pointer to it.
    Journal j;
    Scene scene;
    LogCapture log;
    EXPECT_EQ(TestManager::Instance(), nullptr);
    TestManager* first = scene.CreateGameObject("First")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), first);
    EXPECT_TRUE(first->registeredAtAwake);

    // The newcomer comes in a template with other components; its whole object goes.
    GameObject* second = scene.Build([&] {
        GameObject* go = scene.CreateGameObject("Second");
        // One recorder sits on each side of the duplicate, to show which components had woken when
        // the object was destroyed.
        go->AddComponent<Recorder>(&j, "before");
        go->AddComponent<TestManager>();
        go->AddComponent<Recorder>(&j, "after");
        return go;
    });
    EXPECT_EQ(log.Count(LogLevel::Error, kSecondError), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_EQ(TestManager::Instance(), first);
    scene.Tick(kFrame);
    // "before" woke and was enabled ahead of the duplicate, so it gets the matching OnDisable and
    // OnDestroy. "after" had not woken yet and gets no callback at all. Neither sees Start or
    // Update, as the object is destroyed before the first tick.
    EXPECT_EQ(j, (Journal{"before.Awake", "before.OnEnable", "before.OnDisable", "before.OnDestroy"}));
    EXPECT_EQ(scene.ObjectCount(), 1);

    // A destroyed instance counts as none at once; the next one registers without a word.
    scene.Destroy(first->gameObject());
    EXPECT_EQ(TestManager::Instance(), nullptr);
    TestManager* third = scene.CreateGameObject("Third")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), third);
    // The one error is still the one from Second, so registering Third added none.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    scene.Tick(kFrame);
    // Third registered before this tick, with First already destroyed; finishing off First must
    // not clear the registration that now belongs to Third.
    EXPECT_EQ(TestManager::Instance(), third);
    Log::SetConsole(true);
}

// Gives each test an empty assets folder of its own and an unloaded TestSettings. The assets path
// and the loaded instance are both static state, so they are put back afterwards for the tests
// that follow.
class SingletonAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        std::string pattern = (fs::temp_directory_path() / "huddle-assets-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and it returns that
        // same buffer; assigning to dir copies the name before pattern goes out of scope.
        dir = ::mkdtemp(pattern.data());
        previous = Application::AssetsPath();
        Application::SetAssetsPath(dir);
        TestSettings::ResetInstance();
        TestSettings::initializations = 0;
    }
    void TearDown() override {
        TestSettings::ResetInstance();
        Application::SetAssetsPath(previous);
        fs::remove_all(dir);
        Log::SetConsole(true);
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is written out before the next Instance() call reads it.
    void Write(const std::string& text) { std::ofstream(dir + "/TestSettings.json") << text; }
    std::string dir, previous;
};

TEST_F(SingletonAssetTest, LoadsByTypeNameOnceAndInitializesOnce) {
    Write(R"({"MaxVelocity": 9.5})");
    LogCapture log;
    TestSettings* s = TestSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->MaxVelocity, 9.5f);
    Write(R"({"MaxVelocity": 1})");  // stays loaded for the run
    EXPECT_EQ(TestSettings::Instance(), s);
    EXPECT_FLOAT_EQ(TestSettings::Instance()->MaxVelocity, 9.5f);
    EXPECT_EQ(TestSettings::initializations, 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonAssetTest, MissingAssetLogsAndTheNextReadTriesAgain) {
    LogCapture log;
    EXPECT_EQ(TestSettings::Instance(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Couldn't load resource for TestSettings"}));
    Write("{}");
    ASSERT_NE(TestSettings::Instance(), nullptr);
    EXPECT_FLOAT_EQ(TestSettings::Instance()->MaxVelocity, 15.0f);  // the documented default
    // The failed first read did not count as an initialization, and the two reads after the file
    // appeared share one.
    EXPECT_EQ(TestSettings::initializations, 1);
}

TEST_F(SingletonAssetTest, UnusableDataIsReported) {
    struct Case {
        std::string text;
        std::vector<std::string> errors;  // exact lines, or a prefix for the first when long
    };
    // The cases fail at different stages: valid JSON that FromJson answers with null, a value of
    // the wrong type that makes it throw, and text cut short that does not parse and gives two
    // errors.
    const std::vector<Case> cases = {
        {"[1, 2]", {"Couldn't get instance of TestSettings"}},
        {R"({"MaxVelocity": "fast"})", {"Couldn't get instance of TestSettings"}},
        {R"({"MaxVelocity": )", {"*TestSettings.json", "Couldn't load resource for TestSettings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(c.text);
        // A fresh capture for each case keeps the errors of the one before out of the count.
        LogCapture log;
        EXPECT_EQ(TestSettings::Instance(), nullptr);
        auto errors = log.Texts(LogLevel::Error);
        // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (size_t i = 0; i < errors.size(); ++i) {
            // A leading star marks a fragment to be found anywhere in the line, so
            // "*TestSettings.json" accepts whatever path and parser details surround the file
            // name.
            if (c.errors[i][0] == '*')  // the file's own complaint names the file
                EXPECT_NE(errors[i].find(c.errors[i].substr(1)), std::string::npos) << errors[i];
            else
                EXPECT_EQ(errors[i], c.errors[i]);
        }
        EXPECT_EQ(TestSettings::initializations, 0);
    }
}
