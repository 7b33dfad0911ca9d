#include "app/Validate.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

#include "assembly/Game.h"
#include "app/LevelDryRun.h"
#include "cards/CardTemplates.h"
#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/ui/PageLoader.h"
#include "ui/HomeExtras.h"
#include "ui/InterfaceComponents.h"
#include "engine/ui/Theme.h"
#include "foundation/GameSettings.h"
#include "levels/CardSpawnData.h"
#include "levels/LevelAssetLoader.h"
#include "levels/Objective.h"
#include "play/LevelEnvironments.h"
#include "presentation/Coins.h"
#include "presentation/EffectTemplates.h"
#include "presentation/EffectsSetup.h"
#include "presentation/SceneDressing.h"
#include "ui/HomeExtras.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;
using nlohmann::json;

// Joins the parts with ": " and leaves the field out when it is empty, so a problem of a whole
// file reads "a.json: must be an object" and one of a field reads "a.json: size: must be an
// object".
std::string AssetProblem::ToString() const {
    std::string line = file;
    if (!field.empty()) line += ": " + field;
    return line + ": " + text;
}

namespace {

// Used both to load the index and to name its file in the problems of levels that lack a template.
constexpr const char* TEMPLATE_INDEX = "cards/CardTypeToTemplate";

class Checker {
public:
    std::vector<AssetProblem> problems;
    bool playLevels = true;
    std::string levelFile;  // a draft outside the catalogue, checked as its levels are

    void Add(std::string file, std::string field, std::string text) {
        problems.push_back({std::move(file), std::move(field), std::move(text)});
    }
    // A loader message already starts with the file it names; keep the file apart.
    void AddLoaderError(const std::string& file, const std::string& message) {
        // The prefix is cut only when it is exactly this file followed by ": ". With file
        // "a.json", the message "a.json: bad value" becomes "bad value", while a message that
        // starts with another file's name stays whole.
        std::string text = message;
        if (text.rfind(file + ": ", 0) == 0) text = text.substr(file.size() + 2);
        Add(file, "", text);
    }
    // The error lines a loader logged while it ran, one problem each.
    void AddLogged(const std::string& file, const LogCapture& capture) {
        // Takes error lines only; warnings and other levels in the capture do not become problems.
        for (const std::string& line : capture.Texts(LogLevel::Error)) AddLoaderError(file, line);
    }

    void Run() {
        // The order matters up to CheckLevels, which reads the colours, the templates and the
        // environments recorded before it. The checks after it use none of those records.
        CheckScene();
        CheckGameSettings();
        CheckTemplates();
        CheckEnvironments();
        CheckSharedEntries();
        CheckLevels();
        CheckInterface();
        CheckDressing();
        CheckEffects();
    }

    void RunOnLevel(const json& source, const std::string& name) {
        CheckScene();
        CheckGameSettings();
        CheckTemplates();
        const std::string file = LevelFile(name);
        LevelAssetLoader loader;
        std::string error;
        std::shared_ptr<LevelData> level = loader.ParseLevel(name, source, file, error);
        if (!level) {
            AddLevelFieldError(file, error);
            return;
        }
        CheckLevelAndPlay(level, file);
    }

    // The in-game panel's slots, once a game was built to count them (-1: it could not be).
    std::optional<int> knownObjectiveSlots;

private:
    // ---- what the checks of one asset leave for the cross-references
    std::optional<std::set<CardValue>> _colours;  // none when the settings did not load
    // A kind has three states here: absent when the index gives it no entry, false when it has an
    // entry that cannot be used, true when its template loaded. CheckLevel words its problem
    // differently for the first two.
    std::map<CardType, bool> _templates;          // kind → its template loads
    // While false, levels are not checked for templates at all; otherwise one broken index would
    // be repeated as a problem of every level.
    bool _templateIndexLoaded = false;
    // Keeps each environment that loaded, so levels sharing one do not load it again.
    LevelEnvironments _environments;
    int _minMatchCount = 3;

