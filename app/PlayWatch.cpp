#include "app/PlayWatch.h"

#include <algorithm>
#include <filesystem>

#include "app/Validate.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "levels/PreferenceKeys.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {

std::string StampOf(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return "missing";
    const auto time = fs::last_write_time(path, ec);
    return std::to_string(size) + " " + std::to_string(ec ? 0 : static_cast<long long>(time.time_since_epoch().count()));
}

// The validator plays levels in a throwaway data folder from a fresh start of its own: the
// window's clock and shared random source are put back as they were afterwards.
class ClockKept {
public:
    ClockKept() : _virtual(Application::IsClockVirtual()), _now(Application::UtcNow()), _seed(SharedRandom::Range(0, 1 << 30)) {}
    ~ClockKept() {
        if (_virtual)
            Application::UseVirtualClock(_now);
        else
            Application::UseRealClock();
        SharedRandom::Seed(_seed);
    }

private:
    bool _virtual;
    Application::Clock::time_point _now;
    int32_t _seed;
};

}  // namespace

PlayWatch::PlayWatch(std::string levelFile, GameOptions gameOptions)
    : _levelFile(std::move(levelFile)), _gameOptions(std::move(gameOptions)) {}

PlayWatch::~PlayWatch() = default;

std::map<std::string, std::string> PlayWatch::ReadStamps(const std::string& levelFile) {
    std::map<std::string, std::string> stamps;
    const fs::path root = Application::AssetsPath();
    for (const char* folder : {"levels", "environments", "cards"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code entry;
            if (it->path().extension() == ".json" && it->is_regular_file(entry))
                stamps[it->path().string()] = StampOf(it->path());
        }
    }
    stamps[Resources::PathOf(Game::SCENE_ASSET)] = StampOf(Resources::PathOf(Game::SCENE_ASSET));
    if (!levelFile.empty()) stamps[levelFile] = StampOf(levelFile);
    return stamps;
}

bool PlayWatch::Changed() const {
    return ReadStamps(_levelFile) != _goodStamps;
}

std::string PlayWatch::FirstProblem(const std::set<std::string>& changed) {
    std::vector<AssetProblem> problems;
    {
        ClockKept kept;
        problems = AssetValidator::Validate(true, _levelFile);
    }
    if (problems.empty()) return "";
    // The first problem of a file just edited, else the first of all: a level naming a board
    // that is not there is the level's problem, not the board's.
    auto first = std::find_if(problems.begin(), problems.end(), [&](const AssetProblem& p) {
        std::error_code ec;
        return changed.count(fs::weakly_canonical(p.file, ec).string()) > 0;
    });
    std::string text = (first != problems.end() ? *first : problems.front()).ToString();
    if (problems.size() > 1)
        text += " (and " + std::to_string(problems.size() - 1) + " more: huddle validate lists them)";
    return text;
}

std::unique_ptr<Game> PlayWatch::Start(std::shared_ptr<LevelDataContainer> catalogue, int index, std::string& error) {
    _seenStamps = _goodStamps = ReadStamps(_levelFile);
    if (!catalogue) catalogue = LevelAssetLoader::LoadCatalogueOrLevelFile(_levelFile, error);
    if (!catalogue) return nullptr;
    const std::string problem = FirstProblem({});
    std::unique_ptr<Game> game = Build(catalogue, index, error);
    if (!game) return nullptr;
    _good = std::move(catalogue);
    if (!problem.empty()) {
        Log::Error("{0}", problem);
        ShowProblem(*game, problem, true);
    }
    return game;
}

std::unique_ptr<Game> PlayWatch::Build(const std::shared_ptr<LevelDataContainer>& catalogue, int index,
                                       std::string& error) {
    // Each game plays a copy of the levels: the one it replaces may still hold the last ones.
    std::shared_ptr<LevelDataContainer> levels = catalogue->CopyDefinitions();
    if (index >= levels->Count()) index = levels->GetLastIndex();
    if (index >= 0) {
        // The level is the one built behind the home page, open whatever the progress says.
        LevelManager::SetLastLoadedLevelIndex(index);
        if (LevelData* level = levels->GetLevelData(index)) level->SetUnlocked(true);
    }
    // A level just won would otherwise hand its place to the next one.
    if (Prefs::HasKey(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED)) Prefs::DeleteKey(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED);
    GameOptions options = _gameOptions;
    options.catalogue = levels;
    std::unique_ptr<Game> game = Game::Create(options, error);
    if (!game) return nullptr;
    // The level plays at once, as after its play button.
    game->gameManager()->SetInitialGameState(GameState::InGame);
    Listen(*game);
    _shown.clear();
    return game;
}

