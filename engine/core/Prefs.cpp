#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"

namespace Orbel {

namespace {
struct Store {
    bool open = false;
    std::string folder;
    std::map<std::string, int> values;
    std::vector<Prefs::KeyRange> ranges;
    bool sync = true;
    bool readOnly = false;
    int batches = 0;       // open batches
    bool pending = false;  // a change waits for the outermost batch to end
    std::function<void()> afterSave;
};
// The ranges declared last, from any thread: a thread's store starts with them.
std::mutex g_rangesMutex;
std::vector<Prefs::KeyRange>& DeclaredRanges() {
    static std::vector<Prefs::KeyRange> ranges;
    return ranges;
}
// Each thread has its own store (a worker playing a game of its own keeps its own data folder),
// opened by the thread's first use.
Store& ThreadStore() {
    thread_local Store s = [] {
        Store made;
        std::lock_guard lock(g_rangesMutex);
        made.ranges = DeclaredRanges();
        return made;
    }();
    return s;
}
// A scene's own store (Prefs::OpenForScene), set up like the thread's.
struct SceneStore : SceneSystem {
    explicit SceneStore(Scene&) {
        const Store& thread = ThreadStore();
        store.ranges = thread.ranges;
        store.sync = thread.sync;
        store.afterSave = thread.afterSave;
    }
    Store store;
};
// The current scene's own store, else the thread's.
Store& S() {
    if (Scene* scene = Scene::Current())
        if (SceneStore* own = scene->GetSystem<SceneStore>()) return own->store;
    return ThreadStore();
}

// Opens the default data folder; a caller that wants another folder calls Open with it, which
// replaces the values held so far.
void EnsureOpen() {
    if (!S().open) Prefs::Open();
}

void SetAside(const std::string& path, const std::string& problem) {
    std::string aside, error;
    if (!Files::SetAside(path, aside, error)) {
        Log::Warning(
            "Preference file {0} is unreadable ({1}); it could not be kept aside as {2} ({3}), so play starts "
            "from defaults and the next save replaces it.",
            path, Json::SafeText(problem, 300), aside, error);
        return;
    }
    Log::Warning(
        "Preference file {0} is unreadable ({1}); it was kept aside as {2} and play starts from "
        "defaults.",
        path, Json::SafeText(problem, 300), aside);
}

// Writes the file now, or when the outermost batch ends.
void Commit() {
    if (S().batches > 0) {
        S().pending = true;
        return;
    }
    Prefs::Save();
}

// Whether `key` matches `pattern` (one '*' stands for any text, possibly empty).
bool Matches(const std::string& pattern, const std::string& key) {
    const size_t star = pattern.find('*');
    if (star == std::string::npos) return pattern == key;
    const size_t tail = pattern.size() - star - 1;
    // The length test stops the parts before and after the star from sharing characters, and keeps
    // key.size() - tail from wrapping. With "level_*_best" (12 characters, star at 6, tail 5),
    // "level_3_best" matches, but "level_best" has 10 characters, fewer than the 11 needed, and is
    // refused although both its ends fit.
    return key.size() >= pattern.size() - 1 && key.compare(0, star, pattern, 0, star) == 0 &&
           key.compare(key.size() - tail, tail, pattern, star + 1, tail) == 0;
}

// Whether `value` may be kept under `key`; warns (naming both) when not.
bool Admissible(const std::string& key, int value) {
    const Prefs::KeyRange* range = Prefs::RangeOf(key);
    // A key without a range accepts any int; both ends of a range are allowed.
    if (!range || (value >= range->min && value <= range->max)) return true;
    Log::Warning("Preference {0} holds {1}, outside {2} to {3}; it reads as its default {4}.",
                 Json::SafeText(key, 200), value, range->min, range->max, range->fallback);
    return false;
}

}  // namespace

std::string Prefs::FilePath() {
    EnsureOpen();
    return S().folder + "/prefs.json";
}

void Prefs::Open() {
    Open(Application::DataPath());
}

void Prefs::OpenForScene(Scene& scene, const std::string& folder) {
    scene.GetOrAddSystem<SceneStore>();
    Scene::CurrentScope current(scene);
    Open(folder);
}

void Prefs::Open(const std::string& folder) {
    Store& s = S();
    s.open = true;
    s.folder = folder;
    s.values.clear();
    if (folder.empty()) return;  // no data folder: kept in memory, never written (Save says so)
    // Opening only reads: the folder is made by the first save, so a store opened on a folder
    // that was removed (a finished run's, a test's) does not bring it back empty.
    std::error_code ec;
    std::string path = folder + "/prefs.json";
    if (!std::filesystem::exists(path, ec)) return;

    std::string problem;
    bool missing = false;
    auto j = Json::ParseFile(path, problem, &missing);
    if (missing) return;
    if (j) {
        problem = "";
        Json::Catch(problem, [&] {
            Json::Object root(*j, path);
            if (root.Raw().size() > static_cast<size_t>(Ranges::MaxPreferences))
                root.Fail("holds more than " + std::to_string(Ranges::MaxPreferences) + " keys");
            // We only ever write 32-bit values; anything wider was not written by us.
            for (const auto& [key, value] : root.Items())
                s.values[key] = value.Int(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        });
        if (!problem.empty()) s.values.clear();
    }
    for (auto it = s.values.begin(); it != s.values.end();)
        it = Admissible(it->first, it->second) ? std::next(it) : s.values.erase(it);
    if (!problem.empty()) SetAside(path, problem);
}

bool Prefs::Save() {
    EnsureOpen();
    Store& s = S();
    if (s.readOnly) {
        s.pending = false;
        return true;
    }
    if (s.folder.empty()) {
        Log::Error("Cannot save preferences: there is no data folder (give --data-dir).");
        return false;
    }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    std::string data = j.dump(2) + "\n";
    std::string path = s.folder + "/prefs.json";
    std::string error;
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);  // a failure shows in the write below
    if (!Files::WriteAtomically(path, data, s.sync, error)) {
        Log::Error("Cannot save preferences to {0}: {1}", path, error);
        return false;
    }
    s.pending = false;
    if (s.afterSave) s.afterSave();
    Storage::Written();
    return true;
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    EnsureOpen();
    auto it = S().values.find(key);
    return it == S().values.end() ? defaultValue : it->second;
}

bool Prefs::SetInt(const std::string& key, int value) {
    EnsureOpen();
    if (!Admissible(key, value)) {
        // A refused value also removes the one stored before, so the key reads as the caller's
        // default afterwards.
        DeleteKey(key);
        return false;
    }
    auto [it, inserted] = S().values.try_emplace(key, value);
    if (!inserted) {
        // Setting the value already held does not touch the disk.
        if (it->second == value) return true;
        it->second = value;
    }
    Commit();
    return true;
}

int Prefs::AddInt(const std::string& key, int delta, int defaultValue) {
    const KeyRange* range = RangeOf(key);
    const int64_t low = range ? range->min : std::numeric_limits<int>::min();
    const int64_t high = range ? range->max : std::numeric_limits<int>::max();
    // Added in 64 bits so the sum cannot overflow: 2147483647 + 1 gives 2147483648, which the
    // clamp brings back to 2147483647. With a range of 0 to 100, 95 + 10 is stored as 100 instead
    // of being refused by SetInt.
    const int64_t sum = static_cast<int64_t>(GetInt(key, defaultValue)) + delta;
    const int value = static_cast<int>(std::clamp(sum, low, high));
    SetInt(key, value);
    return value;
}

void Prefs::SetRanges(std::vector<KeyRange> ranges) {
    Store& s = S();
    {
        std::lock_guard lock(g_rangesMutex);
        DeclaredRanges() = ranges;
    }
    s.ranges = std::move(ranges);
    if (!s.open) return;  // Open checks the file's values
    for (auto it = s.values.begin(); it != s.values.end();)
        it = Admissible(it->first, it->second) ? std::next(it) : s.values.erase(it);
}

const Prefs::KeyRange* Prefs::RangeOf(const std::string& key) {
    // The first match wins, so an exact key must be listed before a pattern that also covers it.
    // The pointer returned is good until SetRanges replaces the list.
    for (const KeyRange& range : S().ranges)
        if (Matches(range.key, key)) return &range;
    return nullptr;
}

bool Prefs::HasKey(const std::string& key) {
    EnsureOpen();
    return S().values.count(key) > 0;
}

void Prefs::DeleteKey(const std::string& key) {
    EnsureOpen();
    if (S().values.erase(key) > 0) Commit();
}

void Prefs::DeleteAll() {
    EnsureOpen();
    S().values.clear();
    Commit();
}

std::map<std::string, int> Prefs::All() {
    EnsureOpen();
    return S().values;
}

void Prefs::SetReadOnly(bool readOnly) {
    S().readOnly = readOnly;
}

bool Prefs::IsReadOnly() {
    return S().readOnly;
}

void Prefs::SetSyncWrites(bool sync) {
    S().sync = sync;
}

void Prefs::SetAfterSaveHook(std::function<void()> hook) {
    S().afterSave = std::move(hook);
}

Prefs::Batch::Batch() {
    EnsureOpen();
    ++S().batches;
}

Prefs::Batch::~Batch() {
    Store& s = S();
    // An inner batch only lowers the count; the outermost one saves, and only if a change was held
    // back meanwhile.
    if (--s.batches == 0 && s.pending) Save();
}

}  // namespace Orbel
