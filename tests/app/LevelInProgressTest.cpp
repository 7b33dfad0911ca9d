// The level in progress survives a kill: a game played for a few taps and killed with SIGKILL
// (in the background, or in the middle of play), started again, shows the board, the moves and
// the objectives it had, and its trace up to there is the one the killed game made. So does a
// lost level kept going for coins, its coins spent once. A level that was won or left leaves
// nothing to continue; a kept level from another build, for a
// level that changed, or one that is not a level in progress at all, is refused with one line
// and the game starts on the home page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/AutoplayPolicy.h"
#include "app/LevelInProgress.h"
#include "app/PlayCommand.h"
#include "app/PlayTrace.h"
#include "app/RunFolder.h"
#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "levels/CoinWallet.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "ui/Buttons.h"

namespace fs = std::filesystem;
using namespace Orbel;

namespace {

// Frame times of a real display: not all the same.
float FrameSeconds(int frame) {
    return 1.0f / 60.0f + 0.0007f * static_cast<float>(frame % 7);
}

void Press(Vector2 at) {
    Input::QueueEvent({Input::MouseId, PointerPhase::Began, at, 0});
    Input::QueueEvent({Input::MouseId, PointerPhase::Ended, at, 0});
}

// The real game on a data folder, keeping its level in progress, with what it did written
// down: "E <frame> <event>" for the trace's lines (the frame counted from the level's load),
// "S <state>" after every frame.
struct KeptGame {
    std::unique_ptr<Game> game;
    LevelInProgress* keeper = nullptr;
    std::unique_ptr<PlayTrace> trace;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> onLine;

