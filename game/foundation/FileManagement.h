#pragma once
// Asset paths written as the editor names them ("Assets/levels/L1.json") to and from paths in
// the assets folder.
#include <optional>
#include <string>
#include <string_view>

namespace Orbel::Utilities {

class FileManagement {
public:
    FileManagement() = delete;

    // "Assets/…" → the assets folder followed by the rest of the path. A path that does not
    // begin with "Assets" logs an error quoting it and gives none.
    static std::optional<std::string> ToAbsolutePath(std::string_view path);
    // The path from its first "Assets" on; a path without "Assets" logs an error quoting it and
    // gives none.
    static std::optional<std::string> ToRelativePath(std::string_view path);
};

}  // namespace Orbel::Utilities
