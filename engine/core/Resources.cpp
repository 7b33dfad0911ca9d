#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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

std::optional<nlohmann::json> Resources::TryLoad(std::string_view name, std::string& error, bool* missing) {
    if (missing) *missing = false;
    if (!IsPlainPath(name)) {
        error = "'" + std::string(name) + "' is not a plain asset name";
        return std::nullopt;
    }
    return Json::ParseFile(PathOf(name), error, missing);
}

std::optional<nlohmann::json> Resources::Load(std::string_view name) {
    std::string error;
    auto j = TryLoad(name, error);
    if (!j) Log::Error("Cannot load asset '{0}': {1}", name, error);
    return j;
}

}  // namespace Orbel
