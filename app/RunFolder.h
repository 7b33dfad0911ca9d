#pragma once
// Headless runs of the game (scenarios, the autoplayer, the game benchmark): a throwaway data
// folder, so that a run's preferences, reports and reminders go to a folder of its own, removed
// afterwards, and the player's own data folder is never touched; and the one fresh start every
// such run begins from.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/StopSignals.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"

// A new empty folder under the system's temporary folder; `path` is empty when none could be made.
// Whoever makes it removes it: when it goes, and when the process is stopped by a signal (see
// StopSignals).
struct TemporaryDataFolder {
    std::string path;
    explicit TemporaryDataFolder(const char* prefix = "huddle-run") {
        std::error_code ec;
        std::filesystem::path root = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        path = StopSignals::MakeFolder((root / (std::string(prefix) + "-XXXXXX")).string(), _stopId);
    }
    ~TemporaryDataFolder() {
        std::error_code ec;
        if (path.empty()) return;
        std::filesystem::remove_all(path, ec);
        StopSignals::RemoveFolder(_stopId);
    }
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

private:
    int _stopId = 0;
};

// Points this thread's data folder and preference store at a folder while it lives (writes
// without fsync: the folder is thrown away), then back; each worker thread of a batch of runs
// has one of its own.
class DataFolderScope {
public:
    explicit DataFolderScope(const std::string& folder) : _previous(Orbel::Application::ThreadDataPath()) {
        Orbel::Application::SetThreadDataPath(folder);
        Orbel::Prefs::Open(folder);
        Orbel::Prefs::SetSyncWrites(false);
    }
    ~DataFolderScope() {
        Orbel::Prefs::SetSyncWrites(true);
        Orbel::Application::SetThreadDataPath(_previous);
        Orbel::Prefs::Open(Orbel::Application::DataPath());
    }
    DataFolderScope(const DataFolderScope&) = delete;
    DataFolderScope& operator=(const DataFolderScope&) = delete;

private:
    std::string _previous;
};

// The fresh start of a reproducible run: the preference store (of the data folder in use) emptied,
// the clock on a virtual 1 January 2026 and the shared random source seeded with
// `seed`. A run that starts here depends on its inputs and its seed alone.
inline void StartFreshRun(int32_t seed) {
    Orbel::Prefs::DeleteAll();
    Orbel::Application::UseVirtualClock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    Orbel::SharedRandom::Seed(seed);
}