    // The scene and game settings are read by the game's own readers, so that the validator
    // accepts exactly what the game accepts.
    void CheckScene() {
        const std::string file = Resources::PathOf(Game::SCENE_ASSET);
        SceneSettings settings;
        std::string error;
        if (!SceneSettings::Load(settings, error)) {
            AddLoaderError(file, error);
            return;
        }
        _minMatchCount = settings.minMatchCount;
    }

    void CheckGameSettings() {
        const std::string file = Resources::PathOf(GameSettings::AssetName);
        std::string error;
        auto data = Resources::TryLoadShared(GameSettings::AssetName, error);
        if (!data) {
            AddLoaderError(file, error);
            return;
        }
        std::unique_ptr<GameSettings> settings = GameSettings::FromJson(*data, file, error);
        if (!settings) {
            AddLoaderError(file, error);
            return;
        }
        // Made before the loop so that settings which load but list no colours leave an empty set,
        // not an absent one. An empty set makes levels report every colour they use; an absent one
        // turns that check off.
        _colours.emplace();
        for (auto& [value, colour] : settings->valueToRealColor) _colours->insert(value);
    }

    void CheckTemplates() {
        const std::string file = Resources::PathOf(TEMPLATE_INDEX);
        std::string error;
        auto index = Resources::TryLoadShared(TEMPLATE_INDEX, error);
        if (!index) {
            AddLoaderError(file, error);
            return;
        }
        if (!index->is_object()) {
            Add(file, "", "must map card kinds to template names");
            return;
        }
        // Set only once the index is known to be an object, and before its entries are read: a bad
        // entry is reported by itself and does not switch off the template check of the levels.
        _templateIndexLoaded = true;
        for (auto& [kindName, templateName] : index->items()) {
            CardType type = CardType::None;
            // A name that parses to None is refused as well, because None is no kind a template
            // could serve.
            if (!TryParseCardType(kindName, type) || type == CardType::None) {
                Add(file, kindName, "names no card kind");
                continue;
            }
            if (!templateName.is_string() || !Resources::IsPlainName(templateName.get<std::string>())) {
                Add(file, kindName, "must be the plain name of a template file in cards/");
                // Recorded as unusable rather than left out, so that a level using this kind is
                // told its template cannot be used, not that the index has no entry for it.
                _templates[type] = false;
                continue;
            }
            const std::string asset = "cards/" + templateName.get<std::string>();
            // Must exist before Load runs, since the loader returns only null on failure and its
            // reasons are found in the log.
            LogCapture capture;
            std::unique_ptr<CardTemplate> loaded = CardTemplates::Load(asset, type);
            if (!loaded) {
                AddLogged(Resources::PathOf(asset), capture);
                // Makes sure that a template which fails without logging an error still leaves a
                // problem behind.
                if (capture.Count(LogLevel::Error) == 0)
                    Add(Resources::PathOf(asset), "",
                        "cannot be used as the template of " + std::string(::ToString(type)));
            }
            _templates[type] = loaded != nullptr;
        }
    }

    void CheckEnvironments() {
        // The result can be dropped because EnsureEnvironment has already recorded any problem.
        // Going through the folder also covers environments that no level names.
        for (const std::string& name : FilesIn("environments")) EnsureEnvironment(name);
    }

    // True when the environment loads; its problem is reported once.
    bool EnsureEnvironment(const std::string& name) {
        // Three outcomes, cheapest first: already loaded, already known to fail, or tried now for
        // the first time. A level can name an environment that the folder listing did not give,
        // and then this first try happens during CheckLevels.
        if (_environments.Data(name)) return true;
        if (_failedEnvironments.count(name)) return false;
        std::string error;
        if (_environments.Load(name, error)) return true;
        _failedEnvironments.insert(name);
        AddLoaderError(Resources::PathOf(LevelEnvironments::AssetName(name)), error);
        return false;
    }
    // Remembers failures, so an environment used by five levels gives one problem for its own
    // file, plus one for each of the levels.
    std::set<std::string> _failedEnvironments;

