#include "app/Replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "assembly/Game.h"
#include "app/GameEvents.h"
#include "app/LevelInProgress.h"
#include "app/PlayCommand.h"
#include "app/PlayTrace.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// Written into each header and compared exactly by RunReplay, so changing it makes earlier
// recordings unplayable here.
constexpr const char* GAME_VERSION = "0.1.0";
// The number of the line layout. RunReplay refuses a file with any other number, so raise it when
// the meaning of a line changes.
constexpr int FORMAT = 1;

// The last block of a file is usually short: read then reports failure although gcount still holds
// bytes, hence the second condition. A file of 70000 bytes is added as 65536 and then 4464. A file
// that cannot be opened adds nothing.
void AddFile(Fnv64& fnv, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        fnv.Add(buffer, static_cast<size_t>(in.gcount()));
}

// An array without names keeps frame lines short, so the order of the five values is the format:
// ReadFrame takes them by position, the phase as its enum number.
json EventJson(const PointerEvent& e) {
    return {e.id, static_cast<int>(e.phase), e.position.x, e.position.y, e.button};
}

// ---------------------------------------------------------------- recording

class Recorder : public PlaySession {
public:
    // The player's progress as the session starts: the replay starts from it too.
    Recorder(std::unique_ptr<Files::OutputFile> file, const PlayOptions& options)
        : _out(std::move(file)), _file(*_out), _options(options), _prefs(Prefs::All()) {}

    void Started(Game& game, Platform& platform, bool autoPilot) override {
        const BuildIdentity id = BuildIdentity::OfThisRun();
        const Vector2Int size = platform.DrawableSize();
        _file << json{{"recording", "huddle"},   {"format", FORMAT},       {"version", id.version},
                      {"build", id.build},       {"assets", id.assets},    {"screen", {size.x, size.y}},
                      {"level", _options.level}, {"autoPilot", autoPilot}, {"window", !platform.IsHeadless()},
                      {"prefs", _prefs}}
                     .dump()
              << "\n";
        // Trace lines go straight to the file as they are raised, which is what places them
        // between the frame lines they belong to.
        _tracer = std::make_unique<PlayTrace>(game);
        _tracer->onLine = [this](int frame, const std::string& text) {
            _file << json{{"f", frame}, {"trace", text}}.dump() << "\n";
        };
        // The starting values that later frames are compared with: focus and screen size are
        // written only when they change.
        _focus = Application::HasFocus();
        _screen = Camera::ScreenSize();
        // The observer reads Input::Queued, so it has to run while the frame's events are still in
        // the queue. The tracer goes first, so the trace lines of a frame stand before the frame's
        // own line.
        platform.frameObserver = [this](float seconds) {
            _tracer->Frame(_frame);
            // A float widens to a double exactly and the JSON library writes doubles so that they
            // read back unchanged, so the replay gets the very same time step.
            json line = {{"f", _frame}, {"dt", seconds}};
            if (!Input::Queued().empty()) {
                json events = json::array();
                for (const PointerEvent& e : Input::Queued()) events.push_back(EventJson(e));
                line["events"] = events;
            }
            if (Application::HasFocus() != _focus) {
                _focus = Application::HasFocus();
                line["focus"] = _focus;
            }
            if (Camera::ScreenSize() != _screen) {
                _screen = Camera::ScreenSize();
                line["screen"] = {_screen.x, _screen.y};
            }
            _file << line.dump() << "\n";
            // Raised only after the line is written, so the tracer and the frame line use the same
            // number, starting at 0. The first flush comes once frames 0 to 59 are written.
            ++_frame;
            if (_frame % 60 == 0) _file.flush();  // a session that crashes keeps what it had
        };
        _platform = &platform;
    }
    // Board runs while the tracer can still write, so its lines come before the end line. The
    // observer captures this object and must be taken off the platform before the recorder goes.
    // The null checks cover a session that ends without Started having run. The result is that of
    // closing the file.
    bool Ended(int frames) override {
        if (_tracer) _tracer->Board();
        _file << json{{"end", frames}}.dump() << "\n";
        if (_platform) _platform->frameObserver = nullptr;
        _tracer.reset();
        if (_out->Close()) return true;
        Log::Error("Cannot write the recording: {0}.", _out->Error());
        return false;
    }

private:
    // Owns the file that _file refers to. It must stay declared before _file, since members are
    // initialised in that order and the constructor binds _file to *_out.
    std::unique_ptr<Files::OutputFile> _out;
    std::ostream& _file;
    PlayOptions _options;
    std::map<std::string, int> _prefs;
    std::unique_ptr<PlayTrace> _tracer;
    // Not owned; kept so that Ended can take the observer off again.
    Platform* _platform = nullptr;
    int _frame = 0;
    bool _focus = true;
    Vector2Int _screen{0};
};