    explicit KeptGame(const std::string& data) {
        Application::SetDataPath(data);
        Prefs::Open(data);
        std::string error;
        game = Game::Create(GameOptions{}, error);
        EXPECT_TRUE(game) << error;
        if (!game) return;
        keeper = &LevelInProgress::KeepFor(*game);
        trace = std::make_unique<PlayTrace>(*game);
        trace->onLine = [this](int, const std::string& text) {
            Write("E " + std::to_string(keeper->FramesSinceLoad()) + " " + text.substr(text.find(' ') + 1));
        };
    }
    void Write(const std::string& line) {
        lines.push_back(line);
        if (onLine) onLine(line);
    }
    void Tick(int frame) {
        game->Tick(FrameSeconds(frame));
        Write("S " + keeper->StateText());
    }
    // The home page's play button, pressed by a finger.
    bool PressPlay() {
        UI::Button* button = PageButton(*game, GameState::Home);
        if (!button || !button->IsInteractable()) return false;
        Press(button->gameObject()->GetComponent<UI::RectTransform>()->screenCenter());
        return true;
    }
    // A finger on the largest group.
    bool TapGroup() {
        Vector2 point;
        if (!SuggestTap(*game, point)) return false;
        Press(point);
        return true;
    }
    // A finger on the smallest group of plain cards: a player who soon runs out of moves.
    bool TapSmallGroup() {
        LevelController* level = game->levelController();
        if (!level) return false;
        CardBase* smallest = nullptr;
        size_t size = 0;
        for (CardBase* card : level->Cards()) {
            if (!IsCardOnBoard(card) || !card->IsInteractable() || card->Data().type != CardType::Default) continue;
            const size_t group = card->CreateMatchGroup().size();
            if (group >= static_cast<size_t>(level->minMatchCount) && (!smallest || group < size)) {
                smallest = card;
                size = group;
            }
        }
        if (!smallest) return false;
        Press(game->TapPointOf(smallest));
        return true;
    }
    // The lose page's "Keep playing", pressed by a finger once it takes input.
    bool PressKeepPlaying() {
        for (KeepPlayingButton* keep : game->interfaceRoot()->GetComponentsInChildren<KeepPlayingButton>()) {
            UI::Button* button = keep->button();
            if (!button || !button->IsInteractable() || !button->isActiveAndEnabled()) continue;
            Press(button->gameObject()->GetComponent<UI::RectTransform>()->screenCenter());
            return true;
        }
        return false;
    }
};

// The child: plays the level behind the home page (or the level continued) for `taps` taps,
// then is killed, in the background when `background` (the phone's way) or in the middle of
// play. With `keepPlaying` it taps the smallest groups until the level is lost, keeps it going
// for coins and then makes its `taps` taps.
[[noreturn]] void PlayThenDie(const std::string& data, const std::string& log, int taps, bool background,
                              bool keepPlaying) {
    Log::SetConsole(false);
    FILE* out = std::fopen(log.c_str(), "w");
    if (!out) std::_Exit(3);
    KeptGame g(data);
    if (!g.game) std::_Exit(3);
    g.onLine = [out](const std::string& line) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    };
    g.keeper->ContinueKept();
    int made = 0;
    bool keptOn = !keepPlaying;
    Subscription counted = PlayerController::OnClickedCard.Subscribe([&made](CardBase*) { ++made; });
    Subscription paid = LevelManager::KeptPlaying.Subscribe([&](int, int) {
        keptOn = true;
        made = 0;
    });
    for (int frame = 0; frame < 60 * 60; ++frame) {
        const GameState state = GameManager::CurrentState();
        if (state == GameState::Home && frame % 20 == 19) g.PressPlay();
        if (state == GameState::InGame && !keptOn && frame % 45 == 44) g.TapSmallGroup();
        if (state == GameState::EndLose && !keptOn && frame % 20 == 19) g.PressKeepPlaying();
        if (state == GameState::InGame && keptOn && made < taps && frame % 45 == 44)
            keepPlaying ? g.TapSmallGroup() : g.TapGroup();
        if (keptOn && made >= taps && frame % 45 == 20) {
            if (background) {
                Application::SetFocus(false);
                for (int i = 1; i <= 10; ++i) g.Tick(frame + i);
            }
            g.Write("K");  // the kill is the game's own, not the system's
            ::raise(SIGKILL);
        }
        g.Tick(frame);
    }
    std::_Exit(4);  // never made its taps
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The events of the lines before frame `frames`, from the level's load on.
std::vector<std::string> EventsBefore(const std::vector<std::string>& lines, int frames) {
    std::vector<std::string> out;
    bool loaded = false;
    for (const std::string& line : lines) {
        if (line.rfind("E ", 0) != 0) continue;
        std::istringstream in(line.substr(2));
        int frame = 0;
        in >> frame;
        std::string text;
        std::getline(in, text);
        if (text.find("load ") != std::string::npos) {
            loaded = true;
            out.clear();
        }
        if (loaded && frame < frames) out.push_back(line);
    }
    return out;
}

struct LevelInProgressTest : ::testing::Test {
    TemporaryDataFolder folder{"huddle-in-progress"};
    std::string data = folder.path;
    std::string previousData = Application::DataPath();
    fs::path kept = fs::path(folder.path) / LevelInProgress::FILE_NAME;
    LogCapture log;

    void TearDown() override {
        Application::SetDataPath(previousData);
        Prefs::Open(previousData);
    }

    void Life(int taps, bool background, const std::string& logFile, bool keepPlaying = false) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) PlayThenDie(data, logFile, taps, background, keepPlaying);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the game did not play up to its kill (exit " << WEXITSTATUS(status) << ")";
        const std::vector<std::string> lines = ReadLines(logFile);
        ASSERT_TRUE(!lines.empty() && lines.back() == "K") << "the game was killed before it had played its part";
    }

    // A level played in this process for `taps` taps and kept.
    void KeepALevel(int taps) {
        KeptGame g(data);
        ASSERT_TRUE(g.game);
        int made = 0;
        Subscription counted = PlayerController::OnClickedCard.Subscribe([&made](CardBase*) { ++made; });
        for (int frame = 0; frame < 3000 && made < taps; ++frame) {
            if (GameManager::CurrentState() == GameState::Home && frame % 20 == 19) g.PressPlay();
            if (GameManager::CurrentState() == GameState::InGame && frame % 45 == 44) g.TapGroup();
            g.Tick(frame);
        }
        ASSERT_EQ(made, taps);
        g.keeper->Flush();
    }
};