    void CheckSharedEntries() {
        // Loads every shared spawn entry and objective by name, whether or not a level refers to
        // it. Only the error matters here; the loaded objects are not used.
        LevelAssetLoader loader;
        for (const std::string& name : FilesIn(LevelAssetLoader::SPAWNS_FOLDER)) {
            std::string error;
            if (!loader.LoadCardSpawnData(name, error))
                AddLoaderError(Resources::PathOf(std::string(LevelAssetLoader::SPAWNS_FOLDER) + "/" + name),
                               error);
        }
        for (const std::string& name : FilesIn(LevelAssetLoader::OBJECTIVES_FOLDER)) {
            std::string error;
            if (!loader.LoadObjective(name, error))
                AddLoaderError(
                    Resources::PathOf(std::string(LevelAssetLoader::OBJECTIVES_FOLDER) + "/" + name), error);
        }
    }

    void CheckLevels() {
        const std::string catalogueFile = Resources::PathOf(LevelAssetLoader::CATALOGUE_ASSET);
        std::set<std::string> levelFiles;
        for (const std::string& name : FilesIn(LevelAssetLoader::LEVELS_FOLDER))
            if (name != "catalogue") levelFiles.insert(name);

        // Each level on its own, so that one broken level does not hide the others.
        LevelAssetLoader loader;
        std::map<std::string, std::shared_ptr<LevelData>> levels;
        for (const std::string& name : levelFiles) {
            std::string error;
            auto level = loader.LoadLevel(name, error);
            if (!level) {
                AddLoaderError(LevelFile(name), error);
                continue;
            }
            levels[name] = level;
            CheckLevelAndPlay(level, LevelFile(name));
        }
        // A draft elsewhere, on a loader of its own: it may share a catalogue level's name.
        const bool draftInLevels = std::any_of(levelFiles.begin(), levelFiles.end(),
                                               [this](const std::string& name) { return IsLevelFile(LevelFile(name)); });
        if (!levelFile.empty() && !draftInLevels) {
            std::string error;
            if (auto draft = LevelAssetLoader().LoadLevelFile(levelFile, error))
                CheckLevelAndPlay(draft, levelFile);
            else
                AddLoaderError(levelFile, error);
        }

        std::string error;
        auto catalogue = Resources::TryLoadShared(LevelAssetLoader::CATALOGUE_ASSET, error);
        if (!catalogue) {
            AddLoaderError(catalogueFile, error);
            return;
        }
        std::vector<std::string> names;
        if (!LevelAssetLoader::ReadCatalogueNames(*catalogue, catalogueFile, names, error)) {
            AddLoaderError(catalogueFile, error);
            return;
        }
        for (size_t i = 0; i < names.size(); ++i)
            if (!levelFiles.count(names[i]))
                Add(catalogueFile, "levels[" + std::to_string(i) + "]",
                    "names level '" + names[i] + "', but there is no " + LevelFile(names[i]));
        const std::set<std::string> listed(names.begin(), names.end());
        for (const std::string& name : levelFiles)
            if (!listed.count(name) && !IsLevelFile(LevelFile(name)))
                Add(LevelFile(name), "",
                    "is a level no catalogue names: add \"" + name + "\" to the levels of " + catalogueFile +
                        " (or keep it outside levels/ and play it with --level-file)");
        CheckBands(*catalogue, catalogueFile, names);
    }

