#include "assembly/Game.h"

#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InterfaceCamera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Theme.h"
#include "levels/GameDataListener.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelManager.h"
#include "ui/TutorialUI.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "presentation/CameraController.h"
#include "presentation/CardLooks.h"
#include "presentation/Coins.h"
#include "presentation/EffectTemplates.h"
#include "presentation/EffectsManager.h"
#include "presentation/EffectsSetup.h"
#include "presentation/GameSounds.h"
#include "presentation/SceneDressing.h"
#include "services/NotificationsManager.h"
#include "services/ZindleCaller.h"
#include "ui/BoardFraming.h"
#include "ui/HomeExtras.h"
#include "ui/InterfaceComponents.h"
#include "ui/LeaderboardPopup.h"
#include "ui/ObjectivesUI.h"
#include "ui/UIManager.h"

using namespace Orbel;
using nlohmann::json;

namespace {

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

bool SceneSettings::Read(const json& root, const std::string& source, SceneSettings& out,
                         std::string& error) {
    SceneSettings read;
    bool ok = Json::Catch(error, [&] {
        Json::Object f(root, source);
        f.AllowOnly({"physics", "cardSettings", "levelController", "playerController", "camera",
                     "gameManager", "notifications"});
        if (auto physics = f.Get("physics")) {
            std::string problem;
            if (!PhysicsSettings::FromJson(physics->Raw(), source, physics->Path(), read.physics, problem))
                Json::Fail(problem, "", "");
        }
        if (auto cards = f.Get("cardSettings")) {
            std::string problem;
            read.cardSettings =
                LevelAssetLoader::ParseCardSettings(cards->Raw(), source, cards->Path(), problem);
            if (!read.cardSettings) Json::Fail(problem, "", "");
        }

        Json::Object level = f.Section("levelController");
        level.AllowOnly({"minMatchCount", "horizontalSpawnMinMatchCount"});
        read.minMatchCount = level.Int("minMatchCount", read.minMatchCount, 1, Ranges::MaxMatchCount);
        read.horizontalSpawnMinMatchCount = level.Int(
            "horizontalSpawnMinMatchCount", read.horizontalSpawnMinMatchCount, 1, Ranges::MaxMatchCount);

        Json::Object player = f.Section("playerController");
        player.AllowOnly({"clickLayerMask"});
        if (auto mask = player.Get("clickLayerMask")) {
            read.clickLayerMask = 0;
            for (const Json::Value& layer : mask->List(32)) read.clickLayerMask |= 1 << layer.Int(0, 31);
            if (!(read.clickLayerMask & (1 << CardBase::LAYER_INDEX_CARDS)))
                mask->Fail("must include the cards' layer 6, or no tap ever reaches a card");
        }

        Json::Object camera = f.Section("camera");
        camera.AllowOnly({"position", "lookAt", "fieldOfView", "near", "far"});
        read.cameraPosition = camera.Vec3("position", read.cameraPosition, Ranges::Position);
        read.cameraLookAt = camera.Vec3("lookAt", read.cameraLookAt, Ranges::Position);
        if (read.cameraLookAt == read.cameraPosition)
            Json::Fail(source, camera.FieldOf("lookAt"), "must differ from the camera's position");
        read.fieldOfView = camera.Float("fieldOfView", read.fieldOfView, Ranges::FieldOfView);
        read.nearClip = camera.Float("near", read.nearClip, Ranges::ClipDistance);
        read.farClip = camera.Float("far", read.farClip, Ranges::ClipDistance);
        if (read.farClip <= read.nearClip) Json::Fail(source, camera.FieldOf("far"), "must lie beyond near");

        Json::Object game = f.Section("gameManager");
        game.AllowOnly({"initialGameState"});
        if (auto state = game.Get("initialGameState"))
            if (!TryParseGameState(state->String(64), read.initialState))
                state->Fail("must be a game state name");

        Json::Object notifications = f.Section("notifications");
        notifications.AllowOnly({"title", "texts"});
        if (auto title = notifications.Get("title")) read.notificationTitle = title->String(200);
        if (auto texts = notifications.Get("texts"))
            for (const Json::Value& text : texts->List(100))
                read.notificationTexts.push_back(text.String(500));
    });
    if (ok) out = std::move(read);
    return ok;
}

bool SceneSettings::Load(SceneSettings& out, std::string& error) {
    std::string loadError;
    auto json = Resources::TryLoadShared(Game::SCENE_ASSET, loadError);
    if (!json) {
        error = loadError;
        return false;
    }
    return Read(*json, Resources::PathOf(Game::SCENE_ASSET), out, error);
}

Vector2 Game::ScreenPointOf(Vector3 world) const {
    Vector3 s = _camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

Vector2 Game::TapPointOf(const CardBase* card) const {
    Vector3 p = card->transform()->position();
    if (const CapsuleCollider* capsule = card->capsuleCollider())
        p.y += capsule->center().y + capsule->height() * 0.3f;
    else
        p.y += 0.5f;
    return ScreenPointOf(p);
}

void Game::BuildInterface(Scene& scene, Transform* parent) {
    GameObject* interface = scene.CreateGameObject("Interface", parent);
    interface->AddComponent<UI::RectTransform>();
    // The root canvas the pages are built under: over the 3D scene, 720 x 1280 reference, seen
    // through the interface camera.
    _interfaceCanvas = interface->AddComponent<UI::Canvas>();
    _interfaceCanvas->renderMode = UI::RenderMode::ScreenSpaceCamera;
    _leaderboard = interface->AddComponent<LeaderboardPopup>();
    GameObject* pages = scene.CreateGameObject("Pages", interface->transform());
    pages->AddComponent<UI::RectTransform>()->Stretch();
    // Each page document is built under the switcher before it wakes, so it finds them all. A
    // broken document is reported (file and field) and the game runs without that page.
    for (const char* page : INTERFACE_PAGES) UI::PageLoader::Load(scene, page, pages->transform());
    _uiManager = pages->AddComponent<UI::UIManager>();
    // Tutorial overlays sit over the pages; each finds its level by the level asset's name.
    for (const char* tutorial : TUTORIAL_PAGES) UI::PageLoader::Load(scene, tutorial, interface->transform());
    _interface = interface;
}

Game::~Game() {
    // Free the scene (and with it every component's subscriptions) while the environments'
    // templates still exist.
    _scene.reset();
}

std::unique_ptr<Game> Game::Create(const GameOptions& options, std::string& error) {
    std::unique_ptr<Game> game(new Game());
    if (!game->Build(options, error)) return nullptr;
    return game;
}

bool Game::Build(const GameOptions& options, std::string& error) {
    PreferenceKeys::DeclareRanges();
    std::string loadError;
    SceneSettings settings;
    if (!SceneSettings::Load(settings, loadError)) {
        error = "Cannot load the scene settings: " + loadError;
        return false;
    }

    _catalogue = options.catalogue;
    if (!_catalogue) {
        LevelAssetLoader loader;
        _catalogue = loader.LoadCatalogue(loadError);
        if (!_catalogue) {
            error = "Cannot load the level catalogue: " + loadError;
            return false;
        }
    }

    PhysicsSettings physics = options.physics ? *options.physics : settings.physics;

    _environments = std::make_unique<LevelEnvironments>();
    _scene = std::make_unique<Scene>();
    Scene& scene = *_scene;
    if (options.onSceneMade) options.onSceneMade(scene);
    scene.SetFixedDeltaTime(physics.fixedTimestep);
    // Pointer events reach the interface and the tap input at the start of each frame, in a
    // window and headless alike (scripted presses take the real input path).
    scene.GetOrAddSystem<InputSystem>();
    scene.GetOrAddSystem<PhysicsWorld>().SetSettings(physics);
    Camera::SetScreenSize(options.screenSize);
    UI::Screen::Of(scene).SetSize(options.screenSize);
    // The interface's palette, faces and text styles; a bad theme is reported and the built-in
    // faces stay. Then the game's own components, which its page documents name.
    UI::Theme::Load();
    RegisterInterfaceComponents();

    scene.Build([&]() -> GameObject* {
        GameObject* root = scene.CreateGameObject("Game");
        // Hierarchy order is start-up order, and the order in which listeners of one event are
        // called. The level manager comes first: it loads the last played level before the game
        // state machine enters its first state, and it records a win (stars, the level counter)
        // before the win page and the progression strip read them. The interface comes next,
        // so its pages are registered and listening before the game state machine enters its
        // first state, whose page then shows at once.
        _levelManager =
            scene.CreateGameObject("LevelManager", root->transform())->AddComponent<LevelManager>(_catalogue);
        BuildInterface(scene, root->transform());
        _gameManager = scene.CreateGameObject("GameManager", root->transform())->AddComponent<GameManager>();
        _gameManager->SetInitialGameState(settings.initialState);
        _cardPool = scene.CreateGameObject("CardPool", root->transform())->AddComponent<CardPool>();

        _levelController =
            scene.CreateGameObject("LevelController", root->transform())->AddComponent<LevelController>();
        _levelController->minMatchCount = settings.minMatchCount;
        _levelController->horizontalSpawnMinMatchCount = settings.horizontalSpawnMinMatchCount;
        if (settings.cardSettings) _levelController->cardSettings = *settings.cardSettings;
        LevelEnvironments* environments = _environments.get();
        _levelController->SetEnvironmentLookup(
            [environments](const std::string& name) { return environments->Find(name); });

        _gameDataListener =
            scene.CreateGameObject("GameDataListener", root->transform())->AddComponent<GameDataListener>();
        _analytics = scene.CreateGameObject("Analytics", root->transform())
                         ->AddComponent<ZindleCaller>(options.analyticsKit);
        _notifications = scene.CreateGameObject("Notifications", root->transform())
                             ->AddComponent<NotificationsManager>(options.notifications);
        if (settings.notificationTitle) _notifications->notificationTitle = *settings.notificationTitle;
        for (const std::string& text : settings.notificationTexts)
            _notifications->notificationTexts.push_back(text);

        _playerController =
            scene.CreateGameObject("PlayerController", root->transform())->AddComponent<PlayerController>();
        _playerController->clickLayerMask = settings.clickLayerMask;

        GameObject* rig = scene.CreateGameObject("CameraRig", root->transform());
        rig->transform()->SetPosition(settings.cameraPosition);
        rig->transform()->SetRotation(
            Math::LookRotation(settings.cameraLookAt - rig->transform()->position()));
        GameObject* cameraObject = scene.CreateGameObject("MainCamera", rig->transform());
        cameraObject->SetTag(Camera::MainCameraTag);
        _camera = cameraObject->AddComponent<Camera>();
        _camera->SetFieldOfView(settings.fieldOfView);
        // The board is framed for the portrait reference screen; a taller phone sees more above
        // and below it instead of losing the cards at its sides.
        _camera->SetFitWidthAspect(720.0f / 1280.0f);
        // Framed for what the interface leaves free: a notch or a home bar then hides none of
        // the board's walls behind the panel or the buttons.
        auto* framing = cameraObject->AddComponent<BoardFraming>();
        if (GameObject* ui = _interface) {
            const auto panels = ui->GetComponentsInChildren<ObjectivesUI>();
            if (!panels.empty()) framing->panel = panels.front();
        }
        _camera->SetNearClipPlane(settings.nearClip);
        _camera->SetFarClipPlane(settings.farClip);
        _cameraController = rig->AddComponent<CameraController>();
        _cameraController->camera = _camera;
        // The interface camera shows the interface's plane 1:1; world points reach the
        // interface through the board camera and it.
        GameObject* interfaceCameraObject = scene.CreateGameObject("InterfaceCamera", root->transform());
        _interfaceCamera = interfaceCameraObject->AddComponent<Camera>();
        _cameraController->cameraUI = _interfaceCamera;
        interfaceCameraObject->AddComponent<InterfaceCamera>();
        interfaceCameraObject->AddComponent<UICamera>();
        // The corners of the area the board camera must keep in view: where cards are spawned
        // and run, on the board's plane.
        GameObject* frame = scene.CreateGameObject("CameraTargetPoints", root->transform());
        _cameraTargetPoints = frame->AddComponent<CameraTargetPoints>();
        _cameraTargetPoints->bottomLeft = scene.CreateGameObject("BottomLeft", frame->transform())->transform();
        _cameraTargetPoints->topLeft = scene.CreateGameObject("TopLeft", frame->transform())->transform();
        _cameraTargetPoints->bottomRight = scene.CreateGameObject("BottomRight", frame->transform())->transform();
        _cameraTargetPoints->topRight = scene.CreateGameObject("TopRight", frame->transform())->transform();
        const CardSettings& area = _levelController->cardSettings;
        _cameraTargetPoints->SetTargetPointPositions({area.SpawnXMin(), 0, area.SpawnYMin()},
                                                     {area.SpawnXMax(), 0, area.SpawnYMax()});

        scene.CreateGameObject("CardLooks", root->transform())->AddComponent<CardLooks>();
        _effects = EffectsSetup::Build(scene, root->transform());
        CoinSetup::Build(scene, root->transform(), *_effects->templates);
        GameSounds::Load();
        SceneDressing::Build(scene, root->transform());
        scene.CreateGameObject("SoundEffects", root->transform())->AddComponent<SoundEffects>();
        return root;
    });
    return true;
}

void Game::StartAgain() {
    // The last game's cards go, and with them the pool's spares: the new game's board is made
    // of new cards, in the order a new game makes them (the order the scene runs them in).
    if (_levelController) _levelController->ClearLevel();
    if (_cardPool) _cardPool->Pool().DestroyFree();
    if (_interface)
        for (TutorialUI* tutorial : _interface->GetComponentsInChildren<TutorialUI>(true))
            tutorial->StartAgain();
    if (_levelManager) _levelManager->StartAgain();
}
