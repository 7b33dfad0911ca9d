/*
 * Turns asset names into JSON documents read from the assets folder. Load wraps TryLoad, which
 * copies what TryLoadShared returns; that function checks the name, compares the file's present
 * state with a process-wide table of parsed documents, and parses only on a mismatch. The table
 * and its mutex are the only state kept here, and failures are not remembered, so a failed load is
 * tried again on the next call.
 */
#include "engine/core/Resources.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"

namespace Orbel {

bool Resources::IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// Checks each piece between slashes with IsPlainName. For "levels/L1" the slash is at 6, so
// "levels" is tested, then "L1" from 7. A leading, trailing or doubled slash leaves an empty piece
// and fails, and ".." fails because a dot is not an accepted character.
bool Resources::IsPlainPath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsPlainName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string Resources::PathOf(std::string_view name) {
    return Application::AssetsPath() + "/" + std::string(name) + ".json";
}

bool Resources::Exists(std::string_view name) {
    std::error_code ec;
    // The name is tested first, so a bad one never reaches the disk. With `ec` passed, a file
    // system error reads as false instead of throwing.
    return IsPlainPath(name) && std::filesystem::is_regular_file(PathOf(name), ec);
}

std::string Resources::Stamp(std::string_view name) {
    std::string path = std::string(Application::AssetsPath()) + "/" + std::string(name) + ".json";
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return path + " missing";
    auto size = std::filesystem::file_size(path, ec);
    auto time = std::filesystem::last_write_time(path, ec);
    return path + " " + std::to_string(ec ? 0 : size) + " " +
           std::to_string(ec ? 0 : static_cast<long long>(time.time_since_epoch().count()));
}

std::shared_ptr<const nlohmann::json> Resources::TryLoadShared(std::string_view name, std::string& error,
                                                              bool* missing) {
    if (missing) *missing = false;
    if (!IsPlainPath(name)) {
        error = "'" + std::string(name) + "' is not a plain asset name";
        return nullptr;
    }
    // A tool that builds the game many times in one process (the autoplayer plays every run
    // in a fresh game) reads the same assets each time; a file is parsed again only when it
    // has changed since (another size, inode, or modification or change time).
    struct Parsed {
        struct stat stamp;
        std::shared_ptr<const nlohmann::json> document;
    };
    static std::unordered_map<std::string, Parsed> parsed;
    static std::mutex parsedMutex;  // games building on several threads share the parsed files
    // Held through the parse as well, so threads wanting the same new file parse it once, while
    // loads of other files wait too.
    std::lock_guard lock(parsedMutex);
    const std::string path = PathOf(name);
    struct stat now{};
    const bool stamped = ::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    // The change time catches a rewrite that keeps the size and has its modification time set
    // back.
    auto same = [&](const struct stat& a) {
        return a.st_ino == now.st_ino && a.st_dev == now.st_dev && a.st_size == now.st_size &&
               a.st_mtim.tv_sec == now.st_mtim.tv_sec && a.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == now.st_ctim.tv_sec && a.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
    };
    if (stamped) {
        auto it = parsed.find(path);
        if (it != parsed.end() && same(it->second.stamp)) return it->second.document;
    }
    std::optional<nlohmann::json> read = Json::ParseFile(path, error, missing);
    if (!read) {
        // Drops the outdated document from the table; callers still holding its pointer keep it
        // alive.
        parsed.erase(path);
        return nullptr;
    }
    auto document = std::make_shared<const nlohmann::json>(std::move(*read));
    if (stamped) {
        // `now` was taken before the parse, so a file rewritten in between mismatches on the next
        // call and is parsed again.
        parsed[path] = Parsed{now, document};
    } else {
        // Without a stamp there is nothing to compare later, so the document is returned but not
        // kept.
        parsed.erase(path);
    }
    return document;
}

std::optional<nlohmann::json> Resources::TryLoad(std::string_view name, std::string& error, bool* missing) {
    auto document = TryLoadShared(name, error, missing);
    if (!document) return std::nullopt;
    return *document;
}

std::optional<nlohmann::json> Resources::Load(std::string_view name) {
    std::string error;
    auto j = TryLoad(name, error);
    if (!j) Log::Error("Cannot load asset '{0}': {1}", name, error);
    return j;
}

}  // namespace Orbel
