#include "app/LevelInProgress.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/PlayTrace.h"
#include "app/Replay.h"
#include "app/RunFolder.h"
#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Ranges.h"
#include "engine/core/Storage.h"
#include "engine/input/Input.h"
#include "levels/CoinWallet.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "services/ZindleCaller.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;

namespace {

constexpr const char* KEPT_KIND = "level-in-progress";
// Four hours of frames at 60 a second: more than any level is played.
constexpr int64_t MAX_KEPT_FRAMES = 4 * 3600 * 60;
constexpr Range KEPT_FRAME_SECONDS{0, 10};
constexpr Range KEPT_COORDINATE{-1e6, 1e6};

// A float as text that reads back as exactly that float (through a double, as the JSON reader
// reads it): its shortest form where that holds, else every digit of the double it widens to.
std::string ExactFloat(float f) {
    std::string text = fmt::format("{}", f);
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != f)
        text = fmt::format("{}", static_cast<double>(f));
    return text;
}

std::string KindText(const CardBase* card) {
    return std::string(ToString(card->Data().type)) + "/" + std::string(ToString(card->Data().value));
}

// The checksum of the level's own file; empty when it cannot be read.
std::string LevelFileChecksum(const std::string& name) {
    std::string text, error;
    if (Files::ReadRegular(Application::AssetsPath() + "/levels/" + name + ".json", 1u << 22, text, error) !=
        Files::ReadResult::Ok)
        return {};
    Fnv64 fnv;
    fnv.Add(text.data(), text.size());
    return fnv.Hex();
}

// The build and the assets, worked out once for an assets folder (reading the program and the
// assets takes a while).
const BuildIdentity& ThisBuild() {
    static std::string assetsPath;
    static BuildIdentity id;
    if (id.build.empty() || assetsPath != Application::AssetsPath()) {
        assetsPath = Application::AssetsPath();
        id = BuildIdentity::OfThisRun();
    }
    return id;
}

// Reports nothing: the replay of a level whose start was reported already.
struct SilentAnalytics : IAnalyticsKit {
    void LevelStarted(const std::string&) override {}
    void LevelFinished(bool, float, const std::string&, const AnalyticsProperties&) override {}
};

}  // namespace

struct LevelInProgress::Kept {
    int level = -1;
    std::vector<float> frames;
    std::vector<Tap> taps;
    std::string text;  // the whole lines read (a line cut short at the end is left out)
    bool cutShort = false;
};

LevelInProgress::~LevelInProgress() = default;

LevelInProgress& LevelInProgress::KeepFor(Game& game, const std::string& path) {
    Scene& scene = game.scene();
    // Presses and taps are read first in a frame: the keeper sees each frame after them.
    scene.GetOrAddSystem<InputSystem>();
    LevelInProgress& keeper = scene.GetOrAddSystem<LevelInProgress>();
    const std::string& folder = Application::DataPath();
    keeper.Attach(game, !path.empty() ? path : folder.empty() ? std::string() : folder + "/" + FILE_NAME);
    return keeper;
}

void LevelInProgress::Attach(Game& game, const std::string& path) {
    _game = &game;
    _path = path;
    _subscriptions.Clear();
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData* level) { LevelLoaded(level); });
    _subscriptions += PlayerController::OnClickedCard.Subscribe([this](CardBase* card) { CardTapped(card); });
    // The lose page may still go back into the level: it is left when the game goes elsewhere.
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState state) {
        if (state != GameState::InGame && state != GameState::EndLose) LevelEnded();
    });
    // Won: the result is decided (and kept), nothing is left to continue.
    _subscriptions += LevelController::LevelClearStart.Subscribe([this] { LevelEnded(); });
    _subscriptions += LevelController::LevelFail.Subscribe([this] { LevelLost(); });
    _subscriptions += LevelManager::KeptPlaying.Subscribe([this](int moves, int price) { KeptPlaying(moves, price); });
    // The phone may stop a game in the background without a word: keep every frame first.
    _subscriptions += Application::FocusChanged.Subscribe([this](bool focused) {
        if (!focused) Flush();
    });
}

// ---------------------------------------------------------------- keeping