// ---------------------------------------------------------------- replaying

struct RecordedFrame {
    // The default matters only for a frame built by hand: ReadFrame requires a dt in the line.
    float dt = 1.0f / 60.0f;
    std::vector<PointerEvent> events;
    // The has flags tell a change from no change: with hasFocus false, the value of focus means
    // nothing and the focus stays as it was.
    bool hasFocus = false, focus = true;
    bool hasScreen = false;
    Vector2Int screen{0};
};

// A whole session in memory. Frames and trace lines are kept apart, each in file order, so the
// interleaving survives only as the frame number stored with each trace line.
struct Recording {
    json header;
    std::vector<RecordedFrame> frames;
    std::vector<std::pair<int, std::string>> trace;
    // Stays -1 when there is no end line, as after a session that was cut short.
    int end = -1;
};

// Feeds the recorded frames into the play loop as the window did.
class ReplayPlatform final : public Platform {
public:
    // Keeps a reference, so the recording must outlive the platform. The camera gets the recorded
    // size at once, so whatever asks for it before the first frame sees the right value.
    ReplayPlatform(const Recording& recording, Vector2Int size, bool window)
        : _recording(recording), _size(size), _window(window) {
        Camera::SetScreenSize(size);
    }
    // Answers as the recorded session did, not as this one is: a session played in a window is
    // replayed with false here, although renderer() gives null in both cases.
    bool IsHeadless() const override { return !_window; }
    Vector2Int DrawableSize() const override { return _size; }
    void SetTitle(std::string_view) override {}
    Renderer* renderer() override { return nullptr; }
    // Applies the current frame's input without moving on; NextFrameSeconds does that. The loop
    // therefore has to call the two in turn, once each per frame, and stop when this returns
    // false, since that is the only bounds check on _next.
    bool PumpEvents() override {
        if (_next >= _recording.frames.size()) return false;
        const RecordedFrame& f = _recording.frames[_next];
        for (const PointerEvent& e : f.events) Input::QueueEvent(e);
        // Focus is set only when it differs from the present state, so a value already in place is
        // not set a second time.
        if (f.hasFocus && Application::HasFocus() != f.focus) Application::SetFocus(f.focus);
        if (f.hasScreen) {
            _size = f.screen;
            Camera::SetScreenSize(f.screen);
        }
        return !_quit;
    }
    void Present(Scene&) override {}
    // Reads the time step of the frame PumpEvents has just applied, then advances to the next.
    float NextFrameSeconds() override { return _recording.frames[_next++].dt; }
    bool SaveScreenshot(Scene&, const std::string& path) override {
        Log::Error("Screenshot {0} not taken: a replay has no window.", path);
        return false;
    }

private:
    const Recording& _recording;
    Vector2Int _size;
    bool _window;
    size_t _next = 0;
};

// The counterpart of Recorder: it supplies the platform that plays the frames and gathers the
// trace in memory instead of writing it.
class Replayer : public PlaySession {
public:
    Replayer(const Recording& recording, Vector2Int size, bool window)
        : _recording(recording), _size(size), _window(window) {}
    // The settings passed in are ignored, because size and window flag come from the recording's
    // header.
    std::unique_ptr<Platform> MakePlatform(const PlatformSettings&) override {
        return std::make_unique<ReplayPlatform>(_recording, _size, _window);
    }
    void Started(Game& game, Platform& platform, bool) override {
        _tracer = std::make_unique<PlayTrace>(game);
        // Counts from 0 and passes the number before raising it, so the frame numbers line up with
        // those Recorder wrote.
        platform.frameObserver = [this](float) { _tracer->Frame(_frame++); };
        _platform = &platform;
    }
    // Board adds its closing lines first, as in the recording. The lines are copied out before the
    // tracer is destroyed, because RunReplay compares them after the session has ended.
    bool Ended(int) override {
        if (_tracer) {
            _tracer->Board();
            lines = _tracer->lines;
        }
        if (_platform) _platform->frameObserver = nullptr;
        _tracer.reset();
        return true;
    }
    // Empty until Ended has run.
    std::vector<std::pair<int, std::string>> lines;

private:
    const Recording& _recording;
    Vector2Int _size;
    bool _window;
    std::unique_ptr<PlayTrace> _tracer;
    Platform* _platform = nullptr;
    int _frame = 0;
};

