/*
 * Writes each report as one JSON object on a line of its own, at a path fixed by the constructor.
 * The report methods build their fields in the order they appear in the file, with the time last,
 * and all go through Append, which does the writing and remembers whether a failure was logged.
 */
#include "services/AnalyticsKit.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "services/UtcTime.h"

FileAnalyticsKit::FileAnalyticsKit(std::string folder) {
    if (folder.empty()) folder = Orbel::Application::DataPath();
    std::error_code ec;
    // The error code keeps a failure from throwing here; a folder that is still missing shows up
    // when a report is appended.
    std::filesystem::create_directories(folder, ec);
    _path = folder + "/" + FILE_NAME;
}

void FileAnalyticsKit::LevelStarted(const std::string& levelKey) {
    nlohmann::ordered_json line;
    line["report"] = "LevelStarted";
    line["levelKey"] = levelKey;
    line["utc"] = FormatUtc(Orbel::Application::UtcNow());
    // Without an indent the dump has no line breaks, and those inside strings are escaped, so a
    // report cannot spread over two lines.
    Append(line.dump());
}

void FileAnalyticsKit::LevelFinished(bool completed, float score, const std::string& levelKey,
                                     const AnalyticsProperties& properties) {
    nlohmann::ordered_json line;
    line["report"] = "LevelFinished";
    line["levelKey"] = levelKey;
    line["completed"] = completed;
    line["score"] = score;
    line["properties"] = nlohmann::ordered_json::object();
    // A repeated key keeps its first place but takes the last value.
    for (const auto& [key, value] : properties) line["properties"][key] = value;
    line["utc"] = FormatUtc(Orbel::Application::UtcNow());
    Append(line.dump());
}

void FileAnalyticsKit::KeptPlaying(const std::string& levelKey, const AnalyticsProperties& properties) {
    nlohmann::ordered_json line;
    line["report"] = "KeptPlaying";
    line["levelKey"] = levelKey;
    line["properties"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : properties) line["properties"][key] = value;
    line["utc"] = FormatUtc(Orbel::Application::UtcNow());
    Append(line.dump());
}

void FileAnalyticsKit::Append(const std::string& line) {
    // A whole line or nothing: a full disk never leaves half a report in the file.
    std::string error;
    const bool ok = Orbel::Files::AppendWhole(_path, line + "\n", MAX_FILE_BYTES, error);
    if (!ok && !_reportedFailure) {
        // Once per kit: a full disk must not fill the log as well.
        _reportedFailure = true;
        Orbel::Log::Error("Cannot write analytics report to {0}: {1}", _path, error);
    }
    // A successful write arms the error again: fail, fail, success, fail logs two errors.
    if (ok) _reportedFailure = false;
    if (ok) Orbel::Storage::Written();
}
