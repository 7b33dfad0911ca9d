#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

namespace Orbel {

namespace {
struct Store {
    bool open = false;
    std::string folder;
    std::map<std::string, int> values;
    bool sync = true;
};
Store& S() {
    static Store s;
    return s;
}

void EnsureOpen() {
    if (!S().open) Prefs::Open();
}

// How many unreadable preference files are kept aside; past that the oldest makes room.
constexpr int MaxSetAside = 10;

// "prefs.json.corrupt", then "prefs.json.corrupt.2" and on: every unreadable file is kept.
std::string SetAsideName(const std::string& path, int n) {
    return n == 1 ? path + ".corrupt" : path + ".corrupt." + std::to_string(n);
}

void SetAside(const std::string& path, const std::string& problem) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside;
    fs::file_time_type oldestTime = fs::file_time_type::max();
    std::string oldest;
    for (int n = 1; n <= MaxSetAside && aside.empty(); ++n) {
        std::string candidate = SetAsideName(path, n);
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            aside = candidate;
            break;
        }
        auto time = fs::last_write_time(candidate, ec);
        if (!ec && time < oldestTime) {
            oldestTime = time;
            oldest = candidate;
        }
    }
    if (aside.empty()) aside = oldest.empty() ? SetAsideName(path, MaxSetAside) : oldest;
    fs::rename(path, aside, ec);
    if (ec) {
        Log::Warning(
            "Preference file {0} is unreadable ({1}); it could not be kept aside as {2} ({3}), so play starts "
            "from defaults and the next save replaces it.",
            path, Json::SafeText(problem, 300), aside, ec.message());
        return;
    }
    Log::Warning(
        "Preference file {0} is unreadable ({1}); it was kept aside as {2} and play starts from "
        "defaults.",
        path, Json::SafeText(problem, 300), aside);
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

std::string Prefs::FilePath() {
    EnsureOpen();
    return S().folder + "/prefs.json";
}

void Prefs::Open() {
    Open(Application::DataPath());
}

void Prefs::Open(const std::string& folder) {
    Store& s = S();
    s.open = true;
    s.folder = folder;
    s.values.clear();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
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
    if (!problem.empty()) SetAside(path, problem);
}

bool Prefs::Save() {
    EnsureOpen();
    Store& s = S();
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    std::string data = j.dump(2) + "\n";
    std::string path = s.folder + "/prefs.json";
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Cannot save preferences to {0}: {1}", path, std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && (!s.sync || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("Cannot save preferences to {0}: {1}", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (s.sync) {
        int dir = ::open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    Storage::Written();
    return true;
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    EnsureOpen();
    auto it = S().values.find(key);
    return it == S().values.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& key, int value) {
    EnsureOpen();
    auto [it, inserted] = S().values.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = value;
    }
    Save();
}

bool Prefs::HasKey(const std::string& key) {
    EnsureOpen();
    return S().values.count(key) > 0;
}

void Prefs::DeleteKey(const std::string& key) {
    EnsureOpen();
    if (S().values.erase(key) > 0) Save();
}

void Prefs::DeleteAll() {
    EnsureOpen();
    S().values.clear();
    Save();
}

std::map<std::string, int> Prefs::All() {
    EnsureOpen();
    return S().values;
}

void Prefs::SetSyncWrites(bool sync) {
    S().sync = sync;
}

}  // namespace Orbel
