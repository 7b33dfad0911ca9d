#include "app/PlayCommand.h"

#include <sstream>

#include "app/Game.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;

namespace {

// Until the interface pages exist, the window title carries what they would show.
std::string StatusLine(const Game& game) {
    std::ostringstream s;
    s << "Huddle";
    LevelData* level = LevelManager::CurrentLevelData();
    if (!level) return s.str();
    int index = game.levelManager() ? game.levelManager()->GetIndex(level) : -1;
    s << " — Level " << (index + 1) << " · Moves " << level->RemainingMoveCount();
    if (auto* objectives = level->ObjectivesController()) {
        for (auto& objective : objectives->_objectives) {
            s << " · ";
            CardData d = objective->cardData;
            if (d.value != CardValue::None)
                s << ToString(d.value);
            else
                s << ToString(d.type);
            s << " " << std::max(0, objective->Remaining());
        }
    }
    switch (GameManager::CurrentState()) {
        case GameState::EndWin: s << " · Cleared!"; break;
        case GameState::EndLose: s << " · Out of moves"; break;
        default: break;
    }
    return s.str();
}

}  // namespace

int RunPlay(const PlayOptions& options) {
    PlatformSettings settings;
    settings.windowSize = options.size;
    settings.headless = options.headless;
    settings.hidden = options.hidden;
    std::unique_ptr<Platform> platform = Platform::Create(settings);
    if (platform->IsHeadless()) {
        if (!options.screenshot.empty()) {
            Log::Error("No display: the screenshot {0} cannot be taken.", options.screenshot);
            return 1;
        }
        Log::Write(LogLevel::Warning, "Huddle is running headless (no window).");
        Application::UseVirtualClock(Application::Clock::now());
    }

    GameOptions gameOptions;
    gameOptions.screenSize = platform->DrawableSize();
    std::string error;
    std::unique_ptr<Game> game = Game::Create(gameOptions, error);
    if (!game) {
        Log::Error("{0}", error);
        return 1;
    }

    // Until the interface pages exist, play starts on the level behind the home screen, a won
    // level continues to the next one and a lost one starts again, each after a short pause.
    double endSince = -1;
    int frames = platform->Run(game->scene(), options.frames, [&](int frame) {
        Scene& scene = game->scene();
        if (frame == 1) {
            LevelData* level = options.level >= 0 ? game->catalogue()->GetLevelData(options.level)
                                                  : LevelManager::CurrentLevelData();
            if (level) HomeLevelSelector::ClickedPlayButton.Raise(level);
        }
        GameState state = GameManager::CurrentState();
        if (state == GameState::EndWin || state == GameState::EndLose) {
            if (endSince < 0) endSince = scene.time().time;
            if (scene.time().time - endSince > 2.5) {
                endSince = -1;
                if (state == GameState::EndWin)
                    EndGameContinueButton::Clicked.Raise();
                else
                    EndGameRestartButton::Clicked.Raise();
            }
        }
        for (const auto& tap : options.taps)
            if (tap.frame == frame) TapInput::InjectTap(tap.point);
        if (frame % 10 == 0) platform->SetTitle(StatusLine(*game));
    });
    if (!options.screenshot.empty()) {
        if (!platform->SaveScreenshot(game->scene(), options.screenshot)) return 1;
        Log::Write(LogLevel::Warning, "Saved " + options.screenshot + " after " + std::to_string(frames) + " frames.");
    }
    return 0;
}