    // Every level in exactly one difficulty band, and no band past the last level, so that the
    // balance check and the report hold each level to the band its designer meant.
    void CheckBands(const json& catalogue, const std::string& file, const std::vector<std::string>& names) {
        std::vector<DifficultyBand> bands;
        std::string error;
        if (!LevelAssetLoader::ReadCatalogueBands(catalogue, file, bands, error)) {
            AddFieldError(file, error);
            return;
        }
        if (bands.empty()) return;
        const int count = static_cast<int>(names.size());
        for (size_t b = 0; b < bands.size(); ++b)
            if (bands[b].last > count)
                Add(file, "bands[" + std::to_string(b) + "].levels",
                    "runs to level " + std::to_string(bands[b].last) + ", but the catalogue has " +
                        std::to_string(count) + " levels");
        for (int n = 1; n <= count; ++n) {
            bool held = std::any_of(bands.begin(), bands.end(), [n](const DifficultyBand& b) { return b.Holds(n); });
            if (!held)
                Add(file, "levels[" + std::to_string(n - 1) + "]",
                    "level " + std::to_string(n) + " ('" + names[static_cast<size_t>(n - 1)] +
                        "') is in no difficulty band (add it to one of \"bands\")");
        }
    }

    // The level played without a tap over its spawn time: nothing it asks for may be done
    // before the player's first move. Only a level sound so far is played.
    void CheckLevelAndPlay(const std::shared_ptr<LevelData>& level, const std::string& file) {
        const size_t before = problems.size();
        CheckLevel(*level, file);
        if (playLevels && problems.size() == before) CheckBeforeFirstMove(level, file);
    }

    // Whether `path` is the draft being checked (a draft kept in levels/ is played on purpose
    // before the catalogue names it).
    bool IsLevelFile(const std::string& path) const {
        if (levelFile.empty()) return false;
        std::error_code ec, ec2;
        return std::filesystem::weakly_canonical(path, ec) == std::filesystem::weakly_canonical(levelFile, ec2) &&
               !ec && !ec2;
    }

    void CheckBeforeFirstMove(const std::shared_ptr<LevelData>& level, const std::string& file) {
        if (_gameCannotBeBuilt) return;
        // What keeps the game from being built is reported by the checks of its own files.
        if (_objectiveSlots == NOT_READ && knownObjectiveSlots) _objectiveSlots = *knownObjectiveSlots;
        if (_objectiveSlots == NOT_READ && (_objectiveSlots = LevelDryRun::ObjectiveSlots()) < 0) {
            _gameCannotBeBuilt = true;
            return;
        }
        const size_t listed = level->Objectives().size();
        if (listed > static_cast<size_t>(_objectiveSlots))
            Add(file, "objectives",
                "lists " + std::to_string(listed) + " objectives, but the in-game panel has " +
                    std::to_string(_objectiveSlots) + " slots (" + Resources::PathOf("ui/pages/ingame") +
                    " objectiveUIs)");
        // Only a level whose board can count before a tap is played.
        if (!LevelDryRun::CanCountBeforeFirstMove(*level, _environmentLocks, _environmentKeys)) return;
        DryRunResult result = LevelDryRun::Run(level);
        if (!result.played) return;
        for (const DryRunObjective& objective : result.counted)
            Add(file, objective.Field(), objective.Describe());
        if (result.won && result.counted.empty())
            Add(file, "objectives", "every objective is met before the first move");
    }
    bool _gameCannotBeBuilt = false;

public:
    static constexpr int NOT_READ = -2;
    int ObjectiveSlotsRead() const { return _objectiveSlots; }

private:
    int _objectiveSlots = NOT_READ;
    bool _environmentLocks = false, _environmentKeys = false;  // of the level CheckLevel looked at

    // ---- one level's cross-references

    struct Source {
        CardData data;
        int64_t supply = 0;  // cards it can put on the board in one play; -1 without limit
    };

