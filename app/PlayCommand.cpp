#include "app/PlayCommand.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "app/Game.h"
#include "app/Replay.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "foundation/GameSettings.h"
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
        case GameState::EndWin:
            s << " · Cleared!";
            break;
        case GameState::EndLose:
            s << " · Out of moves";
            break;
        default:
            break;
    }
    return s.str();
}

// Until the interface pages exist, the board's own heads-up lines carry what they would show:
// the level, the moves left, each objective in its colour, and the outcome.
class Hud {
public:
    Hud(Platform& platform, const Game& game) : _platform(platform), _game(game) {}

    void Draw() {
        Renderer* r = _platform.renderer();
        LevelData* level = LevelManager::CurrentLevelData();
        if (!r || !level) return;
        const Vector2Int size = _platform.DrawableSize();
        const float unit = static_cast<float>(size.y) / 1280.0f;
        const float top = static_cast<float>(size.y) - 70 * unit;
        const float margin = 36 * unit;
        const Color ink{0.16f, 0.2f, 0.34f, 1};

        int index = _game.levelManager() ? _game.levelManager()->GetIndex(level) : -1;
        Text(*r, "Level " + std::to_string(index + 1), {margin, top}, 46 * unit, ink);
        std::string moves = "Moves " + std::to_string(std::max(0, level->RemainingMoveCount()));
        Vector2 mw = r->MeasureText(moves, 46 * unit);
        Text(*r, moves, {static_cast<float>(size.x) - margin - mw.x, top}, 46 * unit, ink);

        // Objectives in a row under the header, each in the colour it counts.
        if (auto* objectives = level->ObjectivesController()) {
            float x = margin;
            const float y = top - 62 * unit;
            for (auto& objective : objectives->_objectives) {
                CardData d = objective->cardData;
                std::string name = d.value != CardValue::None ? std::string(ToString(d.value))
                                                              : std::string(ToString(d.type));
                if (d.value == CardValue::None && d.type == CardType::Default) name = "Any";
                int left = objective->Remaining();
                std::string label = left <= 0 ? name + " done" : name + " " + std::to_string(left);
                Color colour = ink;
                if (d.value != CardValue::None && d.value != CardValue::Special)
                    if (GameSettings* settings = GameSettings::Instance())
                        colour = settings->ValueToRealColor(d.value);
                Text(*r, label, {x, y}, 36 * unit, colour);
                x += r->MeasureText(label, 36 * unit).x + 34 * unit;
            }
        }

        const char* banner = nullptr;
        const char* hint = nullptr;
        switch (GameManager::CurrentState()) {
            case GameState::EndWin:
                banner = "Level cleared!";
                hint = "Tap to go on";
                break;
            case GameState::EndLose:
                banner = "Out of moves";
                hint = "Tap to try again";
                break;
            case GameState::Home:
                banner = "Huddle";
                hint = "Tap to play";
                break;
            default:
                break;
        }
        if (banner) {
            Vector2 bw = r->MeasureText(banner, 84 * unit);
            Text(*r, banner, {(size.x - bw.x) * 0.5f, size.y * 0.62f}, 84 * unit, ink);
            Vector2 hw = r->MeasureText(hint, 40 * unit);
            Text(*r, hint, {(size.x - hw.x) * 0.5f, size.y * 0.62f - 70 * unit}, 40 * unit, ink);
        }
    }

private:
    // Text with a soft edge that sets it off from the sky and the board: dark under light
    // colours, light under dark ones.
    static void Text(Renderer& r, const std::string& text, Vector2 at, float height, Color colour) {
        const float o = std::max(1.0f, height * 0.05f);
        const float luminance = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
        const Color edge = luminance > 0.55f ? Color(0.12f, 0.14f, 0.24f, 0.6f) : Color(1, 1, 1, 0.85f);
        r.DrawText(text, {at.x + o, at.y - o}, height, edge);
        r.DrawText(text, at, height, colour);
    }

    Platform& _platform;
    const Game& _game;
};

}  // namespace

