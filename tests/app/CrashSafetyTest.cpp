// Crash safety end to end: the real game wins level after level in a real data folder (writes
// synced, as on a phone) while the test kills its process with SIGKILL at random moments.
// After every kill the save must parse and hold no less progress than before; the next start
// goes on from it. Bounded in kills and in time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QuickLevels.h"
#include "assembly/Game.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/TapInput.h"
#include "levels/GameManager.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

namespace fs = std::filesystem;

namespace {

constexpr int LevelCount = 16;

// Progress as the save holds it: levels passed, levels unlocked, stars.
struct Progress {
    int passed = 0;
    int unlocked = 0;
    int stars = 0;
    bool AtLeast(const Progress& o) const {
        return passed >= o.passed && unlocked >= o.unlocked && stars >= o.stars;
    }
    std::string ToString() const {
        return "passed " + std::to_string(passed) + ", unlocked " + std::to_string(unlocked) + ", stars " +
               std::to_string(stars);
    }
};

// Reads the save the way a new start would see it; false when it does not parse.
bool ReadSave(const fs::path& file, Progress& out, std::string& problem) {
    out = {};
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;  // killed before the first save
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.str());
    } catch (const std::exception& e) {
        problem = std::string(e.what()) + " in: " + text.str();
        return false;
    }
    if (!j.is_object()) {
        problem = "not an object: " + text.str();
        return false;
    }
    for (auto& [key, value] : j.items()) {
        if (!value.is_number_integer()) {
            problem = key + " is not a whole number";
            return false;
        }
        const int v = value.get<int>();
        if (key == "GlobalLevelIndex") out.passed = v;
        if (key.size() > 9 && key.ends_with("_Unlocked")) out.unlocked += v;
        if (key.size() > 10 && key.ends_with("_StarCount")) out.stars += v;
    }
    return true;
}

// The child: the game on the data folder, winning levels from where the save left off, until
// it is killed (or has won every level, which it then plays again).
[[noreturn]] void PlayUntilKilled(const std::string& assets, const std::string& data) {
    Orbel::Log::SetConsole(false);
    Orbel::Application::SetAssetsPath(assets);
    Orbel::Application::SetDataPath(data);
    Orbel::Prefs::Open(data);
    Orbel::Prefs::SetSyncWrites(true);
    std::string error;
    std::unique_ptr<Game> game = Game::Create(GameOptions{}, error);
    if (!game) std::_Exit(3);
    // Until killed; the cap only keeps a child from outliving a test that died itself.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int frame = 0; std::chrono::steady_clock::now() < cap; ++frame) {
        switch (GameManager::CurrentState()) {
            case GameState::Home: {
                int index = std::min(LevelManager::GlobalLevelIndex(), game->catalogue()->GetLastIndex());
                HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(index));
                break;
            }
            case GameState::EndWin:
                EndGameContinueButton::Clicked.Raise();
                break;
            case GameState::EndLose:
                EndGameRestartButton::Clicked.Raise();
                break;
            default:
                if (frame % 15 == 0 && !game->levelController()->Cards().empty())
                    Orbel::TapInput::InjectTap(game->TapPointOf(game->levelController()->Cards().front()));
                break;
        }
        game->Tick();
    }
    std::_Exit(0);
}

class CrashSafety : public quick_levels::QuickLevelsFolder {
public:
    void SetUp() override {
        // Short levels of one colour: one tap wins each.
        MakeFolder("huddle-crash", LevelCount);
        fs::create_directories(data);
    }
};