    void CheckLevel(const LevelData& level, const std::string& file) {
        _environmentLocks = _environmentKeys = false;
        std::vector<Source> sources;
        const auto& entries = level.CardSpawnDatas();
        bool anySpawns = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& entry = entries[i];
            if (!entry || entry->SpawnChance() <= 0) continue;
            anySpawns = true;
            sources.push_back(
                {entry->GetCardData(), entry->MaxSpawnCount() > 0 ? entry->MaxSpawnCount() : -1});
            if (entry->GetCardData().type == CardType::None || !IsSingleKind(entry->GetCardData().type))
                Add(file, "cardSpawnDatas[" + std::to_string(i) + "].cardData.type",
                    "must be exactly one card kind to spawn");
        }
        if (level.BoardCardCount() > 0 && !anySpawns)
            Add(file, "cardSpawnDatas", "no entry has a spawn chance above 0, so the board stays empty");

        if (const std::string& env = level.LevelEnvironmentTemplate(); !env.empty()) {
            if (!EnsureEnvironment(env)) {
                Add(file, "levelEnvironmentTemplate",
                    "environment '" + env + "' cannot be used (see its file)");
            } else if (const EnvironmentData* data = _environments.Data(env)) {
                for (const EnvironmentCard& card : data->cards) {
                    sources.push_back({card.data, 1});
                    _environmentLocks = _environmentLocks || card.data.type == CardType::Lock;
                    _environmentKeys = _environmentKeys || card.data.type == CardType::Key;
                }
            }
        }

        // What play makes of it: a large match of default cards leaves a horizontal cleaner,
        // two horizontal cleaners merge into a plus cleaner, two plus cleaners into a bomb.
        auto produces = [&](CardType type) {
            return std::any_of(sources.begin(), sources.end(),
                               [&](const Source& s) { return s.data.type == type; });
        };
        if (produces(CardType::Default) && !produces(CardType::HorizontalCleaner))
            sources.push_back({{CardValue::Special, CardType::HorizontalCleaner}, -1});
        if (produces(CardType::HorizontalCleaner) && !produces(CardType::PlusCleaner))
            sources.push_back({{CardValue::Special, CardType::PlusCleaner}, -1});
        if (produces(CardType::PlusCleaner) && !produces(CardType::Bomb))
            sources.push_back({{CardValue::Special, CardType::Bomb}, -1});

        std::set<CardType> kindsReported;
        std::set<CardValue> coloursReported;
        for (const Source& s : sources) {
            if (_templateIndexLoaded && IsSingleKind(s.data.type) && !kindsReported.count(s.data.type)) {
                auto it = _templates.find(s.data.type);
                if (it == _templates.end()) {
                    kindsReported.insert(s.data.type);
                    Add(file, "",
                        std::string("can put ") + ::ToString(s.data.type) + " cards on the board, but " +
                            Resources::PathOf(TEMPLATE_INDEX) + " names no template for that kind");
                } else if (!it->second) {
                    kindsReported.insert(s.data.type);
                    Add(file, "",
                        std::string("can put ") + ::ToString(s.data.type) +
                            " cards on the board, but their template cannot be used (see its file)");
                }
            }
            if (_colours && s.data.value != CardValue::None && !_colours->count(s.data.value) &&
                !coloursReported.count(s.data.value)) {
                coloursReported.insert(s.data.value);
                Add(file, "",
                    std::string("can spawn ") + s.data.ToString() + " cards, but " +
                        Resources::PathOf(GameSettings::AssetName) + " valueToRealColor has no colour for " +
                        ::ToString(s.data.value));
            }
        }

