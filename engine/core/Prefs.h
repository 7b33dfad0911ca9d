#pragma once
// The integer key–value preference store: one JSON file ("prefs.json") in the data folder.
// Every change is written at once and atomically (temporary file, flush, rename), so a crash
// leaves either the old or the new file. A corrupt or unreadable file is kept aside as
// "prefs.json.corrupt" (a later one as "prefs.json.corrupt.2" and on, up to ten, the oldest
// making room after that), reported once, and play starts from defaults; when it cannot be
// kept aside (a read-only folder) the warning says so.
#include <map>
#include <string>

namespace Orbel {

class Prefs {
public:
    // The value stored under `key`, or `defaultValue` when there is none.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // Stores `value` under `key` and writes the file.
    static void SetInt(const std::string& key, int value);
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
    static void Open();
    // The file the store reads and writes.
    static std::string FilePath();
    // Writes the file now. Returns false (with one error line) when it cannot be written.
    static bool Save();
    // fsync before rename (on by default; throwaway data folders may turn it off for speed).
    static void SetSyncWrites(bool sync);
};

}  // namespace Orbel
