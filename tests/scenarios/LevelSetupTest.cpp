// Level setup on the bundled content: board size, the same board on every load, mirroring,
// the initial delay, and the choices made where level play leaves room.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScenarioFixture.h"
#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "engine/tween/Tween.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "presentation/CameraController.h"
#include "presentation/SceneDressing.h"
#include "engine/render/Camera.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

using nlohmann::json;
using namespace Orbel;

namespace {

// The real game on a catalogue of bundled levels, in a data folder of its own.
class GameOn {
public:
    // Builds the game in order: empty the folder, point the data path and preferences at it, load
    // the named levels, create the game, tick once. Preferences must be open on the emptied folder
    // before the game is created, or progress saved earlier could choose another level. A failed
    // load or create only records a test failure and the constructor runs on, so names must be
    // those of bundled levels.
    explicit GameOn(std::vector<std::string> names) {
        // The process id keeps test programs running side by side apart. Within one process every
        // instance gets the same folder, so only one may be alive at a time.
        _folder =
            (std::filesystem::temp_directory_path() / ("huddle-test-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(_folder);
        Application::SetDataPath(_folder);
        Prefs::Open(_folder);
        Prefs::SetSyncWrites(false);
        LevelAssetLoader loader;
        std::vector<std::shared_ptr<LevelData>> levels;
        for (auto& n : names) {
            std::string error;
            levels.push_back(loader.LoadLevel(n, error));
            EXPECT_TRUE(levels.back()) << error;
        }
        GameOptions options;
        options.catalogue = std::make_shared<LevelDataContainer>(levels);
        std::string error;
        game = Game::Create(options, error);
        EXPECT_TRUE(game) << error;
        game->Tick();  // start-up: the last played level is built
    }
    // The game is destroyed before its folder is removed, so nothing it does while shutting down
    // finds the folder already gone.
    ~GameOn() {
        game.reset();
        std::filesystem::remove_all(_folder);
    }
    LevelController& level() { return *game->levelController(); }

    // A copy of a card's data and position, not a pointer to the card, so a board noted before a
    // reload can still be compared after it. Equality is exact, with no tolerance on the position.
    struct Placed {
        CardData data;
        Vector3 position;
        bool operator==(const Placed&) const = default;
    };
    // Keeps the order of the controller's card list, so two boards are equal only if the same
    // cards come in the same order at the same places.
    std::vector<Placed> Board() {
        std::vector<Placed> out;
        for (CardBase* c : level().Cards()) out.push_back({c->Data(), c->transform()->position()});
        return out;
    }

    std::unique_ptr<Game> game;

private:
    std::string _folder;
};

}  // namespace

TEST(LevelSetup, BoardHoldsItsCardsAndComesOutTheSameOnEveryLoad) {
    GameOn g({"Level01"});
    std::vector<GameOn::Placed> first = g.Board();
    EXPECT_EQ(first.size(), 150u);
    g.game->Advance(1.0);  // the board moves under physics
    // Raises the restart button's event directly, without a tap. The board is read on the next
    // line with no tick between, so the level must be rebuilt before Raise returns and physics has
    // not yet moved the new cards.
    InGameRestartButton::Clicked.Raise();
    EXPECT_EQ(g.Board(), first);
}

TEST(LevelSetup, MirroredEnvironmentIsFlippedAcrossTheBoard) {
    GameOn g({"Level10"});
    GameObject* env = g.level().LevelEnvironmentInstance();
    ASSERT_TRUE(env);
    EXPECT_EQ(env->transform()->localScale(), Vector3(-1, 1, 1));
}

TEST(LevelSetup, InitialDelayKeepsTheBoardEmptyUntilItEnds) {
    GameOn g({"Level11"});  // 1.5 s delay
    // The two advances stand either side of the 1.5 s delay: 1.4 s is still empty, 1.4 + 0.2 = 1.6
    // s has the full board.
    g.game->Advance(1.4);
    EXPECT_EQ(g.level().Cards().size(), 0u);
    g.game->Advance(0.2);
    EXPECT_EQ(g.level().Cards().size(), 150u);
}

TEST(LevelSetup, LoadingALevelStopsWhatThePreviousLevelHadInFlight) {
    GameOn g({"Level11"});
    // The pending initial spawn of the first load must not fire into the reloaded level.
    g.game->Advance(1.0);
    // The restart comes 1.0 s into the first load's 1.5 s delay. A spawn left over from that load
    // would fire 0.5 s from here and fill the board before the next check; the new load's own
    // spawn is due only after 1.5 s.
    InGameRestartButton::Clicked.Raise();
    g.game->Advance(1.0);  // 2.0 s after the first load, 1.0 s after the second
    EXPECT_EQ(g.level().Cards().size(), 0u);
    g.game->Advance(0.6);
    EXPECT_EQ(g.level().Cards().size(), 150u);
}

TEST(LevelSetup, SpawningAKindThePoolCannotMakeGivesNone) {
    GameOn g({"Level01"});
    // The capture starts after the game is built, so the single error counted below comes from the
    // refused spawn and not from start-up.
    LogCapture log;
    size_t before = g.level().Cards().size();
    EXPECT_EQ(g.level().SpawnCard(CardData(CardValue::None, CardType::Groupable), Vector3(0, 0, 8)), nullptr);
    EXPECT_EQ(g.level().Cards().size(), before);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(LevelSetup, ExplosionQueueGoesByRankThenArrival) {
    GameOn g({"Level01"});
    LevelController& lc = g.level();
    // Spawns a card with the data LevelData gives for its type. The cast is unchecked, so pass
    // only types whose cards are CardExplosive.
    auto spawn = [&](CardType type, float x) {
        CardData data;
        LevelData::GetCardData(type, data);
        return static_cast<CardExplosive*>(lc.SpawnCard(data, Vector3(x, 0, 19)));
    };
    CardExplosive* h1 = spawn(CardType::HorizontalCleaner, -4);
    CardExplosive* bomb = spawn(CardType::Bomb, -1);
    CardExplosive* h2 = spawn(CardType::HorizontalCleaner, 2);
    CardExplosive* plus = spawn(CardType::PlusCleaner, 5);
    LogCapture log;
    // Added as h1, bomb, h2, plus, and expected as bomb, plus, h1, h2: the bomb passes the cleaner
    // already waiting, the plus cleaner goes in behind the bomb, and the two horizontal cleaners,
    // equal in rank, keep their order of arrival.
    for (CardExplosive* c : {h1, bomb, h2, plus}) EXPECT_TRUE(lc.TryAddToExplosionQueue(c));
    EXPECT_EQ(lc.ExplosionQueue(), (std::vector<CardExplosive*>{bomb, plus, h1, h2}));
    // A card already waiting is refused with false and one warning, whose text is matched here.
    EXPECT_FALSE(lc.TryAddToExplosionQueue(h1));
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "Cannot add a card that is already waiting to explode to the explosion queue."),
              1);
}

TEST(LevelSetup, FirstBundledLevelPlaysAMinuteOfTapsWithoutAnError) {
    // Level play is started first, since taps on the home screen do not reach the board.
    json actions = json::array({{{"at", 0.5}, {"play", 0}}});
    for (int i = 0; i < 40; ++i) {
        // Spreads the taps without randomness, so each run is the same: x steps through -5 to 5
        // and z through 3 to 11. Tap 0 lands on (-5, 3), tap 1 on (2, 8). The cycles of 11 and 9
        // share no factor, so the 40 points all differ. The last tap is at 1.0 + 39 * 1.45 = 57.55
        // s, inside the 60 s run.
        float x = -5.0f + static_cast<float>((i * 7) % 11);
        float z = 3.0f + static_cast<float>((i * 5) % 9);
        actions.push_back({{"at", 1.0 + i * 1.45}, {"tapWorld", {x, z}}});
    }
    Trace t = RunScenario({{"actions", actions}, {"until", 60.0}});
    ASSERT_EQ(t.exitCode, 0);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(t.Logs("error").empty()) << t.Logs("error").front();
    EXPECT_GT(t.Count("LevelController.OnCardMatchPostAnimation"), 0);
}

TEST(LevelSetup, MalformedScenarioNamesTheFieldAndExitsWithTwo) {
    Orbel::LogCapture log;
    Trace t =
        RunScenario({{"actions", json::array({{{"at", 1}, {"tap", "x"}, {"focus", true}}})}, {"until", 2}});
    EXPECT_EQ(t.exitCode, 2);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("actions[0]"));
}