        const auto& objectives = level.Objectives();
        if (objectives.empty())
            Add(file, "objectives",
                "is empty, so the level is won by the first match: give it at least one objective");
        for (size_t i = 0; i < objectives.size(); ++i) {
            if (!objectives[i]) continue;
            const Objective& objective = *objectives[i];
            const std::string field = "objectives[" + std::to_string(i) + "]";
            const std::string what = DescribeCards(objective.cardData);
            if (objective.targetAmount < 1)
                Add(file, field + ".targetAmount",
                    "is met before the first move (" + what + " × " + std::to_string(objective.targetAmount) +
                        ")");
            std::vector<const Source*> producers;
            for (const Source& s : sources)
                if (s.data.HasFlags(objective.cardData)) producers.push_back(&s);
            if (producers.empty()) {
                Add(file, field, "counts " + what + ", but the level never puts one on the board");
                continue;
            }
            // Locks leave the board only with a key, and keys only with a lock.
            int64_t supply = 0;
            bool unlimited = false;
            bool clearable = false;
            for (const Source* s : producers) {
                int64_t own = s->supply;
                if (s->data.type == CardType::Lock || s->data.type == CardType::Key) {
                    const CardType partner = s->data.type == CardType::Lock ? CardType::Key : CardType::Lock;
                    int64_t partners = SupplyOf(sources, partner);
                    if (partners == 0) continue;
                    if (own < 0 || (partners >= 0 && partners < own)) own = partners;
                }
                clearable = true;
                if (own < 0)
                    unlimited = true;
                else
                    supply += own;
            }
            if (!clearable) {
                Add(file, field, "counts " + what + ", but nothing on the board can ever clear them");
                continue;
            }
            if (!unlimited && supply < objective.targetAmount)
                Add(file, field + ".targetAmount",
                    "asks for " + std::to_string(objective.targetAmount) + " " + what +
                        ", but at most " + std::to_string(supply) + " can be cleared in one play");
        }
    }

    // Adds up the supplies of the sources whose type is exactly this one. The first unlimited
    // source makes the whole answer -1, and 0 means that there is no such source.
    static int64_t SupplyOf(const std::vector<Source>& sources, CardType type) {
        int64_t total = 0;
        for (const Source& s : sources) {
            if (s.data.type != type) continue;
            if (s.supply < 0) return -1;
            total += s.supply;
        }
        return total;
    }

    static bool IsSingleKind(CardType type) {
        auto t = static_cast<uint32_t>(type);
        // Subtracting 1 flips the lowest set bit and all the bits below it, so the AND is 0 only
        // when a single bit was set: 4 & 3 is 0, but 6 & 5 is 4. Zero would pass that test too and
        // is excluded first.
        return t != 0 && (t & (t - 1)) == 0;
    }

    // The theme and every page document of assets/ui, each built once in a scratch scene.
    void CheckInterface() {
        // Splits each message at its first two ": " separators into file, field and text. With
        // only one separator the field stays empty and the rest becomes the text.
        auto addAll = [this](const std::vector<std::string>& errors) {
            for (const std::string& e : errors) {
                // "file: where: what was expected"
                size_t a = e.find(": ");
                size_t b = a == std::string::npos ? a : e.find(": ", a + 2);
                if (b == std::string::npos)
                    Add(e.substr(0, a), "", a == std::string::npos ? e : e.substr(a + 2));
                else
                    Add(e.substr(0, a), e.substr(a + 2, b - a - 2), e.substr(b + 2));
            }
        };
        std::vector<std::string> errors;
        std::string error;
        bool missing = false;
        if (auto theme = Resources::TryLoadShared(UI::Theme::ASSET, error, &missing))
            UI::Theme::Read(*theme, Resources::PathOf(UI::Theme::ASSET), errors);
        else
            AddLoaderError(Resources::PathOf(UI::Theme::ASSET), error);
        addAll(errors);
        // The game's components, by the names documents give them.
        RegisterInterfaceComponents();
        for (const std::string& asset : DocumentsIn("ui")) {
            // The theme lies in the same folder but is no page, and it has been read above.
            if (asset == UI::Theme::ASSET) continue;
            auto doc = Resources::TryLoadShared(asset, error);
            if (!doc) {
                AddLoaderError(Resources::PathOf(asset), error);
                continue;
            }
            // The list is reused, so without this the problems of the theme or of the previous
            // page would be added again.
            errors.clear();
            // The page's problems come back through errors, so what is logged meanwhile is held
            // here and not read.
            LogCapture quiet;
            UI::PageLoader::Validate(*doc, Resources::PathOf(asset), errors);
            addAll(errors);
        }
    }

