#include "app/PlayCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/LevelInProgress.h"
#include "assembly/Game.h"
#include "app/PlaySession.h"
#include "app/PlayWatch.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/DataFolderLock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelAssetLoader.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/UIGameStatePage.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"

using namespace Orbel;

namespace {

template <typename T>
UI::Button* FindOnShownPage(Game& game) {
    GameObject* root = game.interfaceRoot();
    if (!root) return nullptr;
    for (T* b : root->GetComponentsInChildren<T>())
        if (UIPage* page = b->gameObject()->template GetComponentInParent<UIPage>())
            if (page->canvas() && page->canvas()->enabled()) return b->button();
    return nullptr;
}

// The home page's play button: it plays the level the list has selected (the one built behind
// the home page).
UI::Button* HomePlayButton(Game& game) {
    GameObject* root = game.interfaceRoot();
    if (!root) return nullptr;
    for (HomeLevelSelector* selector : root->GetComponentsInChildren<HomeLevelSelector>())
        if (selector->playButton && selector->playButton->isActiveAndEnabled()) return selector->playButton;
    return nullptr;
}

}  // namespace

UI::Button* PageButton(Game& game, GameState state) {
    switch (state) {
        case GameState::Home:
            return HomePlayButton(game);
        case GameState::EndWin:
            return FindOnShownPage<EndGameContinueButton>(game);
        case GameState::EndLose:
            return FindOnShownPage<EndGameRestartButton>(game);
        default:
            return nullptr;
    }
}

namespace {

// With nobody at the screen (headless, or a screenshot run) the autopilot turns the pages by
// pressing their real buttons, through the input path a finger takes: the home page's play
// button, the win page's continue and the lose page's restart. It presses a button once the
// page has been up for a while and the button takes input (the pages let it only once their
// fade has ended).
class AutoPilot {
public:
    AutoPilot(Game& game, bool enabled, bool playAtOnce)
        : _game(&game), _enabled(enabled), _playAtOnce(playAtOnce) {}
    // A game built again (--watch) is watched from its first page on.
    void Rebind(Game& game) {
        _game = &game;
        _state = GameState::None;
    }

    void Frame() {
        const GameState state = GameManager::CurrentState();
        const double now = _game->scene().time().time;
        if (state != _state) {
            _state = state;
            _since = now;
        }
        if (!_enabled && !(_playAtOnce && state == GameState::Home)) return;
        // The home page goes at once; an end page stays long enough to be seen.
        const double wait = state == GameState::Home ? 0.3 : 2.5;
        if (now - _since < wait) return;
        UI::Button* button = PageButton(*_game, state);
        if (!button || !button->IsInteractable()) return;
        UI::RectTransform* rect = button->gameObject()->GetComponent<UI::RectTransform>();
        if (!rect) return;
        const Vector2 at = rect->screenCenter();
        Input::QueueEvent({Input::MouseId, PointerPhase::Began, at, 0});
        Input::QueueEvent({Input::MouseId, PointerPhase::Ended, at, 0});
        // One press a page: the next page (or a new level) resets the wait.
        _since = now + 1e9;
        if (state == GameState::Home) _playAtOnce = false;
    }

private:
    Game* _game;
    bool _enabled;
    bool _playAtOnce;
    GameState _state = GameState::None;
    double _since = 0;
};

}  // namespace