// Each case raises the match event by hand with a freshly spawned card, so the shake is tested
// without playing a match. Every case must leave the rig at rest, because the next one measures
// from the same rest position.
TEST(CameraShake, StrongerExplosivesShakeHarderAndLongerAndTheRigComesBack) {
    GameOn g({"Level01"});
    Transform* rig = g.game->cameraController()->transform();
    const Vector3 rest = rig->position();
    struct Case {
        CardType type;
        float duration;  // 0: no shake
    } cases[] = {{CardType::HorizontalCleaner, 0.2f},
                 {CardType::PlusCleaner, 0.4f},
                 {CardType::Bomb, 0.7f},
                 {CardType::Default, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        // A plain card needs a colour, while the explosive kinds carry the value Special.
        CardData data(c.type == CardType::Default ? CardValue::Blue : CardValue::Special, c.type);
        CardBase* card = g.level().SpawnCard(data, Vector3(0, 0, 19));
        ASSERT_TRUE(card);
        LevelController::OnCardMatchPostAnimation.Raise(card, CardMatchData::New());
        // 0.1 s falls inside even the shortest shake, 0.2 s. Advancing by the full duration
        // afterwards ends 0.1 s past the shake's end, for example at 0.3 s for the horizontal
        // cleaner.
        g.game->Advance(0.1);
        float moved = Math::Distance(rig->position(), rest);
        if (c.duration > 0)
            EXPECT_GT(moved, 0.0f);
        else
            EXPECT_EQ(moved, 0.0f);
        g.game->Advance(c.duration);
        EXPECT_LT(Math::Distance(rig->position(), rest), 1e-4f);
    }
    LevelController::OnCardMatchPostAnimation.Raise(nullptr,
                                                    CardMatchData::New());  // no clicked card: nothing
    g.game->Advance(0.1);
    EXPECT_EQ(rig->position(), rest);
}

// The four corners of the play area stand in the scene on the board's plane, and the board
// camera keeps every one of them on screen whatever the phone's shape (a wide tablet, the
// reference phone, a tall one), shaking or not.
TEST(CameraTargetPoints, TheBoardCameraKeepsThePlayAreaInViewOnEveryPhoneShape) {
    GameOn g({"Level01"});
    CameraTargetPoints* frame = g.game->cameraTargetPoints();
    ASSERT_NE(frame, nullptr);
    const CardSettings& area = g.level().cardSettings;
    // The order matters, as points are compared by index: the two corners at the greatest z first,
    // then the two at the least, each pair from the least x to the greatest.
    const std::vector<Vector3> expected = {{area.SpawnXMin(), 0, area.SpawnYMax()},
                                           {area.SpawnXMax(), 0, area.SpawnYMax()},
                                           {area.SpawnXMin(), 0, area.SpawnYMin()},
                                           {area.SpawnXMax(), 0, area.SpawnYMin()}};
    std::vector<Vector3> points = frame->Points();
    ASSERT_EQ(points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(Math::Distance(points[i], expected[i]), 1e-4f) << i;

    // The screen size is static and outlives this game, so it is kept here and put back at the end
    // for the tests that follow in the same process.
    const Vector2Int before = Camera::ScreenSize();
    for (Vector2Int size : {Vector2Int(1536, 2048), Vector2Int(720, 1280), Vector2Int(1080, 2340)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        Camera::SetScreenSize(size);
        for (const Vector3& p : frame->Points()) {
            const Vector3 v = g.game->camera()->WorldToViewportPoint(p);
            // A positive z means the point is in front of the camera. Without this check a point
            // behind it could still give x and y between 0 and 1.
            EXPECT_GT(v.z, 0.0f);
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LE(v.x, 1.0f);
            EXPECT_GE(v.y, 0.0f);
            EXPECT_LE(v.y, 1.0f);
        }
    }
    // A shake moves the camera, never the corners it frames.
    CardBase* bomb = g.level().SpawnCard(CardData(CardValue::Special, CardType::Bomb), Vector3(0, 0, 19));
    ASSERT_TRUE(bomb);
    LevelController::OnCardMatchPostAnimation.Raise(bomb, CardMatchData::New());
    // Well inside the bomb's 0.7 s shake, so the corners are read while the rig is displaced.
    g.game->Advance(0.1);
    points = frame->Points();
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(Math::Distance(points[i], expected[i]), 1e-4f) << i;
    Camera::SetScreenSize(before);
}

TEST(TapInput, TapsOffPlayOrOnTheInterfaceRaiseNothing) {
    // Cards are placed on the home screen's board and tapped before play starts.
    json scenario = {{"catalogue", {"Level01"}},
                     {"cards", json::array({Card("b", "Default", "Blue", 0, 19)})},
                     {"actions", json::array({{{"at", 0.5}, {"tap", "b"}}})},
                     {"until", 1.0}};
    // No action starts a level, so the run stays on the home page and the tap on the card must
    // raise no click.
    Trace t = RunScenario(scenario);
    EXPECT_EQ(t.Final()["state"], "Home");
    EXPECT_EQ(t.Count("PlayerController.OnClickedCard"), 0);
}

TEST(ScenarioCommand, TheExampleScenarioWinsThroughTheCommandLine) {
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("huddle-quick-win-" + std::to_string(::getpid()) + ".jsonl"))
                                  .string();
    const std::string command = std::string(HUDDLE_BINARY) + " scenario " + HUDDLE_TESTS_DIR +
                                "/../docs/scenarios/quick-win.json --out " + trace + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(trace);
    std::string line, last;
    int clearStarts = 0;
    while (std::getline(in, line)) {
        // Searches for the name with its quotes, so a longer event name that merely contains it is
        // not counted.
        if (line.find("\"LevelController.LevelClearStart\"") != std::string::npos) ++clearStarts;
        // The final state is on the trace's last line, so the latest line read is kept for parsing
        // after the loop.
        last = line;
    }
    // Removed before the parse, which throws on bad text, so a broken trace does not leave its
    // file behind.
    std::filesystem::remove(trace);
    EXPECT_EQ(clearStarts, 1);
    json final = json::parse(last)["final"];
    EXPECT_EQ(final["state"], "EndWin");
    EXPECT_EQ(final["moves"], 1);
}

TEST(ScenarioCommand, AMalformedScenarioFileExitsWithTwo) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("huddle-bad-scenario-" + std::to_string(::getpid()) + ".json"))
                                 .string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(file) << R"({"until": 1, "actions": [{"at": 0.5, "button": "Nope"}]})";
    const std::string command = std::string(HUDDLE_BINARY) + " scenario " + file + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    std::filesystem::remove(file);
    // std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning only after a
    // normal exit, hence this check first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