void LevelInProgress::LevelLoaded(LevelData* level) {
    if (_replaying) {
        // The replay's own press of the play button: the level as it was kept.
        _keeping = true;
        _frames = 0;
        _unwritten.clear();
        return;
    }
    // A second game on a data folder another one holds writes nothing there: the level in
    // progress is the other game's.
    if (Prefs::IsReadOnly()) return;
    Drop();  // whatever was in progress is over: another level (or the same again) started
    const int index = _game->catalogue() && level ? _game->catalogue()->GetIndex(level) : -1;
    if (index < 0 || _path.empty()) return;  // only catalogue levels can be found again
    _keeping = true;
    _onFile = false;
    _frames = 0;
    _unwritten.clear();
    _header = Header(level, index);
}

void LevelInProgress::OnBeginFrame(float frameSeconds) {
    if (_playLevel >= 0) {
        const int index = _playLevel;
        _playLevel = -1;
        HomeLevelSelector::ClickedPlayButton.Raise(_game->catalogue()->GetLevelData(index));
    }
    while (_nextTap < _taps.size() && _taps[_nextTap].frame <= _frames) {
        if (!PlayTap(_taps[_nextTap])) {
            Log::Error(
                "The level in progress in {0} does not play out as it was kept (step {1} of {2}, {3}); it is "
                "dropped and the game starts on the home page.",
                _path, _nextTap + 1, _taps.size(),
                _taps[_nextTap].keep ? "keeping on for coins, finds the level elsewhere"
                                     : "a tap, finds another card");
            _taps.clear();
            _nextTap = 0;
            _replayFailed = true;
            if (!_replaying) {
                GoHomeButton::Clicked.Raise();
                Drop();
            }
            return;
        }
        ++_nextTap;
    }
    if (_nextTap >= _taps.size() && !_taps.empty()) {
        _taps.clear();
        _nextTap = 0;
    }
    if (!_keeping) return;
    _unwritten.push_back(frameSeconds);
    ++_frames;
}

bool LevelInProgress::PlayTap(const Tap& tap) {
    if (tap.keep) {
        LevelManager* levels = _game->levelManager();
        if (!levels || levels->keepPlayingPrice != tap.price || levels->keepPlayingMoves != tap.moves) return false;
        _makingKeptTap = true;
        const bool kept = levels->KeepPlayingButtonClicked();
        _makingKeptTap = false;
        return kept;
    }
    LevelController* level = _game->levelController();
    if (!level || tap.card < 0 || static_cast<size_t>(tap.card) >= level->Cards().size()) return false;
    CardBase* card = level->Cards()[static_cast<size_t>(tap.card)];
    if (!card || card->IsDestroyed() || KindText(card) != tap.kind) return false;
    const Vector3 p = card->transform()->position();
    if (p.x != tap.x || p.z != tap.z) return false;
    _makingKeptTap = true;
    PlayerController::ClickedCard(card);
    _makingKeptTap = false;
    return true;
}

void LevelInProgress::CardTapped(CardBase* card) {
    if (!_keeping || _makingKeptTap || !card) return;
    LevelController* level = _game->levelController();
    if (!level) return;
    const auto& cards = level->Cards();
    const auto at = std::find(cards.begin(), cards.end(), card);
    if (at == cards.end()) return;
    const Vector3 p = card->transform()->position();
    WriteStep(fmt::format(R"({{"dt":{},"tap":{{"card":{},"kind":{},"x":{},"z":{}}}}})", FramesText(),
                          at - cards.begin(), json(KindText(card)).dump(), ExactFloat(p.x), ExactFloat(p.z)) +
              "\n");
}

void LevelInProgress::KeptPlaying(int moves, int price) {
    // Raised with the payment taken but not saved yet: the line is on file before the coins
    // are, and a replay pays from the wallet as it was before.
    if (!_keeping || _makingKeptTap) return;
    WriteStep(fmt::format(R"({{"dt":{},"keep":{{"coins":{},"moves":{},"wallet":{}}}}})", FramesText(), price,
                          moves, CoinWallet::Coins() + price) +
              "\n");
}

void LevelInProgress::LevelLost() {
    // A loss the wallet cannot pay to keep going is the level's end; otherwise the lose page
    // may still go back into it.
    LevelManager* levels = _game->levelManager();
    if (!levels || !levels->CanAffordKeepPlaying()) LevelEnded();
}