int RunPlay(const PlayOptions& options) {
    PlatformSettings settings;
    settings.windowSize = options.size;
    settings.headless = options.headless;
    settings.hidden = options.hidden;
    if (!options.screenshot.empty()) {
        settings.fixedFrameSeconds = 1.0f / 60.0f;
        settings.paced = false;
    }
    std::shared_ptr<PlaySession> session = options.session;
    if (!session && !options.record.empty() && !(session = StartRecording(options.record, options))) return 1;
    std::unique_ptr<Platform> platform = session ? session->MakePlatform(settings) : nullptr;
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

    GameOptions gameOptions;
    gameOptions.screenSize = platform->DrawableSize();
    std::string error;
    std::unique_ptr<Game> game = Game::Create(gameOptions, error);
    if (!game) {
        Log::Error("{0}", error);
        return 1;
    }

    // Until the interface pages exist, the screen itself is the button: a tap on the home screen
    // plays the level behind it, a tap on a won level goes on to the next one and a tap on a lost
    // one starts it again (a screenshot run starts playing at once). These raise the very events
    // the level list and the end-screen buttons will raise.
    auto playLevel = [&] {
        LevelData* level = options.level >= 0 ? game->catalogue()->GetLevelData(options.level)
                                              : LevelManager::CurrentLevelData();
        if (level) HomeLevelSelector::ClickedPlayButton.Raise(level);
    };
    const bool autoPilot = platform->IsHeadless() || !options.screenshot.empty();
    double shownSince = 0;
    GameState shown = GameState::None;
    bool pressed = false;
    Subscription tapListener = TapInput::OnFingerTap.Subscribe([&](const Finger&) { pressed = true; });
    Hud hud(*platform, *game);
    std::string lastStatus;
    auto frameClock = std::chrono::steady_clock::now();
    if (session) session->Started(*game, *platform, autoPilot);
    int frames = platform->Run(game->scene(), options.frames, [&](int frame) {
        Scene& scene = game->scene();
        GameState state = GameManager::CurrentState();
        if (state != shown) {
            shown = state;
            shownSince = scene.time().time;
            pressed = false;
        }
        // A moment's pause first, so the tap that ended a level does not also skip its result.
        // With nobody at the screen (headless, or a screenshot run) the pages turn by themselves.
        const double shownFor = scene.time().time - shownSince;
        const bool ready = autoPilot ? shownFor > 2.5 : pressed && shownFor > 0.6;
        if (frame == 1 && autoPilot) playLevel();
        if (state == GameState::Home && ready && !autoPilot) playLevel();
        if (state == GameState::EndWin && ready) EndGameContinueButton::Clicked.Raise();
        if (state == GameState::EndLose && ready) EndGameRestartButton::Clicked.Raise();
        pressed = false;
        for (const auto& tap : options.taps)
            if (tap.frame == frame) {
                Input::QueueEvent({Input::MouseId, PointerPhase::Began, tap.point, 0});
                Input::QueueEvent({Input::MouseId, PointerPhase::Ended, tap.point, 0});
            }
        if (frame % 10 == 0) {
            std::string status = StatusLine(*game);
            platform->SetTitle(status);
            // Headless, the console is the only screen there is.
            if (platform->IsHeadless() && status != lastStatus) {
                std::printf("%s\n", status.c_str());
                std::fflush(stdout);
            }
            lastStatus = status;
        }
        // An open-ended headless game keeps real time instead of spinning through frames.
        if (platform->IsHeadless() && options.frames < 0)
            std::this_thread::sleep_until(frameClock += std::chrono::microseconds(16667));
        hud.Draw();
    });
    if (session) session->Ended(frames);
    tapListener.Reset();
    if (!options.screenshot.empty()) {
        hud.Draw();
        if (!platform->SaveScreenshot(game->scene(), options.screenshot)) return 1;
        Log::Write(LogLevel::Warning,
                   "Saved " + options.screenshot + " after " + std::to_string(frames) + " frames.");
    }
    return 0;
}
