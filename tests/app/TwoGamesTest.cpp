// Two games in one process: each scene keeps its own game (state, level, events, progress, random
// draws, log lines), so two games played side by side, their frames interleaved on one thread or
// run on two threads at once, each give exactly the trace it gives alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assembly/Game.h"
#include "app/GameEvents.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardMatchData.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/TapInput.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "presentation/GameSounds.h"
#include "services/AnalyticsKit.h"
#include "services/LocalNotifications.h"
#include "session/GameSession.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;

namespace {

std::string Exact(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// One game played by a simple rule: every 40 frames in play, a tap on the card at a place in the
// board's list that moves on with each tap. Everything the game announces, every log line it
// writes and the board at the end go into its trace.
class PlayedGame : public GameEventListener {
public:
    PlayedGame(int level, std::string folder) : _level(level), _folder(std::move(folder)) {}

    void Start() {
        _sink = Log::AddSink([this](const LogLine& l) {
            // Only this game's lines: while a scene runs anything, it is the current one.
            if (_game && Scene::Current() == &_game->scene()) Line("log " + l.text);
        });
        GameOptions options;
        options.analyticsKit = std::make_shared<FileAnalyticsKit>(_folder);
        options.notifications = std::make_shared<FileLocalNotifications>(_folder);
        options.onSceneMade = [this](Scene& scene) {
            Prefs::OpenForScene(scene, _folder);
            _tracer.emplace(*this, &scene);
        };
        std::string error;
        _game = Game::Create(options, error);
        ASSERT_TRUE(_game) << error;
        _game->Tick();
        HomeLevelSelector::ClickedPlayButton.In(_game->scene())
            .Raise(_game->catalogue()->GetLevelData(_level));
    }

    void Frame() {
        Scene& scene = _game->scene();
        const auto& cards = _game->levelController()->Cards();
        if (++_frames % 40 == 0 && GameSession::Of(scene).gameState == GameState::InGame && !cards.empty()) {
            const CardBase* card = cards[static_cast<size_t>(_taps++ * 7) % cards.size()];
            TapInput::InjectTap(_game->TapPointOf(card), &scene);
        }
        _game->Tick();
    }

    void Finish() {
        std::string board = "board";
        for (const CardBase* card : _game->levelController()->Cards()) {
            const Vector3 at = card->transform()->position();
            board += " " + Exact(at.x) + "," + Exact(at.z);
        }
        Line(board);
        _tracer.reset();
        Log::RemoveSink(_sink);
        _game.reset();
    }

    void Play(int frames) {
        Start();
        for (int i = 0; i < frames; ++i) Frame();
        Finish();
    }

    const std::vector<std::string>& trace() const { return _trace; }

    void GameStateChanged(GameState state) override {
        Line("state " + std::to_string(static_cast<int>(state)));
    }
    void LoadLevelData(LevelData* level) override { Line("load " + (level ? level->name() : "none")); }
    void MoveCountUpdated(int moves) override { Line("moves " + std::to_string(moves)); }
    void ObjectivesUpdated(ObjectivesController*) override { Line("objectives"); }
    void ClickedCard(CardBase* card) override { Line("clicked " + Where(card)); }
    void CardMatchPostAnimation(CardBase* card, const CardMatchData& match) override {
        Line("matched " + Where(card) + " " + std::to_string(match.TotalCardCount()));
    }
    void DespawnCard(CardBase* card) override { Line("despawn " + Where(card)); }
    void LevelClearStart() override { Line("clear start"); }
    void LevelClearEnd() override { Line("clear end"); }
    void LevelFail() override { Line("fail"); }
    void SoundPlayed(GameSound sound, float volume) override {
        Line("sound " + std::to_string(static_cast<int>(sound)) + " " + Exact(volume));
    }

private:
    std::string Where(const CardBase* card) const {
        if (!card) return "none";
        const Vector3 at = card->transform()->position();
        return card->gameObject()->name() + "@" + Exact(at.x) + "," + Exact(at.z);
    }
    void Line(std::string text) {
        const double t = _game ? _game->scene().time().time : 0;
        _trace.push_back(Exact(static_cast<float>(t)) + " " + std::move(text));
    }

    int _level;
    std::string _folder;
    std::unique_ptr<Game> _game;
    std::optional<GameEventTracer> _tracer;
    int _sink = 0;
    int _frames = 0;
    int _taps = 0;
    std::vector<std::string> _trace;
};

class TwoGamesTest : public ::testing::Test {
protected:
    static constexpr int FRAMES = 1500;  // 25 s of play: a level won or lost, and the pages after it

    // Each game alone, from a fresh start of its own.
    std::vector<std::string> Alone(int level) {
        TemporaryDataFolder folder("huddle-two-games");
        Prefs::Open(folder.path);
        StartFreshRun(7);
        PlayedGame game(level, folder.path);
        game.Play(FRAMES);
        return game.trace();
    }
};

}  // namespace

TEST_F(TwoGamesTest, InterleavedFramesOnOneThreadGiveEachGameItsOwnTrace) {
    const auto first = Alone(0);
    const auto second = Alone(2);
    ASSERT_NE(first, second);

    TemporaryDataFolder a("huddle-two-games"), b("huddle-two-games");
    Prefs::Open(a.path);
    StartFreshRun(7);
    PlayedGame one(0, a.path), two(2, b.path);
    one.Start();
    two.Start();
    for (int i = 0; i < FRAMES; ++i) {
        one.Frame();
        two.Frame();
    }
    one.Finish();
    two.Finish();
    EXPECT_EQ(one.trace(), first);
    EXPECT_EQ(two.trace(), second);
}

TEST_F(TwoGamesTest, TwoThreadsAtOnceGiveEachGameItsOwnTrace) {
    const auto first = Alone(0);
    const auto second = Alone(2);

    std::vector<std::string> traces[2];
    auto play = [&](int slot, int level) {
        TemporaryDataFolder folder("huddle-two-games");
        Prefs::Open(folder.path);
        StartFreshRun(7);
        PlayedGame game(level, folder.path);
        game.Play(FRAMES);
        traces[slot] = game.trace();
    };
    std::thread one(play, 0, 0), two(play, 1, 2);
    one.join();
    two.join();
    EXPECT_EQ(traces[0], first);
    EXPECT_EQ(traces[1], second);
}