bool LevelInProgress::WriteStep(const std::string& line) {
    if (_onFile) return Append(line);
    std::string error;
    if (!Files::WriteAtomically(_path, _header + line, false, error)) {
        Log::Error("Cannot keep the level in progress in {0}: {1}.", _path, error);
        _keeping = false;
        return false;
    }
    _onFile = true;
    Storage::Written();
    return true;
}

void LevelInProgress::Flush() {
    if (!_keeping || !_onFile) return;
    if (!_unwritten.empty() && !Append(fmt::format(R"({{"dt":{}}})", FramesText()) + "\n")) return;
    _flushedState = StateText();
}

std::string LevelInProgress::StateText() const {
    std::string text = fmt::format("frames {} board {}", _frames, BoardChecksum(*_game));
    if (LevelData* level = LevelManager::CurrentLevelData()) {
        text += fmt::format(" moves {} objectives", level->RemainingMoveCount());
        for (const auto& objective : level->Objectives())
            if (objective) text += fmt::format(" {}", objective->Remaining());
    }
    return text + fmt::format(" coins {}", CoinWallet::Coins());
}

bool LevelInProgress::Append(const std::string& line) {
    std::string error;
    if (!Files::AppendWhole(_path, line, MAX_FILE_BYTES, error)) {
        // Keeping on would leave a gap: the level is no longer kept (and is not resumed).
        Log::Error("Cannot keep the level in progress in {0}: {1}.", _path, error);
        Drop();
        return false;
    }
    Storage::Written();
    return true;
}

void LevelInProgress::LevelEnded() {
    if (_replaying || Prefs::IsReadOnly()) {
        _keeping = false;  // the start-up before the replay's own press; another game's level
        return;
    }
    Drop();
}

void LevelInProgress::Drop() {
    _keeping = false;
    _onFile = false;
    _unwritten.clear();
    _frames = 0;
    std::error_code ec;
    if (!_path.empty() && std::filesystem::remove(_path, ec)) Storage::Written();
}

std::string LevelInProgress::FramesText() {
    // Runs of one frame time (a fixed step, a steady display) are written once with their count.
    std::string text = "[";
    for (size_t i = 0; i < _unwritten.size();) {
        size_t run = 1;
        while (i + run < _unwritten.size() && _unwritten[i + run] == _unwritten[i]) ++run;
        if (text.size() > 1) text += ",";
        text += run > 1 ? fmt::format("[{},{}]", ExactFloat(_unwritten[i]), run) : ExactFloat(_unwritten[i]);
        i += run;
    }
    _unwritten.clear();
    return text + "]";
}

std::string LevelInProgress::Header(LevelData* level, int index) const {
    const BuildIdentity& id = ThisBuild();
    return json{{KEPT_KIND, "huddle"},   {"format", FORMAT},      {"version", id.version},
                {"build", id.build},     {"assets", id.assets},   {"level", index},
                {"name", level->name()}, {"seed", level->Seed()}, {"file", LevelFileChecksum(level->name())}}
               .dump() +
           "\n";
}

// ---------------------------------------------------------------- continuing

