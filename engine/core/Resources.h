#pragma once
// Data assets: JSON files under the assets folder, loaded by name ("GameSettings" is
// assets/GameSettings.json, "levels/L1" is assets/levels/L1.json). Names read from data are
// checked to be plain names, so nothing read from a file can reach outside the assets folder.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Orbel {

class Resources {
public:
    // Letters, digits, '_' and '-', not empty.
    static bool IsPlainName(std::string_view name);
    // Plain names joined by '/'.
    static bool IsPlainPath(std::string_view path);

    // The file of the asset `name` in the assets folder in use (whether or not it exists).
    static std::string PathOf(std::string_view name);
    // Whether the asset's file exists (false for a name that is not plain).
    static bool Exists(std::string_view name);
    // A text that changes whenever the asset's file changes (appears, goes, is rewritten).
    static std::string Stamp(std::string_view name);

    // Loads an asset (the caller includes <nlohmann/json.hpp> to use it); a bad name, a missing file or malformed JSON logs one error naming the
    // file and gives nothing.
    static std::optional<nlohmann::json> Load(std::string_view name);
    // As Load, without logging: the reason goes to `error`. `missing` tells a missing file apart.
    // The caller gets its own copy, to change as it likes.
    static std::optional<nlohmann::json> TryLoad(std::string_view name, std::string& error,
                                                 bool* missing = nullptr);
    // As TryLoad, sharing the parsed document instead of copying it: for callers that only read
    // it (a game built many times in one process reads the same assets on every build). The
    // document stays valid as long as the pointer is held, even if the file is parsed again.
    static std::shared_ptr<const nlohmann::json> TryLoadShared(std::string_view name, std::string& error,
                                                               bool* missing = nullptr);
};

}  // namespace Orbel