int RunPlay(const PlayOptions& options) {
#ifdef __EMSCRIPTEN__
    // The browser owns the frame loop: the game is handed to it (app/WebPlay.cpp).
    return RunPlayInBrowser(options);
#endif
    // Insets that leave nothing of the screen are a typo, not a phone.
    if (const UI::SafeAreaInsets insets = UI::Screen::launchInsets().value_or(UI::SafeAreaInsets{});
        insets.top + insets.bottom >= static_cast<float>(options.size.y) ||
        insets.left + insets.right >= static_cast<float>(options.size.x)) {
        Log::Error("--safe-area: insets {0},{1},{2},{3} leave nothing of the {4}x{5} screen.", insets.top,
                   insets.bottom, insets.left, insets.right, options.size.x, options.size.y);
        return 2;
    }
    // One game writes a data folder at a time: a second one on the same folder plays on, but
    // keeps what it does to itself instead of writing its stale copy over the first's wins.
    std::string holder;
    const std::unique_ptr<DataFolderLock> dataLock = DataFolderLock::TryTake(Application::DataPath(), holder);
    if (!dataLock && holder.rfind("cannot lock", 0) == 0) {
        Log::Warning("The data folder {0} could not be locked ({1}); playing on.", Application::DataPath(),
                     holder.substr(std::string("cannot lock: ").size()));
    } else if (!dataLock) {
        Log::Warning(
            "Huddle is already open on the data folder {0} ({1}): this game plays without saving its "
            "progress. Close the other one to save, or give this one its own --data-dir.",
            Application::DataPath(), holder);
        Prefs::SetReadOnly(true);
    }
    PlatformSettings settings;
    settings.windowSize = options.size;
    settings.headless = options.headless;
    settings.hidden = options.hidden;
    if (!options.screenshot.empty()) {
        settings.fixedFrameSeconds = 1.0f / 60.0f;
        settings.paced = false;
        settings.renderScale = options.renderScale;
    } else {
        // A window someone plays in draws only the frames that differ from the last one, and
        // its board at fewer pixels when the machine cannot keep up at the screen's.
        settings.drawOnlyChanges = std::getenv("HUDDLE_DRAW_EVERY_FRAME") == nullptr;
        settings.chooseRenderScale = true;
    }
    const std::shared_ptr<PlaySession>& session = options.session;
    std::unique_ptr<Platform> platform = session ? session->MakePlatform(settings) : nullptr;
    // A session that brings its own platform (the replayer) feeds the presses that were
    // recorded, the autopilot's among them: the autopilot then watches without pressing.
    const bool replaying = platform != nullptr;
    if (!platform) platform = Platform::Create(settings);
    if (platform->IsHeadless()) {
        if (!options.screenshot.empty()) {
            Log::Error("No display: the screenshot {0} cannot be taken.", options.screenshot);
            return 1;
        }
        Log::Write(LogLevel::Warning, "Huddle is running headless (no window).");
        Application::UseVirtualClock(Application::Clock::now());
    }

    // Sound only where someone can hear it: a screenshot run or a headless one stays silent.
    Audio::Open(!platform->IsHeadless() && options.screenshot.empty());
    // A chosen level is the one built behind the home page: its play button starts it. The
    // tools open it whatever the progress says.
    if (options.level >= 0) {
        LevelManager::SetLastLoadedLevelIndex(options.level);
        std::shared_ptr<LevelDataContainer> catalogue =
            options.catalogue ? options.catalogue : LevelAssetLoader::LoadCatalogueOrLog();
        if (LevelData* level = catalogue ? catalogue->GetLevelData(options.level) : nullptr; options.level > 0 && level && !level->Unlocked()) {
            level->SetUnlocked(true);
            Log::Write(LogLevel::Warning, "Level " + std::to_string(options.level + 1) + " (" + level->name() +
                                              ") was locked in this progress; it is unlocked and opened at once.");
        }
    }

    GameOptions gameOptions;
    gameOptions.catalogue = options.catalogue;
    gameOptions.screenSize = platform->DrawableSize();
    std::string error;
    std::unique_ptr<PlayWatch> watch =
        options.watch ? std::make_unique<PlayWatch>(options.levelFile, gameOptions) : nullptr;
    std::unique_ptr<Game> game =
        watch ? watch->Start(options.catalogue, options.level, error) : Game::Create(gameOptions, error);
    if (!game) {
        Log::Error("{0}", error);
        return 1;
    }

    // The level the game was stopped in comes back where it was left, and the level played is
    // kept from now on; not in a run that must start as asked (a recording, a replay, a chosen
    // level, a screenshot), which also leaves the level kept for the next start alone; nor in a
    // game that plays without saving beside another on the same data folder.
    LevelInProgress* keeper = nullptr;
    if (!session && options.level < 0 && options.screenshot.empty() && !options.watch && !Prefs::IsReadOnly()) {
        keeper = &LevelInProgress::KeepFor(*game);
        keeper->ContinueKept();
    }

    const bool autoPilot = (platform->IsHeadless() || !options.screenshot.empty()) && options.autoplay;
    // A watched game starts in its level (see PlayWatch): there is no home page to press.
    AutoPilot pilot(*game, autoPilot && !replaying,
                    options.level >= 0 && !replaying && options.autoplay && !options.watch);
    // Headless, the console is the only screen there is: it names each page as it comes up.
    std::string lastPage;
    auto frameClock = std::chrono::steady_clock::now();
    if (session) session->Started(*game, *platform, autoPilot);
    if (watch) platform->keyObserver = [&watch](std::string_view key) { watch->KeyPressed(key); };
    // A new game takes the old one's place between two frames.
    auto swapIn = [&](std::unique_ptr<Game> next) {
        if (!next) return;
        game = std::move(next);
        pilot.Rebind(*game);
        if (Renderer* renderer = platform->renderer()) renderer->ForgetLastFrame();
    };
    auto beforeFrame = [&](int frame) {
        if (watch) swapIn(watch->Frame(*game));
        pilot.Frame();
        for (const auto& tap : options.taps)
            if (tap.frame == frame) {
                Input::QueueEvent({Input::MouseId, PointerPhase::Began, tap.point, 0});
                Input::QueueEvent({Input::MouseId, PointerPhase::Ended, tap.point, 0});
            }
        if (platform->IsHeadless()) {
            UI::UIGameStatePage* page = UI::UIManager::CurrentPage();
            std::string name = page ? page->gameObject()->name() : "";
            if (name != lastPage) {
                std::printf("%s\n", name.c_str());
                std::fflush(stdout);
                lastPage = name;
            }
        }
        // An open-ended headless game keeps real time instead of spinning through frames.
        if (platform->IsHeadless() && options.frames < 0)
            std::this_thread::sleep_until(frameClock += std::chrono::microseconds(16667));
    };
    int frames = 0;
    while (options.frames <= 0 || frames < options.frames) {
        beforeFrame(frames);
        if (platform->quitRequested()) break;
        const bool keepGoing = platform->RunFrame(game->scene());
        ++frames;
        if (!keepGoing) break;
    }
    if (keeper) keeper->Flush();  // closed in the middle of a level: it comes back next time
    if (session && !session->Ended(frames)) return 1;
    if (!options.screenshot.empty()) {
        if (!platform->SaveScreenshot(game->scene(), options.screenshot)) return 1;
        Log::Write(LogLevel::Warning,
                   "Saved " + options.screenshot + " after " + std::to_string(frames) + " frames.");
    }
    if (watch && !options.screenshot.empty() && !platform->quitRequested()) {
        // The picture again after each change, until the window is closed.
        Log::Write(LogLevel::Warning, "Watching the level's files: each change (or the " +
                                          std::string(PlayWatch::RELOAD_KEY) +
                                          " key) saves the picture again; close the window to stop.");
        bool again = false;
        platform->keyObserver = [&again](std::string_view key) { again = again || key == PlayWatch::RELOAD_KEY; };
        while (!platform->quitRequested()) {
            game->scene().MakeCurrent();
            if (!platform->PumpEvents()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!again && !watch->ChangedSinceReload()) continue;
            again = false;
            swapIn(watch->Reload(*game));
            int shot = 0;
            while (shot < options.frames && platform->RunFrame(game->scene())) ++shot;
            if (platform->quitRequested() || !platform->SaveScreenshot(game->scene(), options.screenshot)) break;
            Log::Write(LogLevel::Warning, "Saved " + options.screenshot + " again after " + std::to_string(shot) +
                                              " frames" + (watch->shownProblem().empty() ? "." : ", with the problem shown."));
        }
    }
    platform->keyObserver = nullptr;
    return 0;
}