void PlayWatch::Listen(Game& game) {
    _listening.Clear();
    _restartPressed = false;
    _listening += GameManager::InGameRestartClicked.In(game.scene()).Subscribe([this] { _restartPressed = true; });
    _listening += GameManager::EndGameRestartClicked.In(game.scene()).Subscribe([this] { _restartPressed = true; });
}

void PlayWatch::KeyPressed(std::string_view key) {
    if (key == RELOAD_KEY) _reloadAsked = true;
}

std::unique_ptr<Game> PlayWatch::Frame(Game& current) {
    const bool asked = _reloadAsked;
    const bool restarted = _restartPressed;
    _reloadAsked = _restartPressed = false;
    // A restart of unchanged files is the game's own restart; the key always reloads.
    if (!asked && !(restarted && Changed())) return nullptr;
    return Reload(current);
}

std::unique_ptr<Game> PlayWatch::Reload(Game& current) {
    // The level playing now, found again by its name in the new files.
    std::string name;
    int index = -1;
    {
        Scene::CurrentScope scope(current.scene());
        if (LevelData* level = LevelManager::CurrentLevelData()) {
            name = level->name();
            index = current.catalogue() ? current.catalogue()->GetIndex(level) : -1;
        }
    }
    const std::map<std::string, std::string> stamps = ReadStamps(_levelFile);
    _seenStamps = stamps;
    std::string problem;
    if (stamps == _triedStamps) {
        problem = _triedProblem;  // the same files found unsound a moment ago
    } else {
        std::set<std::string> changed;
        for (const auto& [file, stamp] : stamps)
            if (auto before = _goodStamps.find(file); before == _goodStamps.end() || before->second != stamp) {
                std::error_code ec;
                changed.insert(fs::weakly_canonical(file, ec).string());
            }
        problem = FirstProblem(changed);
        std::string error;
        std::shared_ptr<LevelDataContainer> catalogue;
        if (problem.empty() && !(catalogue = LevelAssetLoader::LoadCatalogueOrLevelFile(_levelFile, error)))
            problem = error;
        if (problem.empty()) {
            const int found = [&] {
                for (int i = 0; i < catalogue->Count(); ++i)
                    if (catalogue->GetLevelData(i)->name() == name) return i;
                return -1;
            }();
            if (found < 0 && !name.empty())
                Log::Warning("{0} is no longer in the catalogue: level {1} plays instead.", name,
                             std::min(std::max(index, 0), catalogue->GetLastIndex()) + 1);
            std::unique_ptr<Game> game = Build(catalogue, found >= 0 ? found : std::max(index, 0), error);
            if (game) {
                int changed = 0;
                std::string files;
                for (const auto& [file, stamp] : stamps) {
                    auto before = _goodStamps.find(file);
                    if (before != _goodStamps.end() && before->second == stamp) continue;
                    if (++changed <= 3) files += (files.empty() ? "" : ", ") + fs::path(file).filename().string();
                }
                for (const auto& [file, stamp] : _goodStamps)
                    if (!stamps.count(file) && ++changed <= 3)
                        files += (files.empty() ? "" : ", ") + fs::path(file).filename().string();
                if (changed > 3) files += " and " + std::to_string(changed - 3) + " more";
                Log::Write(LogLevel::Warning, "Reloaded " + (changed ? files : std::string("the same files")) +
                                                  ": the level starts again.");
                _good = std::move(catalogue);
                _goodStamps = stamps;
                _triedStamps.clear();
                _triedProblem.clear();
                return game;
            }
            problem = error;
        }
        _triedStamps = stamps;
        _triedProblem = problem;
        Log::Error("Not reloaded: {0}", problem);
    }
    // The last good files play on, from the start of the level, under the problem.
    std::string error;
    std::unique_ptr<Game> game = _good ? Build(_good, std::max(index, 0), error) : nullptr;
    if (!game) {
        Log::Error("The last good level cannot be built again: {0}", error);
        return nullptr;
    }
    ShowProblem(*game, problem, false);
    return game;
}

void PlayWatch::ShowProblem(Game& game, const std::string& problem, bool atStart) {
    GameObject* root = game.interfaceRoot();
    GameObject* panel = root ? UI::PageLoader::Load(game.scene(), ERROR_PANEL, root->transform()) : nullptr;
    if (panel)
        for (UI::Text* text : panel->GetComponentsInChildren<UI::Text>()) {
            if (text->gameObject()->name() == "Message") text->SetText(problem);
            // The files at the start are played as they are: nothing older was there to keep.
            if (atStart && text->gameObject()->name() == "Heading") text->SetText("The validator refuses these files");
        }
    _shown = problem;
}