TEST_F(CrashSafety, KillingTheGameWhileItWinsLevelsNeverLosesProgress) {
    const fs::path save = data / "prefs.json";
    std::mt19937 random(20261223);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    Progress last;
    int kills = 0;
    int livesWithProgress = 0;
    int killsSinceProgress = 0;
    for (; kills < 40 && std::chrono::steady_clock::now() < deadline && !(kills >= 20 && last.passed >= 4);
         ++kills) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) PlayUntilKilled(assets.string(), data.string());
        // Kills land anywhere from start-up on; while no level is won between them (a slow
        // build, a busy machine) they come later and later, so that levels are won too.
        std::uniform_int_distribution<int> delayMs(5, 300 + 150 * killsSinceProgress);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended on its own, code " << WEXITSTATUS(status);

        Progress now;
        std::string problem;
        ASSERT_TRUE(ReadSave(save, now, problem)) << "after kill " << kills << ": " << problem;
        EXPECT_TRUE(now.AtLeast(last)) << "after kill " << kills << ": " << now.ToString() << " after "
                                       << last.ToString();
        if (now.passed > last.passed) {
            ++livesWithProgress;
            killsSinceProgress = 0;
        } else {
            ++killsSinceProgress;
        }
        last = now;
        // Nothing half-written is left to be mistaken for a save.
        EXPECT_FALSE(fs::exists(data / "prefs.json.corrupt")) << "after kill " << kills;
    }
    RecordProperty("kills", kills);
    RecordProperty("progress", last.ToString());
    std::printf("%d kills; the save holds %s\n", kills, last.ToString().c_str());
    EXPECT_GE(kills, 10);
    EXPECT_GE(last.passed, 2) << "the game must have won levels between the kills: " << last.ToString();
    EXPECT_GE(livesWithProgress, 1);
}

// The child: the game on a fresh data folder plays the first level and taps once (which wins
// it); from that tap on it counts the writes of the save and kills itself right after the
// `killAfter`-th. Exits 0 when the win and its coin flight are over with fewer writes than that.
[[noreturn]] void WinOnceKilledAfterSave(const std::string& assets, const std::string& data, int killAfter) {
    Orbel::Log::SetConsole(false);
    Orbel::Application::SetAssetsPath(assets);
    Orbel::Application::SetDataPath(data);
    Orbel::Prefs::Open(data);
    Orbel::Prefs::SetSyncWrites(false);
    std::string error;
    std::unique_ptr<Game> game = Game::Create(GameOptions{}, error);
    if (!game) std::_Exit(3);
    bool tapped = false;
    int writes = 0;
    int framesAfterWin = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        if (GameManager::CurrentState() == GameState::Home) {
            HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
        } else if (GameManager::CurrentState() == GameState::EndWin) {
            if (++framesAfterWin > 5 * 60) std::_Exit(0);  // every coin has landed long since
        } else if (!tapped && !game->playerController()->TapsHeld() && !game->levelController()->Cards().empty()) {
            Orbel::Prefs::SetAfterSaveHook([&] {
                if (++writes == killAfter) ::raise(SIGKILL);
            });
            Orbel::TapInput::InjectTap(game->TapPointOf(game->levelController()->Cards().front()));
            tapped = true;
        }
        game->Tick();
    }
    std::_Exit(4);  // never won
}

TEST_F(CrashSafety, AWinAndItsCoinsAreKeptTogetherWhereverTheProcessStops) {
    // A fixed reward, so the coins tell how many wins were kept.
    constexpr int Reward = 10;
    std::ofstream(assets / "effects" / "CoinSpawnSettings.json")
        << R"({"minCoinAmount": )" << Reward << R"(, "maxCoinAmount": )" << Reward << "}";
    const fs::path save = data / "prefs.json";
    int kills = 0;
    for (int killAfter = 1; killAfter <= 40; ++killAfter) {
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::create_directories(data);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WinOnceKilledAfterSave(assets.string(), data.string(), killAfter);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the child never won its level";
            break;  // fewer writes than killAfter: every one has been tried
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ++kills;
        std::ifstream in(save);
        std::stringstream text;
        text << in.rdbuf();
        auto j = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(j.is_object()) << "after write " << killAfter << ": " << text.str();
        int stars = 0;
        for (auto& [key, value] : j.items())
            if (key.ends_with("_StarCount")) stars += value.get<int>();
        const int coins = j.value("Coins", 0);
        EXPECT_EQ(coins, stars == 3 ? Reward : 0)
            << "after write " << killAfter << ": " << stars << " stars and " << coins << " coins: " << text.str();
    }
    std::printf("killed after each of the %d writes from the winning tap on\n", kills);
    EXPECT_GE(kills, 1);
}

}  // namespace