TEST_F(LevelInProgressTest, AKilledLevelComesBackAsItWasBeforeTheKill) {
    // Level 14 (bombs and boxes), behind the home page: six taps do not win it.
    Application::SetDataPath(data);
    Prefs::Open(data);
    Prefs::SetInt("ProgressionData_Level14__Unlocked", 1);
    LevelManager::SetLastLoadedLevelIndex(13);
    for (bool background : {true, false}) {
        SCOPED_TRACE(background ? "killed in the background" : "killed in the middle of play");
        // Two lives, each killed: the second continues the first and plays on.
        const std::string first = data + "/first.log", second = data + "/second.log";
        Life(3, background, first);
        ASSERT_TRUE(fs::exists(kept));
        Life(3, background, second);
        ASSERT_TRUE(fs::exists(kept));

        KeptGame g(data);
        ASSERT_TRUE(g.game);
        ASSERT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Continued);
        EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
        const int frames = g.keeper->FramesSinceLoad();
        const std::string state = g.keeper->StateText();
        const std::vector<std::string> before = ReadLines(second);
        // The board, the moves and the objectives as the killed game had them at that frame.
        const std::string expected = "S frames " + std::to_string(frames) + " ";
        auto at = std::find_if(before.begin(), before.end(),
                               [&](const std::string& l) { return l.rfind(expected, 0) == 0; });
        ASSERT_NE(at, before.end()) << "the killed game never reached frame " << frames;
        EXPECT_EQ("S " + state, *at);
        EXPECT_NE(state.find(" moves "), std::string::npos);
        // Every event up to there, every tap among them.
        const auto events = EventsBefore(before, frames);
        EXPECT_EQ(EventsBefore(g.lines, frames), events);
        const auto taps = std::count_if(events.begin(), events.end(), [](const std::string& l) {
            return l.find(" tap ") != std::string::npos;
        });
        if (background) {
            EXPECT_EQ(taps, 3 + 3);  // the first life's, then the second's
            // What the game had when it went to the background.
            EXPECT_NE(std::find(before.begin(), before.end(), "S " + state), before.end());
        } else {
            // Killed in play: the level comes back at its last tap, made on the next frame (the
            // second life made the first's last tap so, then two of its own).
            EXPECT_EQ(taps, 3 + 2 - 1);
            g.Tick(0);
            EXPECT_EQ(EventsBefore(g.lines, frames + 1), EventsBefore(before, frames + 1));
        }
        g.game.reset();
        fs::remove(kept);
    }
}

