/*
 * Builds a whole playable scene from the scene settings and the caller's options, and works out
 * where on screen a world point or a card lies. Create makes an empty game and hands it to Build,
 * which loads everything that can fail on its own first, then creates the scene and its objects.
 * Small readers take values from the settings: a missing value gets its fallback, a value of the
 * wrong kind throws, and Build turns the throw into its error text. The screen point methods use
 * the camera made in Build, so they need a game that Create returned.
 */
#include "app/Game.h"

#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/input/InterfaceCamera.h"
#include "engine/render/Camera.h"
#include "engine/ui/Screen.h"
#include "levels/GameDataListener.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "presentation/CameraController.h"
#include "presentation/CardLooks.h"
#include "services/NotificationsManager.h"
#include "services/ZindleCaller.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// Thrown by the readers below and caught only at the end of Build, which puts the settings file's
// path in front of the text.
struct SceneProblem {
    std::string text;
};

// Returns a reference into `root` or to one shared empty object, so `root` must outlive the
// result. With the empty object every later lookup misses and takes its fallback, so a settings
// file may leave out a whole section. A key that is there but holds null is an error, not a
// missing section.
const json& Section(const json& root, const char* key) {
    static const json empty = json::object();
    auto it = root.find(key);
    if (it == root.end()) return empty;
    if (!it->is_object()) throw SceneProblem{std::string("'") + key + "' must be an object"};
    return *it;
}

// Whole numbers and fractions both pass. A null or a number in quotes throws, so a slip in the
// settings is reported and not hidden by the fallback.
float Number(const json& section, const char* key, float fallback) {
    auto it = section.find(key);
    if (it == section.end()) return fallback;
    if (!it->is_number()) throw SceneProblem{std::string("'") + key + "' must be a number"};
    return it->get<float>();
}

// The list and its size are tested before the elements are indexed, so the order of these checks
// matters. There is no partial fallback: [0, 25] throws rather than taking z from the default.
Vector3 Vec3(const json& section, const char* key, Vector3 fallback) {
    auto it = section.find(key);
    if (it == section.end()) return fallback;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number())
        throw SceneProblem{std::string("'") + key + "' must be a list of three numbers"};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

// Sets one bit for each listed layer: [6, 8] gives 64 + 256 = 320, and a repeated layer changes
// nothing. An empty list gives 0, no layer at all, and not the fallback. The range check keeps the
// shift within the 32 bits of the mask.
int LayerMask(const json& section, const char* key, int fallback) {
    auto it = section.find(key);
    if (it == section.end()) return fallback;
    if (!it->is_array()) throw SceneProblem{std::string("'") + key + "' must be a list of layer numbers"};
    int mask = 0;
    for (auto& layer : *it) {
        if (!layer.is_number_integer() || layer.get<int>() < 0 || layer.get<int>() > 31)
            throw SceneProblem{std::string("'") + key + "' must be a list of layer numbers from 0 to 31"};
        mask |= 1 << layer.get<int>();
    }
    return mask;
}

