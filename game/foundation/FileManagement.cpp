#include "foundation/FileManagement.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace Orbel::Utilities {

namespace {
constexpr std::string_view kAssets = "Assets";
}

std::optional<std::string> FileManagement::ToAbsolutePath(std::string_view path) {
    if (!path.starts_with(kAssets)) {
        Log::Error("Path '{0}' must start with \"Assets\".", path);
        return std::nullopt;
    }
    // Only the leading folder name goes: a later folder that happens to contain "Assets"
    // (say "UIAssets") stays as it is.
    return Application::AssetsPath() + std::string(path.substr(kAssets.size()));
}

std::optional<std::string> FileManagement::ToRelativePath(std::string_view path) {
    size_t at = path.find(kAssets);
    if (at == std::string_view::npos) {
        Log::Error("Path '{0}' does not contain \"Assets\".", path);
        return std::nullopt;
    }
    return std::string(path.substr(at));
}

}  // namespace Orbel::Utilities