TEST_F(LevelInProgressTest, ALevelKeptGoingForCoinsComesBackWithItsCoinsSpentOnce) {
    // Level 23 (11 moves) is soon lost tapping the smallest groups; 25 coins pay for 5 more moves.
    Application::SetDataPath(data);
    Prefs::Open(data);
    Prefs::SetInt("ProgressionData_Level23__Unlocked", 1);
    LevelManager::SetLastLoadedLevelIndex(22);
    Prefs::SetInt(CoinWallet::PREFS_KEY, 25);
    const std::string lifeLog = data + "/life.log";
    ASSERT_NO_FATAL_FAILURE(Life(2, true, lifeLog, true));
    const std::vector<std::string> before = ReadLines(lifeLog);
    ASSERT_TRUE(fs::exists(kept)) << "nothing kept after these events:\n" << [&] {
        std::string events;
        for (const std::string& line : before)
            if (line.rfind("E ", 0) == 0) events += line + "\n";
        return events;
    }();
    std::string text;
    {
        std::ifstream in(kept);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    EXPECT_NE(text.find(R"("keep":{"coins":20,"moves":5,"wallet":25})"), std::string::npos) << text;

    // The killed game may have stopped after its payment was saved, or between the line on file
    // and the saved payment: either way the level comes back paid for once.
    for (int walletLeft : {5, 25}) {
        SCOPED_TRACE("the wallet left at " + std::to_string(walletLeft));
        std::ofstream(kept) << text;
        Prefs::Open(data);
        Prefs::SetInt(CoinWallet::PREFS_KEY, walletLeft);
        KeptGame g(data);
        ASSERT_TRUE(g.game);
        ASSERT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Continued);
        EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
        EXPECT_EQ(CoinWallet::Coins(), 5);
        const int frames = g.keeper->FramesSinceLoad();
        const std::string state = g.keeper->StateText();
        EXPECT_NE(state.find(" coins 5"), std::string::npos) << state;
        // The board, the moves, the objectives and the coins as the killed game had them.
        EXPECT_NE(std::find(before.begin(), before.end(), "S " + state), before.end())
            << "the killed game never was at " << state;
        const auto events = EventsBefore(before, frames);
        EXPECT_EQ(EventsBefore(g.lines, frames), events);
        const auto lost = std::find_if(events.begin(), events.end(), [](const std::string& l) {
            return l.find(" state EndLose") != std::string::npos;
        });
        ASSERT_NE(lost, events.end());
        EXPECT_EQ(std::count_if(lost, events.end(),
                                [](const std::string& l) { return l.find(" tap ") != std::string::npos; }),
                  2);
    }
    // Left from play for home, the level is over.
    {
        KeptGame g(data);
        ASSERT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Continued);
        GoHomeButton::Clicked.Raise();
        g.Tick(0);
        EXPECT_FALSE(fs::exists(kept));
        EXPECT_EQ(CoinWallet::Coins(), 5);
    }
}

TEST_F(LevelInProgressTest, AWonLostOrAbandonedLevelLeavesNothingToContinue) {
    // Won: the greedy player wins the first level in a few taps.
    {
        KeptGame g(data);
        ASSERT_TRUE(g.game);
        bool won = false, keptWhilePlaying = false;
        Subscription clear = LevelController::LevelClearStart.Subscribe([&] { won = true; });
        for (int frame = 0; frame < 60 * 60 && !won; ++frame) {
            if (GameManager::CurrentState() == GameState::Home && frame % 20 == 19) g.PressPlay();
            if (GameManager::CurrentState() == GameState::InGame && frame % 45 == 44) g.TapGroup();
            g.Tick(frame);
            keptWhilePlaying = keptWhilePlaying || fs::exists(kept);
        }
        ASSERT_TRUE(won);
        EXPECT_TRUE(keptWhilePlaying);
        EXPECT_FALSE(fs::exists(kept)) << "the won level is still kept";
    }
    // Lost: the last move spent on a level not won yet, with a wallet that cannot pay to keep on.
    {
        Prefs::SetInt(CoinWallet::PREFS_KEY, 0);
        Prefs::SetInt("ProgressionData_Level14__Unlocked", 1);
        LevelManager::SetLastLoadedLevelIndex(13);
        KeptGame g(data);
        ASSERT_TRUE(g.game);
        bool lost = false, keptWhilePlaying = false;
        Subscription fail = LevelController::LevelFail.Subscribe([&] { lost = true; });
        for (int frame = 0; frame < 60 * 60 && !lost; ++frame) {
            if (GameManager::CurrentState() == GameState::Home && frame % 20 == 19) g.PressPlay();
            if (GameManager::CurrentState() == GameState::InGame && frame % 45 == 44) {
                // The second tap spends the last move.
                if (keptWhilePlaying) LevelManager::CurrentLevelData()->SetMoveCount(1);
                g.TapGroup();
            }
            g.Tick(frame);
            keptWhilePlaying = keptWhilePlaying || fs::exists(kept);
        }
        ASSERT_TRUE(lost);
        EXPECT_TRUE(keptWhilePlaying);
        EXPECT_FALSE(fs::exists(kept)) << "the lost level is still kept";
        LevelManager::SetLastLoadedLevelIndex(0);
    }
    // Left for the home page.
    KeepALevel(1);
    ASSERT_TRUE(fs::exists(kept));
    {
        KeptGame g(data);
        ASSERT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Continued);
        GoHomeButton::Clicked.Raise();
        g.Tick(0);
        EXPECT_FALSE(fs::exists(kept)) << "the level left for home is still kept";
    }
    KeptGame g(data);
    EXPECT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Nothing);
    g.Tick(0);
    EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
}