bool LevelInProgress::ReadKept(Kept& kept, std::string& error, bool& foreign) const {
    foreign = false;
    std::string text, problem;
    if (Files::ReadRegular(_path, MAX_FILE_BYTES, text, problem) != Files::ReadResult::Ok) {
        error = _path + ": " + problem;
        return false;
    }
    const std::string source = Json::SafeText(_path, 400);
    // A line is kept once it is whole: a last line without its end was cut short by the stop.
    const size_t whole = text.rfind('\n');
    kept.cutShort = whole == std::string::npos ? !text.empty() : whole + 1 < text.size();
    kept.text = whole == std::string::npos ? std::string() : text.substr(0, whole + 1);
    int number = 0;
    int64_t frames = 0;
    bool ok = true;
    for (size_t at = 0; ok && at < kept.text.size();) {
        const size_t end = kept.text.find('\n', at);
        const std::string_view lineText = std::string_view(kept.text).substr(at, end - at);
        at = end + 1;
        const std::string where = source + " line " + std::to_string(++number);
        auto line = Json::Parse(lineText, where, error);
        if (!line) return false;
        ok = Json::Catch(error, [&] {
            Json::Object o(*line, where);
            if (number == 1) {
                auto kind = o.Get(KEPT_KIND);
                if (!kind || !kind->IsString() || kind->Raw().get_ref<const std::string&>() != "huddle")
                    o.Fail(
                        "is not a level in progress (its first line has no \"level-in-progress\": "
                        "\"huddle\")");
                o.AllowOnly(
                    {KEPT_KIND, "format", "version", "build", "assets", "level", "name", "seed", "file"});
                const int format = o.Require("format").Int(0, 1000000);
                const std::string version = o.Require("version").String(200);
                const std::string build = o.Require("build").String(200);
                const std::string assets = o.Require("assets").String(200);
                kept.level = o.Require("level").Int(0, Ranges::MaxCatalogueLevels - 1);
                const std::string name = o.Require("name").Name();
                const int seed =
                    o.Require("seed").Int(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                const std::string file = o.Require("file").String(200);
                const BuildIdentity& here = ThisBuild();
                LevelData* level =
                    _game->catalogue() ? _game->catalogue()->GetLevelData(kept.level) : nullptr;
                std::string why;
                if (format != FORMAT)
                    why = fmt::format("it is in format {0}; this build reads format {1}", format, FORMAT);
                else if (version != here.version || build != here.build)
                    why =
                        fmt::format("it was made by another build (version {0}, build {1})", version, build);
                else if (assets != here.assets)
                    why = fmt::format("it was made with other assets (checksum {0})", assets);
                else if (!level || level->name() != name)
                    why = fmt::format("level {0} of the catalogue is no longer {1}", kept.level + 1, name);
                else if (level->Seed() != seed || LevelFileChecksum(name) != file)
                    why = fmt::format("the level {0} has changed since", name);
                if (!why.empty()) {
                    foreign = true;
                    throw Json::Failure{_path, "", why};
                }
                return;
            }
            o.AllowOnly({"dt", "tap", "keep"});
            for (const Json::Value& item : o.Require("dt").List(static_cast<size_t>(MAX_KEPT_FRAMES))) {
                float seconds = 0;
                int64_t count = 1;
                if (item.IsArray()) {
                    const auto pair = item.List(2);
                    if (pair.size() != 2) item.Fail("must be a frame time or [frame time, count]");
                    seconds = static_cast<float>(pair[0].Number(KEPT_FRAME_SECONDS));
                    count = pair[1].Integer(1, MAX_KEPT_FRAMES);
                } else {
                    seconds = static_cast<float>(item.Number(KEPT_FRAME_SECONDS));
                }
                if ((frames += count) > MAX_KEPT_FRAMES) item.Fail("more frames than a level is ever played");
                kept.frames.insert(kept.frames.end(), static_cast<size_t>(count), seconds);
            }
            if (auto tapValue = o.Get("tap")) {
                Json::Object t = tapValue->AsObject();
                t.AllowOnly({"card", "kind", "x", "z"});
                Tap tap;
                tap.frame = static_cast<int>(frames);
                tap.card = t.Require("card").Int(0, 1000000);
                tap.kind = t.Require("kind").String(100);
                tap.x = static_cast<float>(t.Require("x").Number(KEPT_COORDINATE));
                tap.z = static_cast<float>(t.Require("z").Number(KEPT_COORDINATE));
                kept.taps.push_back(tap);
            }
            if (auto keepValue = o.Get("keep")) {
                if (o.Get("tap")) o.Fail("is a tap and a payment at once");
                Json::Object k = keepValue->AsObject();
                k.AllowOnly({"coins", "moves", "wallet"});
                Tap keep;
                keep.keep = true;
                keep.frame = static_cast<int>(frames);
                keep.price = k.Require("coins").Int(0, std::numeric_limits<int>::max());
                keep.moves = k.Require("moves").Int(0, 1000000);
                keep.wallet = k.Require("wallet").Int(keep.price, std::numeric_limits<int>::max());
                kept.taps.push_back(keep);
            }
        });
    }
    if (!ok) return false;
    if (number == 0) {
        error = source + ": is empty";
        return false;
    }
    return true;
}

LevelInProgress::Resumed LevelInProgress::ContinueKept() {
    std::error_code ec;
    if (_path.empty() || !_game || Prefs::IsReadOnly() || !std::filesystem::exists(_path, ec))
        return Resumed::Nothing;
    Kept kept;
    std::string error;
    bool foreign = false;
    if (!ReadKept(kept, error, foreign)) {
        if (foreign) {
            Log::Error("The level in progress is not continued: {0}; the game starts on the home page.",
                       error);
            std::filesystem::remove(_path, ec);
        } else {
            std::string aside, problem;
            if (Files::SetAside(_path, aside, problem))
                Log::Error(
                    "The level in progress cannot be read ({0}); it is kept as {1} and the game starts on "
                    "the home page.",
                    error, aside);
            else
                Log::Error(
                    "The level in progress cannot be read ({0}) nor kept aside ({1}); the game starts on "
                    "the home page.",
                    error, problem);
            std::filesystem::remove(_path, ec);
        }
        Storage::Written();
        return Resumed::Refused;
    }

    // Replayed unheard and unreported: the player saw and the reports told all of it already.
    const bool muted = Audio::IsMuted();
    Audio::SetMuted(true);
    ZindleCaller* analytics = _game->analytics();
    std::shared_ptr<IAnalyticsKit> kit = analytics ? analytics->SharedAnalyticsKit() : nullptr;
    if (analytics) analytics->SetAnalyticsKit(std::make_shared<SilentAnalytics>());

    // Each payment is made again in the replay, from the wallet as it was before the first.
    const auto firstKeep = std::find_if(kept.taps.begin(), kept.taps.end(), [](const Tap& t) { return t.keep; });
    if (firstKeep != kept.taps.end()) CoinWallet::Restore(firstKeep->wallet);

    _replaying = true;
    _replayFailed = false;
    _game->Tick();  // the game's start-up: the home page and the level behind it
    _playLevel = kept.level;
    const size_t tapCount = kept.taps.size();
    _taps = std::move(kept.taps);
    _nextTap = 0;
    for (float seconds : kept.frames) {
        _game->Tick(seconds);
        if (_replayFailed) break;
    }
    _replaying = false;

    if (analytics) analytics->SetAnalyticsKit(kit);
    Audio::SetMuted(muted);

    if (_replayFailed || !_keeping) {
        if (!_replayFailed)
            Log::Error(
                "The level in progress in {0} ended while it was replayed; the game starts on the home page.",
                _path);
        _taps.clear();
        GoHomeButton::Clicked.Raise();
        Drop();
        return Resumed::Refused;
    }
    // What was read is on file; a line cut short is taken off before the next is added.
    _unwritten.clear();
    _onFile = true;
    if (kept.cutShort) {
        std::string problem;
        if (!Files::WriteAtomically(_path, kept.text, false, problem)) {
            Log::Error("Cannot keep the level in progress in {0}: {1}.", _path, problem);
            _keeping = false;
        }
        Storage::Written();
    }
    _continuedState = StateText();
    Log::Info("Level {0} continues where it was left, after {1} frames and {2} taps.", kept.level + 1,
              _frames, tapCount);
    return Resumed::Continued;
}

int ReplayKeptLevel(const std::string& path, std::ostream& out, const std::string& traceOut) {
    TemporaryDataFolder data("huddle-replay");
    if (data.path.empty()) {
        Log::Error("Replay: cannot make a temporary data folder.");
        return 2;
    }
    const std::string copy = data.path + "/" + LevelInProgress::FILE_NAME;
    std::error_code ec;
    if (!std::filesystem::copy_file(path, copy, ec)) {
        Log::Error("Replay: cannot read {0}: {1}.", Json::SafeText(path, 400), ec.message());
        return 2;
    }
    DataFolderScope scope(data.path);
    std::string error;
    std::unique_ptr<Game> game = Game::Create(GameOptions{}, error);
    if (!game) {
        Log::Error("{0}", error);
        return 1;
    }
    LevelInProgress& keeper = LevelInProgress::KeepFor(*game, copy);
    PlayTrace trace(*game);
    std::string text;
    trace.onLine = [&](int, const std::string& line) {
        text += json{{"f", keeper.FramesSinceLoad()}, {"trace", line}}.dump() + "\n";
    };
    if (keeper.ContinueKept() != LevelInProgress::Resumed::Continued) return 2;
    trace.Board();
    if (!traceOut.empty() && !Files::WriteWhole(traceOut, text, error)) {
        Log::Error("Replay: cannot write the trace: {0}.", error);
        return 2;
    }
    out << "The level in progress " << Json::SafeText(path, 400) << " replays to: " << keeper.StateText()
        << ".\n";
    return 0;
}