    // The backgrounds, read by the game's own reader in a scratch scene.
    void CheckDressing() {
        std::string error;
        bool missing = false;
        auto doc = Resources::TryLoadShared(SceneDressing::ASSET, error, &missing);
        if (!doc) {
            // A missing background file is no problem, unlike one that is there but cannot be
            // loaded.
            if (!missing) AddLoaderError(Resources::PathOf(SceneDressing::ASSET), error);
            return;
        }
        LogCapture quiet;
        if (!SceneDressing::Validate(*doc, Resources::PathOf(SceneDressing::ASSET), error))
            AddFieldError(Resources::PathOf(SceneDressing::ASSET), error);
    }

    // Every effect template of assets/effects and the coin burst's settings, each read by the
    // game's own reader; one bad file never stops the others.
    void CheckEffects() {
        for (const std::string& name : FilesIn("effects")) {
            const std::string asset = "effects/" + name;
            const std::string file = Resources::PathOf(asset);
            std::string error;
            auto doc = Resources::TryLoadShared(asset, error);
            if (!doc) {
                AddLoaderError(file, error);
                continue;
            }
            if (asset == EffectsSetup::ASSET) {
                // Names the effect files the scene plays: read by the scene's own reader.
                for (const std::string& problem : EffectsSetup::Validate()) AddFieldError(file, problem);
                continue;
            }
            bool ok = true;
            if (asset == CoinSetup::SETTINGS_ASSET) {
                CoinSpawnSettings settings;
                ok = CoinSpawnSettings::FromJson(*doc, file, settings, error);
            } else {
                EffectSystemData data;
                ok = EffectSystemData::FromJson(*doc, file, data, error);
            }
            if (!ok) AddFieldError(file, error);
        }
    }

    // "<file>: <field>: <what>" from a reader, kept as its file, field and text.
    void AddFieldError(const std::string& file, const std::string& message) {
        std::string text = message;
        if (text.rfind(file + ": ", 0) == 0) text = text.substr(file.size() + 2);
        // Only the first ": " after the file separates the field, so any later one stays in the
        // text. A message without one is taken as a problem of the whole file.
        const size_t at = text.find(": ");
        if (at == std::string::npos)
            Add(file, "", text);
        else
            Add(file, text.substr(0, at), text.substr(at + 2));
    }

    // A level reader's "<file>: <field>: <what>", with the field kept apart only when it reads
    // as a field path ("cardSpawnDatas[1].cardData.value"): a message about the file as a whole
    // may hold ": " in its text.
    void AddLevelFieldError(const std::string& file, const std::string& message) {
        std::string text = message;
        if (text.rfind(file + ": ", 0) == 0) text = text.substr(file.size() + 2);
        static const std::regex fieldPath(R"(^[A-Za-z_$][A-Za-z0-9_$]*(\[[0-9]+\]|\.[A-Za-z_$][A-Za-z0-9_$]*)*$)");
        const size_t at = text.find(": ");
        if (at != std::string::npos && std::regex_match(text.substr(0, at), fieldPath))
            Add(file, text.substr(0, at), text.substr(at + 2));
        else
            Add(file, "", text);
    }

    // Gives the same path for a level wherever it is mentioned, in its own problems as in those of
    // the catalogue.
    static std::string LevelFile(const std::string& name) {
        return Resources::PathOf(std::string(LevelAssetLoader::LEVELS_FOLDER) + "/" + name);
    }