TEST_F(LevelInProgressTest, ASecondGameOnTheFolderLeavesTheFirstOnesLevelAlone) {
    KeepALevel(1);
    const std::string before = ReadLines(kept).back();
    Prefs::SetReadOnly(true);  // another game holds the folder
    {
        KeptGame g(data);
        EXPECT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Nothing);
        int made = 0;
        Subscription counted = PlayerController::OnClickedCard.Subscribe([&made](CardBase*) { ++made; });
        for (int frame = 0; frame < 3000 && made < 2; ++frame) {
            if (GameManager::CurrentState() == GameState::Home && frame % 20 == 19) g.PressPlay();
            if (GameManager::CurrentState() == GameState::InGame && frame % 45 == 44) g.TapGroup();
            g.Tick(frame);
        }
        EXPECT_EQ(made, 2);
        GoHomeButton::Clicked.Raise();
        g.Tick(0);
    }
    Prefs::SetReadOnly(false);
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(ReadLines(kept).back(), before);
}

TEST_F(LevelInProgressTest, AForeignOrBrokenKeptLevelIsRefusedInOneLineAndTheGameStartsAtHome) {
    KeepALevel(2);
    std::string text;
    {
        std::ifstream in(kept);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    // The replay command plays it to where it was left, and leaves the file as it is.
    {
        std::ostringstream said;
        EXPECT_EQ(ReplayKeptLevel(kept.string(), said), 0);
        EXPECT_NE(said.str().find("replays to: frames "), std::string::npos) << said.str();
        std::ifstream in(kept);
        std::stringstream now;
        now << in.rdbuf();
        EXPECT_EQ(now.str(), text);
    }
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    const size_t lastTap = text.rfind("\"kind\":\"Default/");
    ASSERT_NE(lastTap, std::string::npos);
    std::string otherCard = text;
    otherCard.replace(lastTap, 16, "\"kind\":\"HardBox/");
    struct Case {
        const char* what;
        std::string text;
        const char* said;
        bool keptAside;
    } cases[] = {
        {"another build", replaced("\"build\":\"", "\"build\":\"0ther"), "was made by another build", false},
        {"a changed level", replaced("\"seed\":", "\"seed\":7"), "has changed since", false},
        {"not a kept level", "{\"hello\": 1}\n", "is not a level in progress", true},
        {"a line that is not JSON", text + "{\"dt\":[0.01,\n", "line 5", true},
        {"a tap on another card", otherCard, "does not play out as it was kept", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(kept) << c.text;
        log.Clear();
        KeptGame g(data);
        ASSERT_TRUE(g.game);
        EXPECT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Refused);
        g.Tick(0);
        EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
        EXPECT_FALSE(fs::exists(kept));
        const auto errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
        EXPECT_EQ(fs::exists(kept.string() + ".corrupt"), c.keptAside);
        fs::remove(kept.string() + ".corrupt");
    }
    // A last line cut short by the kill is left out, and taken off the file.
    std::ofstream(kept) << text << "{\"dt\":[0.0166";
    log.Clear();
    KeptGame g(data);
    EXPECT_EQ(g.keeper->ContinueKept(), LevelInProgress::Resumed::Continued);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    std::ifstream in(kept);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), text);
}

}  // namespace