// Both limits are included: 1 by 16384 passes, 0 by 600 does not.
bool SaneScreen(Vector2Int size) {
    return size.x >= 1 && size.y >= 1 && size.x <= 16384 && size.y <= 16384;
}

// Bounds of a recording: a long session is a few megabytes; a line is one frame or one trace.
constexpr std::size_t MaxRecordingBytes = 256u << 20;
constexpr std::size_t MaxRecordingLineBytes = 1u << 20;
constexpr std::size_t MaxEventsPerFrame = 256;
// Wider than the largest screen in both directions, so a pointer dragged outside the window still
// reads back.
constexpr Range PointerCoordinate{-1e6, 1e6};
constexpr int MaxFrameNumber = std::numeric_limits<int>::max();

// The header: what made the recording, on what screen, from which progress.
void ReadHeader(const Json::Object& h) {
    // Looked at before AllowOnly, so that some other JSON file is told it is no recording rather
    // than that it has an unknown field. ReadHeader only checks: the caller keeps the parsed line,
    // and RunReplay takes the values from there.
    auto kind = h.Get("recording");
    if (!kind || !kind->IsString() || kind->Raw().get_ref<const std::string&>() != "huddle")
        h.Fail("is not a recorded session (its first line has no \"recording\": \"huddle\")");
    h.AllowOnly({"recording", "format", "version", "build", "assets", "screen", "level", "autoPilot",
                 "window", "prefs"});
    h.Require("format").Int(0, 1000000);
    h.Require("version").String(200);
    h.Require("build").String(200);
    h.Require("assets").String(200);
    const auto screen = h.Require("screen");
    if (!screen.IsArray() || screen.Raw().size() != 2) screen.Fail("must be [width, height]");
    for (const Json::Value& side : screen.List(2)) side.Int(1, 16384);
    // Besides the catalogue's indexes, -1 is accepted as a level.
    h.Require("level").Int(-1, Ranges::MaxCatalogueLevels - 1);
    h.Bool("autoPilot", false);
    h.Require("window").Bool();
    for (const auto& [key, value] : h.Section("prefs").Items())
        value.Int(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The frame number is checked but not kept, since frames are replayed in the order of their lines.
RecordedFrame ReadFrame(const Json::Object& line) {
    line.AllowOnly({"f", "dt", "events", "focus", "screen"});
    line.Require("f").Int(0, MaxFrameNumber);
    RecordedFrame f;
    f.dt = line.Require("dt").Float({0, 10});
    if (auto events = line.Get("events")) {
        for (const Json::Value& e : events->List(MaxEventsPerFrame)) {
            if (!e.IsArray() || e.Raw().size() != 5) e.Fail("must be [id, phase, x, y, button]");
            const auto parts = e.List(5);
            PointerEvent p;
            p.id = parts[0].Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
            // The range is checked before the cast, so no number outside the enum gets through.
            // Canceled is taken as the last phase; one added after it would be refused until this
            // limit moves.
            p.phase = static_cast<PointerPhase>(parts[1].Int(0, static_cast<int>(PointerPhase::Canceled)));
            p.position = {parts[2].Float(PointerCoordinate), parts[3].Float(PointerCoordinate)};
            p.button = parts[4].Int(0, 32);
            f.events.push_back(p);
        }
    }
    if (auto focus = line.Get("focus")) {
        f.hasFocus = true;
        f.focus = focus->Bool();
    }
    if (auto screen = line.Get("screen")) {
        if (!screen->IsArray() || screen->Raw().size() != 2) screen->Fail("must be [width, height]");
        const auto sides = screen->List(2);
        f.hasScreen = true;
        f.screen = {sides[0].Int(1, 16384), sides[1].Int(1, 16384)};
    }
    return f;
}

// Reads a recording's text (named `source` in messages): every line through the bounded JSON
// reader and the typed field reads, so a hostile file is refused with its line and field.
bool ReadRecordingText(std::string_view text, const std::string& source, Recording& recording,
                       std::string& error) {
    // Counts blank lines as well, so a number in a message matches the one an editor shows.
    int number = 0;
    bool ok = true;
    // Each turn takes the text up to the next line break, or to the end if there is none. For
    // "a\nb" the first line ends at 1 and the next starts at 2; the second ends at 3, which puts
    // at on 4 and stops the loop.
    for (std::size_t at = 0; ok && at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view lineText = text.substr(at, end - at);
        at = end + 1;
        ++number;
        const std::string where = source + " line " + std::to_string(number);
        // A blank line is passed over, but a blank first line means the header is never read, and
        // the file is refused.
        if (lineText.empty()) continue;
        // Checked before parsing, so an overlong line costs no more than finding its end.
        if (lineText.size() > MaxRecordingLineBytes) {
            error = where + ": longer than " + std::to_string(MaxRecordingLineBytes) + " bytes";
            return false;
        }
        auto line = Json::Parse(lineText, where, error);
        if (!line) return false;
        // A failed check inside the lambda comes back as false with error filled in, and the loop
        // condition then stops at that line.
        ok = Json::Catch(error, [&] {
            Json::Object o(*line, where);
            if (number == 1) {
                ReadHeader(o);
                recording.header = *line;
            } else if (o.Has("trace")) {
                o.AllowOnly({"f", "trace"});
                recording.trace.emplace_back(o.Require("f").Int(0, MaxFrameNumber),
                                             o.Require("trace").String(MaxRecordingLineBytes));
            } else if (o.Has("dt")) {
                recording.frames.push_back(ReadFrame(o));
            } else if (o.Has("end")) {
                o.AllowOnly({"end"});
                recording.end = o.Require("end").Int(0, MaxFrameNumber);
            } else {
                o.Fail("is neither a frame nor a trace line");
            }
        });
    }
    if (!ok) return false;
    if (recording.header.is_null()) {
        error = source + ": is empty";
        return false;
    }
    return true;
}

bool ReadRecording(const std::string& path, Recording& recording, std::string& error) {
    std::string text, problem;
    if (Files::ReadRegular(path, MaxRecordingBytes, text, problem) != Files::ReadResult::Ok) {
        error = Json::SafeText(path, 400) + ": " + problem;
        return false;
    }
    return ReadRecordingText(text, Json::SafeText(path, 400), recording, error);
}

}  // namespace

// Applies the same line checks as a replay and throws the result away. Format number, build and
// assets are not compared here.
bool CheckRecording(std::string_view text, const std::string& source, std::string& error) {
    Recording recording;
    return ReadRecordingText(text, source, recording, error);
}

namespace {
// Made on first use, so it can be set during start-up in any order. Empty means that no name was
// given and the program is hashed instead.
std::string& ProgramName() {
    static std::string name;
    return name;
}
}  // namespace

void BuildIdentity::SetProgramName(std::string name) {
    ProgramName() = std::move(name);
}

// Works everything out anew on each call, reading the assets folder in full, so call it once per
// session rather than per frame.
BuildIdentity BuildIdentity::OfThisRun() {
    BuildIdentity id;
    id.version = GAME_VERSION;
    if (!ProgramName().empty()) {
        id.build = ProgramName();
    } else {
        Fnv64 program;
        // On Linux this path leads to the running program's own file.
        AddFile(program, "/proc/self/exe");
        id.build = program.Hex();
    }
    id.assets = FolderChecksum(Application::AssetsPath());
    return id;
}

std::string FolderChecksum(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code forms end the walk on an error instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directories are listed in no fixed order; without the sort the same files could give
    // different checksums.
    std::sort(files.begin(), files.end());
    Fnv64 fnv;
    for (const auto& f : files) {
        // Relative names with forward slashes keep the checksum independent of where the folder
        // lies.
        const std::string name = std::filesystem::relative(f, folder, ec).generic_string();
        // The extra byte is the string's closing zero. It separates name from content, so a file
        // "ab" holding "c" does not hash like a file "a" holding "bc".
        fnv.Add(name.data(), name.size() + 1);
        AddFile(fnv, f);
    }
    return fnv.Hex();
}

std::unique_ptr<PlaySession> StartRecording(const std::string& path, const PlayOptions& options) {
    // Written as it goes: a session that crashes keeps what it had, for the replay to show.
    auto file = std::make_unique<Files::OutputFile>(path, Files::OutputFile::Mode::Live);
    if (!file->IsOpen()) {
        Log::Error("Cannot write the recording: {0}.", file->Error());
        return nullptr;
    }
    // The recorder takes over the open file and copies the options.
    return std::make_unique<Recorder>(std::move(file), options);
}

int RunReplay(const std::string& path, std::ostream& out, const std::string& traceOut) {
    // A level kept in progress (from a data folder) is replayed to where it was left.
    {
        // Peeks at no more than 4096 bytes of the first line. The marker is matched as plain text,
        // so it must be written without spaces and lie within that stretch.
        std::ifstream in(path, std::ios::binary);
        std::string first(4096, '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        first.resize(static_cast<size_t>(in.gcount()));
        first = first.substr(0, first.find('\n'));
        if (first.find("\"level-in-progress\":\"huddle\"") != std::string::npos)
            return ReplayKeptLevel(path, out, traceOut);
    }
    Recording recording;
    std::string error;
    if (!ReadRecording(path, recording, error)) {
        Log::Error("Recording {0}", error);
        return 2;
    }
    const json& h = recording.header;
    const BuildIdentity here = BuildIdentity::OfThisRun();
    // The header fields are read with at() and get, which throw on a missing field or a wrong
    // type; the handler at the end turns that into status 2.
    try {
        // Compared before the other fields, since their meaning depends on the format.
        if (h.at("format").get<int>() != FORMAT) {
            Log::Error("Recording {0} is in format {1}; this build reads format {2}.", path,
                       h.at("format").dump(), FORMAT);
            return 2;
        }
        const std::string version = h.at("version").get<std::string>(),
                          build = h.at("build").get<std::string>();
        if (version != here.version || build != here.build) {
            Log::Error(
                "Recording {0} was made by another build (version {1}, build {2}); this is version {3}, "
                "build {4}. "
                "Replay it with the build that made it.",
                path, version, build, here.version, here.build);
            return 2;
        }
        const std::string assets = h.at("assets").get<std::string>();
        if (assets != here.assets) {
            Log::Error(
                "Recording {0} was made with other assets (checksum {1}); the assets in {2} have checksum "
                "{3}. "
                "Replay it with the assets it was made with.",
                path, assets, Application::AssetsPath(), here.assets);
            return 2;
        }
        PlayOptions options;
        options.level = h.at("level").get<int>();
        // One frame of play for each recorded frame, which is as many as the platform can deliver.
        options.frames = static_cast<int>(recording.frames.size());
        options.size = {h.at("screen").at(0).get<int>(), h.at("screen").at(1).get<int>()};
        if (!SaneScreen(options.size)) {
            Log::Error("Recording {0}: its screen size {1} is outside 1..16384 pixels.", path,
                       h.at("screen").dump());
            return 2;
        }
        // Shared between the options and this function, so that the collected lines can still be
        // read once RunPlay is done.
        auto replayer = std::make_shared<Replayer>(recording, options.size, h.at("window").get<bool>());
        options.session = replayer;
        // The player's progress as the session found it, in a folder of the replay's own.
        TemporaryDataFolder data("huddle-replay");
        if (data.path.empty()) {
            Log::Error("Replay: cannot make a temporary data folder.");
            return 2;
        }
        int status = 0;
        {
            // The recorded progress goes into an empty store before play begins. The inner block
            // ends the scope before the comparison, so the caller's own store is back by then,
            // while the folder itself lasts longer than the scope that uses it.
            DataFolderScope scope(data.path);
            if (h.contains("prefs"))
                for (auto& [key, value] : h["prefs"].items()) Prefs::SetInt(key, value.get<int>());
            status = RunPlay(options);
        }
        if (status != 0) return status;
        // Written before the comparison, so the trace is there to look at when the two differ.
        if (!traceOut.empty()) {
            std::string text, error;
            for (auto& [frame, line] : replayer->lines)
                text += json{{"f", frame}, {"trace", line}}.dump() + "\n";
            if (!Files::WriteWhole(traceOut, text, error)) {
                Log::Error("Replay: cannot write the trace: {0}.", error);
                return 2;
            }
        }
        const auto& a = recording.trace;
        const auto& b = replayer->lines;
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
            out << "The replay differs from the recording at trace line " << i + 1 << ":\n  recorded: "
                << (i < a.size() ? "frame " + std::to_string(a[i].first) + ": " + a[i].second : "(nothing)")
                << "\n  replayed: "
                << (i < b.size() ? "frame " + std::to_string(b[i].first) + ": " + b[i].second : "(nothing)")
                << "\n";
            // Stops at the first difference, since what follows it is often only a consequence.
            return 1;
        }
        out << "The replay matches the recording: " << recording.frames.size() << " frames, " << a.size()
            << " trace lines.\n";
    } catch (const json::exception& e) {
        Log::Error("Recording {0}: its header is malformed ({1}).", path, e.what());
        return 2;
    }
    return 0;
}