    // Asset names ("ui/pages/home") of the JSON files in an asset folder and its subfolders
    // (icons aside: they are pictures), sorted.
    static std::vector<std::string> DocumentsIn(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        std::filesystem::path root = std::filesystem::path(Application::AssetsPath());
        for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && it->path().filename() == "icons") {
                // Must be called before the iterator moves on, as that is when it would step into
                // the folder.
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            // Turns the path of ui/pages/home.json under the assets root into "ui/pages/home",
            // with forward slashes on every platform, the form in which assets are loaded.
            std::string name = std::filesystem::relative(it->path(), root, ec).replace_extension().generic_string();
            if (Resources::IsPlainPath(name)) names.push_back(name);
        }
        // Directory order is unspecified; sorting keeps the order of the problems the same from
        // run to run.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Asset names of the JSON files directly in an asset folder, sorted. What the file system
    // refuses (a folder that cannot be listed, a symlink loop, an entry that cannot be looked
    // at) is a problem of its own; it never stops the validator.
    std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::path(Application::AssetsPath()) / folder;
        // A folder that does not exist counts as empty and gives no problem.
        if (!std::filesystem::exists(dir, ec)) return names;
        auto it = std::filesystem::directory_iterator(dir, ec);
        if (ec) {
            Add(Json::SafeText(dir.string(), 400), "", "cannot be listed: " + ec.message());
            return names;
        }
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec) {
                Add(Json::SafeText(dir.string(), 400), "", "cannot be listed: " + ec.message());
                break;
            }
            const std::filesystem::path& path = it->path();
            if (path.extension() != ".json") continue;
            // Separate from the iteration's own error code, so a failure to look at one entry
            // costs only that entry.
            std::error_code entryError;
            bool regular = it->is_regular_file(entryError);
            if (entryError || !regular) {
                // A folder named like "x.json" also ends up here, since the extension is tested
                // before the kind of entry.
                Add(Json::SafeText(path.string(), 400), "",
                    entryError ? "cannot be read: " + entryError.message() : "cannot be read: not a regular file");
                continue;
            }
            std::string stem = path.stem().string();
            if (Resources::IsPlainName(stem)) names.push_back(stem);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

std::vector<AssetProblem> AssetValidator::Validate(bool playLevels, const std::string& levelFile) {
    Checker checker;
    checker.playLevels = playLevels;
    checker.levelFile = levelFile;
    try {
        checker.Run();
    } catch (const std::exception& e) {
        // Every check handles its own faults; this is the last guard of a tool that must report.
        checker.Add(Application::AssetsPath(), "", "validation stopped: " + Json::SafeText(e.what()));
    }
    return std::move(checker.problems);
}

std::vector<AssetProblem> AssetValidator::ValidateLevel(const json& level, const std::string& name, bool playLevel) {
    // The panel's slots are counted from a game built once per assets folder: a designer's
    // every change is checked, and that game is the same each time.
    static std::map<std::string, int> slotsByAssets;
    Checker checker;
    checker.playLevels = playLevel;
    if (auto it = slotsByAssets.find(Application::AssetsPath()); it != slotsByAssets.end())
        checker.knownObjectiveSlots = it->second;
    try {
        checker.RunOnLevel(level, name);
    } catch (const std::exception& e) {
        checker.Add(Application::AssetsPath(), "", "validation stopped: " + Json::SafeText(e.what()));
    }
    if (!checker.knownObjectiveSlots && checker.ObjectiveSlotsRead() != Checker::NOT_READ)
        slotsByAssets[Application::AssetsPath()] = checker.ObjectiveSlotsRead();
    return std::move(checker.problems);
}

int AssetValidator::Run(std::ostream& out, const std::string& levelFile) {
    std::vector<AssetProblem> problems = Validate(true, levelFile);
    for (const AssetProblem& p : problems) out << p.ToString() << "\n";
    if (problems.empty()) {
        out << "Assets in " << Application::AssetsPath() << ": no problems found.\n";
        return 0;
    }
    out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in "
        << Application::AssetsPath() << ".\n";
    return 1;
}
