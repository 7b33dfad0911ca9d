#pragma once
// The integer key–value preference store: one JSON file ("prefs.json") in the data folder.
// Each thread has its own store (opened on its first use, with the ranges declared last), so a
// worker thread playing a game of its own opens its own folder; a scene may have a store of its
// own (OpenForScene), which every read and write made while it is current then uses, so two
// games side by side on one thread keep apart progress too.
// Every change is written at once and atomically (temporary file, flush, rename), so a crash
// leaves either the old or the new file. A corrupt or unreadable file is kept aside as
// "prefs.json.corrupt" (a later one as "prefs.json.corrupt.2" and on, up to ten, the oldest
// making room after that), reported once, and play starts from defaults; when it cannot be
// kept aside (a read-only folder) the warning says so.
//
// Ranges. The game declares the range of every key it stores (SetRanges). A value outside its
// key's range, in the file or handed to SetInt (a scenario's or a recording's preferences), is
// dropped with one warning naming the key and the value, so the key reads as its documented
// default; the rest of the file is kept. Counters change through AddInt, which saturates at the
// ends of the key's range instead of overflowing.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orbel {

class Scene;

class Prefs {
public:
    // The values one key, or a family of keys, may hold. `key` is a name or a pattern with one
    // '*' standing for any text ("Level_*_Stars"); `fallback` is the key's documented default
    // (what the game reads when the key is absent), named in the warning.
    struct KeyRange {
        std::string key;
        int min;
        int max;
        int fallback;
    };
    // Sets the ranges (replacing earlier ones) and drops every value already held outside its
    // range, with one warning each. Keys no range names keep any 32-bit value.
    static void SetRanges(std::vector<KeyRange> ranges);
    // The range `key` falls under (the first that matches), or nullptr.
    static const KeyRange* RangeOf(const std::string& key);

    // The value stored under `key`, or `defaultValue` when there is none.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // Stores `value` under `key` and writes the file. A value outside the key's range is
    // refused with one warning and the key dropped (it reads as its default); returns false then.
    static bool SetInt(const std::string& key, int value);
    // Adds `delta` to the value under `key` (or to `defaultValue` when absent), saturating at the
    // ends of the key's range (or of int), stores it and returns it.
    static int AddInt(const std::string& key, int delta, int defaultValue = 0);
    // Whether a value is stored under `key`.
    static bool HasKey(const std::string& key);
    // Removes `key` (and writes the file).
    static void DeleteKey(const std::string& key);
    // Removes every key (and writes the file).
    static void DeleteAll();
    // A copy of every key and value.
    static std::map<std::string, int> All();

    // (Re)opens the store in `folder` (the data folder by default).
    static void Open(const std::string& folder);
    // Gives `scene` a store of its own in `folder` (with the thread store's ranges and settings).
    static void OpenForScene(Scene& scene, const std::string& folder);
    static void Open();
    // The file the store reads and writes.
    static std::string FilePath();
    // Writes the file now. Returns false (with one error line) when it cannot be written.
    static bool Save();
    // While read-only, changes are kept in memory only and Save() writes nothing (a second game
    // on a data folder another one holds: it must not write its copy of the progress over the
    // other's). Off by default.
    static void SetReadOnly(bool readOnly);
    static bool IsReadOnly();
    // fsync before rename (on by default; throwaway data folders may turn it off for speed).
    static void SetSyncWrites(bool sync);
    // Runs after every completed write of the file (nothing by default; a crash test stops the
    // process there to see what each write leaves behind).
    static void SetAfterSaveHook(std::function<void()> hook);

    // While a Batch lives, changes are kept in memory and written together, in one atomic write,
    // when the outermost batch ends: what belongs together (a won level and its reward) is never
    // half on disk.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

}  // namespace Orbel
