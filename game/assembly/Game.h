#pragma once
// The main scene: every manager, controller, component and service of the game, built from
// assets/ in one place. The window, the scenario runner, the autoplayer and the tests all make
// their game here, so they all run the same game.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsSettings.h"
#include "levels/CardSettings.h"
#include "levels/GameState.h"
#include "play/LevelEnvironments.h"

class LevelController;
class LevelManager;
class GameManager;
class GameDataListener;
class CardPool;
class CardBase;
class PlayerController;
class CameraController;
class CameraTargetPoints;
class EffectsManager;
class ZindleCaller;
class NotificationsManager;
class LevelDataContainer;
class IAnalyticsKit;
class ILocalNotifications;
class LeaderboardPopup;
namespace Orbel {
class Camera;
class GameObject;
class Transform;
namespace UI {
class UIManager;
class Canvas;
}
}  // namespace Orbel

// The scene settings asset ("scene"): physics, spawn area, match counts, tap layers, camera,
// first game state and notification texts. Read and checked in one place, by the game and by
// the validator alike, so both accept the same files.
struct SceneSettings {
    Orbel::PhysicsSettings physics;
    std::shared_ptr<CardSettings> cardSettings;  // none: the level controller's own
    int minMatchCount = 3;
    int horizontalSpawnMinMatchCount = 5;
    int clickLayerMask = 1 << 6;
    Orbel::Vector3 cameraPosition{0, 25, -3.5f};
    Orbel::Vector3 cameraLookAt{0, 0, 10};
    float fieldOfView = 40;
    float nearClip = 0.3f;
    float farClip = 100;
    GameState initialState = GameState::Home;
    std::optional<std::string> notificationTitle;
    std::vector<std::string> notificationTexts;

    // Reads the settings; false with one message naming the file and the field.
    static bool Read(const nlohmann::json& json, const std::string& source, SceneSettings& out,
                     std::string& error);
    // Reads the scene settings asset of the assets folder in use.
    static bool Load(SceneSettings& out, std::string& error);
};

struct GameOptions {
    // The catalogue to play; the bundled one (assets/levels/catalogue.json) when none.
    std::shared_ptr<LevelDataContainer> catalogue;
    // Replaces the authored physics settings when set.
    std::optional<Orbel::PhysicsSettings> physics;
    // Viewport the camera projects to (the window's drawable size when there is one).
    Orbel::Vector2Int screenSize{720, 1280};
    // Services; the file-backed defaults in the data folder when none.
    std::shared_ptr<IAnalyticsKit> analyticsKit;
    std::shared_ptr<ILocalNotifications> notifications;
    // Called with the new scene before anything is built in it: a listener that must hear the
    // game's start-up (a trace) subscribes to the scene's events here.
    std::function<void(Orbel::Scene&)> onSceneMade;
};

class Game {
public:
    // Builds the scene from the assets folder; nullptr with one message naming what failed.
    static std::unique_ptr<Game> Create(const GameOptions& options, std::string& error);
    ~Game();

    Orbel::Scene& scene() { return *_scene; }
    // The game's start again on this scene, as a new game's start does for a player who never
    // played (the preference store already emptied): what the tutorials remember of the last
    // game forgotten, the first level opened, the level behind the home page loaded. A tool
    // that plays game after game (the autoplayer) uses one scene so.
    void StartAgain();
    void Tick(float frameSeconds = 1.0f / 60.0f) { _scene->Tick(frameSeconds); }
    void Advance(double seconds, float frameSeconds = 1.0f / 60.0f) {
        _scene->Advance(seconds, frameSeconds);
    }

    LevelController* levelController() const { return _levelController; }
    LevelManager* levelManager() const { return _levelManager; }
    GameManager* gameManager() const { return _gameManager; }
    CardPool* cardPool() const { return _cardPool; }
    PlayerController* playerController() const { return _playerController; }
    CameraController* cameraController() const { return _cameraController; }
    EffectsManager* effects() const { return _effects; }
    // The root canvas the game's pages are built under (over the 3D scene, 720 x 1280
    // reference), and the interface camera.
    Orbel::UI::Canvas* interfaceCanvas() const { return _interfaceCanvas; }
    Orbel::Camera* interfaceCamera() const { return _interfaceCamera; }
    ZindleCaller* analytics() const { return _analytics; }
    NotificationsManager* notifications() const { return _notifications; }
    Orbel::Camera* camera() const { return _camera; }
    // The corners of the board's play area, which the board camera frames.
    CameraTargetPoints* cameraTargetPoints() const { return _cameraTargetPoints; }
    LevelEnvironments& environments() { return *_environments; }
    const std::shared_ptr<LevelDataContainer>& catalogue() const { return _catalogue; }

    // Screen pixel of a world point, through the board camera.
    Orbel::Vector2 ScreenPointOf(Orbel::Vector3 world) const;
    // Where a finger lands to tap a card: high on its body, so the ray meets this card before
    // any card standing in front of it.
    Orbel::Vector2 TapPointOf(const CardBase* card) const;

    // The interface: its root (a canvas over the board), the page switcher and the leaderboard.
    Orbel::GameObject* interfaceRoot() const { return _interface; }
    Orbel::UI::UIManager* uiManager() const { return _uiManager; }
    LeaderboardPopup* leaderboard() const { return _leaderboard; }
    // The page documents of assets/ui, one per game state, built under the page switcher.
    static constexpr const char* INTERFACE_PAGES[] = {"pages/home", "pages/ingame", "pages/win", "pages/lose"};
    // The tutorial overlays of assets/ui/tutorials, one per level that brings in a mechanic.
    static constexpr const char* TUTORIAL_PAGES[] = {"tutorials/tap",   "tutorials/cleaner", "tutorials/merge",
                                                     "tutorials/boxes", "tutorials/locks",   "tutorials/bombs"};

    // The scene settings asset ("scene").
    static constexpr const char* SCENE_ASSET = "scene";

private:
    Game() = default;
    bool Build(const GameOptions& options, std::string& error);
    void BuildInterface(Orbel::Scene& scene, Orbel::Transform* parent);

    std::unique_ptr<Orbel::Scene> _scene;
    std::unique_ptr<LevelEnvironments> _environments;
    std::shared_ptr<LevelDataContainer> _catalogue;
    LevelController* _levelController = nullptr;
    LevelManager* _levelManager = nullptr;
    GameManager* _gameManager = nullptr;
    GameDataListener* _gameDataListener = nullptr;
    CardPool* _cardPool = nullptr;
    PlayerController* _playerController = nullptr;
    CameraController* _cameraController = nullptr;
    EffectsManager* _effects = nullptr;
    Orbel::UI::Canvas* _interfaceCanvas = nullptr;
    Orbel::Camera* _interfaceCamera = nullptr;
    ZindleCaller* _analytics = nullptr;
    NotificationsManager* _notifications = nullptr;
    Orbel::Camera* _camera = nullptr;
    CameraTargetPoints* _cameraTargetPoints = nullptr;
    Orbel::GameObject* _interface = nullptr;
    Orbel::UI::UIManager* _uiManager = nullptr;
    LeaderboardPopup* _leaderboard = nullptr;
};