// Compares the name, case included, with the text of the states numbered 0 to 4, so a state added
// beyond 4 is found only once the bound is raised. `state` keeps its value when nothing matches.
bool TryParseGameState(const std::string& name, GameState& state) {
    for (int i = 0; i <= 4; ++i) {
        if (ToString(static_cast<GameState>(i)) == name) {
            state = static_cast<GameState>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// Only x and y are kept; the depth that comes with them is dropped.
Vector2 Game::ScreenPointOf(Vector3 world) const {
    Vector3 s = _camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// Aims a little above the middle of the capsule, inside its half height of 0.5. With the centre at
// 1 and a height of 2, the point lies 1 + 0.6 = 1.6 above the card's position. A card without a
// capsule is aimed at 0.5 above it.
Vector2 Game::TapPointOf(const CardBase* card) const {
    Vector3 p = card->transform()->position();
    if (const CapsuleCollider* capsule = card->capsuleCollider())
        p.y += capsule->center().y + capsule->height() * 0.3f;
    else
        p.y += 0.5f;
    return ScreenPointOf(p);
}

Game::~Game() {
    // Free the scene (and with it every component's subscriptions) while the environments'
    // templates still exist.
    _scene.reset();
}

// On failure the half-built game is destroyed here, so the caller gets either a complete game or
// null with `error` filled in.
std::unique_ptr<Game> Game::Create(const GameOptions& options, std::string& error) {
    std::unique_ptr<Game> game(new Game());
    if (!game->Build(options, error)) return nullptr;
    return game;
}

// Every return of false sets `error` first. Members filled before a failure are not undone, so a
// game whose Build failed must be dropped, as Create does.
bool Game::Build(const GameOptions& options, std::string& error) {
    std::string loadError;
    auto settingsJson = Resources::TryLoad(SCENE_ASSET, loadError);
    if (!settingsJson) {
        error = "Cannot load the scene settings: " + loadError;
        return false;
    }
    // A reference into `settingsJson`, as are the sections taken from it later, so that value must
    // stay alive until Build ends.
    const json& settings = *settingsJson;
    const std::string source = Resources::PathOf(SCENE_ASSET);

    // A catalogue passed in is shared, not copied. Its levels hold the state of their play, so
    // games that run at the same time need a copy each, as PlayInWorkerThreads makes for its
    // workers.
    _catalogue = options.catalogue;
    if (!_catalogue) {
        LevelAssetLoader loader;
        _catalogue = loader.LoadCatalogue(loadError);
        if (!_catalogue) {
            error = "Cannot load the level catalogue: " + loadError;
            return false;
        }
    }

    PhysicsSettings physics;
    // The caller's physics win, and the settings' own are then not even parsed. With neither, the
    // defaults of PhysicsSettings stand.
    if (options.physics) {
        physics = *options.physics;
    } else if (settings.contains("physics") &&
               !PhysicsSettings::FromJson(settings["physics"], source, physics)) {
        error = source + ": physics: malformed settings (see the line above)";
        return false;
    }

    std::unique_ptr<CardSettings> cardSettings;
    // Without this key the pointer stays null and the level controller keeps the card settings it
    // was created with.
    if (settings.contains("cardSettings")) {
        cardSettings = LevelAssetLoader::ParseCardSettings(settings["cardSettings"], source, loadError);
        if (!cardSettings) {
            error = loadError;
            return false;
        }
    }

    // Made before the scene because the level controller's lookup keeps a bare pointer to it; the
    // destructor frees them in the opposite order.
    _environments = std::make_unique<LevelEnvironments>();
    _scene = std::make_unique<Scene>();
    Scene& scene = *_scene;
    // The scene's step and the physics settings come from the same value, so they agree however
    // the physics were chosen.
    scene.SetFixedDeltaTime(physics.fixedTimestep);
    scene.GetOrAddSystem<PhysicsWorld>().SetSettings(physics);
    // The camera and the interface each hold a screen size; both must get the same one, before the
    // objects that may read it are made.
    Camera::SetScreenSize(options.screenSize);
    UI::Screen::SetSize(options.screenSize);

    try {
        // All the sections are fetched before any object is created, so a section of the wrong
        // kind fails early. Single values are read inside the callback below and can still throw
        // halfway through it.
        const json& levelSection = Section(settings, "levelController");
        const json& playerSection = Section(settings, "playerController");
        const json& cameraSection = Section(settings, "camera");
        const json& gameSection = Section(settings, "gameManager");
        const json& notificationSection = Section(settings, "notifications");

        // No entry means Home, but an entry that is not a known state name stops the build.
        GameState initialState = GameState::Home;
        if (auto it = gameSection.find("initialGameState"); it != gameSection.end()) {
            if (!it->is_string() || !TryParseGameState(it->get<std::string>(), initialState))
                throw SceneProblem{"'gameManager.initialGameState' must be a game state name"};
        }

        scene.Build([&]() -> GameObject* {
            GameObject* root = scene.CreateGameObject("Game");
            // Hierarchy order is start-up order: the level manager loads the last played level
            // before the game state machine enters its first state.
            _levelManager = scene.CreateGameObject("LevelManager", root->transform())
                                ->AddComponent<LevelManager>(_catalogue);
            _gameManager =
                scene.CreateGameObject("GameManager", root->transform())->AddComponent<GameManager>();
            _gameManager->SetInitialGameState(initialState);
            _cardPool = scene.CreateGameObject("CardPool", root->transform())->AddComponent<CardPool>();

            _levelController =
                scene.CreateGameObject("LevelController", root->transform())->AddComponent<LevelController>();
            // The cast cuts off any fraction, so 3.9 in the settings becomes 3.
            _levelController->minMatchCount = static_cast<int>(Number(levelSection, "minMatchCount", 3));
            _levelController->horizontalSpawnMinMatchCount =
                static_cast<int>(Number(levelSection, "horizontalSpawnMinMatchCount", 5));
            if (cardSettings) _levelController->cardSettings = *cardSettings;
            // The lambda takes the pointer itself and not `this`, so it depends only on the
            // environments, which outlive the scene.
            LevelEnvironments* environments = _environments.get();
            _levelController->SetEnvironmentLookup(
                [environments](const std::string& name) { return environments->Find(name); });

            _gameDataListener = scene.CreateGameObject("GameDataListener", root->transform())
                                    ->AddComponent<GameDataListener>();
            _analytics = scene.CreateGameObject("Analytics", root->transform())
                             ->AddComponent<ZindleCaller>(options.analyticsKit);
            _notifications = scene.CreateGameObject("Notifications", root->transform())
                                 ->AddComponent<NotificationsManager>(options.notifications);
            // More lenient than the readers above: a title or list of the wrong kind is passed
            // over without an error, and so is any text in the list that is not a string.
            if (auto it = notificationSection.find("title");
                it != notificationSection.end() && it->is_string())
                _notifications->notificationTitle = it->get<std::string>();
            if (auto it = notificationSection.find("texts");
                it != notificationSection.end() && it->is_array())
                for (auto& text : *it)
                    if (text.is_string())
                        _notifications->notificationTexts.push_back(text.get<std::string>());

            _playerController = scene.CreateGameObject("PlayerController", root->transform())
                                    ->AddComponent<PlayerController>();
            // The fallback is layer 6 alone, the same as [6] in the settings.
            _playerController->clickLayerMask = LayerMask(playerSection, "clickLayerMask", 1 << 6);

            GameObject* rig = scene.CreateGameObject("CameraRig", root->transform());
            // The position must be set before the rotation, which is worked out from it. With the
            // defaults the direction is (0, 0, 10) - (0, 25, -3.5) = (0, -25, 13.5), down and
            // forward onto the board.
            rig->transform()->SetPosition(Vec3(cameraSection, "position", {0, 25, -3.5f}));
            Vector3 lookAt = Vec3(cameraSection, "lookAt", {0, 0, 10});
            rig->transform()->SetRotation(Math::LookRotation(lookAt - rig->transform()->position()));
            // The camera is a child of the rig, so it takes its place and direction from there;
            // the camera controller sits on the rig itself.
            GameObject* cameraObject = scene.CreateGameObject("MainCamera", rig->transform());
            cameraObject->SetTag(Camera::MainCameraTag);
            _camera = cameraObject->AddComponent<Camera>();
            _camera->SetFieldOfView(Number(cameraSection, "fieldOfView", 40));
            _camera->SetNearClipPlane(Number(cameraSection, "near", 0.3f));
            _camera->SetFarClipPlane(Number(cameraSection, "far", 100));
            _cameraController = rig->AddComponent<CameraController>();
            _cameraController->camera = _camera;
            // The interface camera shows the interface's plane 1:1; world points reach the
            // interface through the board camera and it.
            GameObject* interfaceCameraObject = scene.CreateGameObject("InterfaceCamera", root->transform());
            _cameraController->cameraUI = interfaceCameraObject->AddComponent<Camera>();
            interfaceCameraObject->AddComponent<InterfaceCamera>();

            scene.CreateGameObject("CardLooks", root->transform())->AddComponent<CardLooks>();
            return root;
        });
    } catch (const SceneProblem& p) {
        // The objects made before the throw are still in the scene and go when Create drops the
        // game.
        error = source + ": " + p.text;
        return false;
    }
    return true;
}
