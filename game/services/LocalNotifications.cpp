/*
 * Keeps the pending reminders in memory and mirrors them to a JSON file. The constructor settles
 * the path and then reads the earlier schedule, so Read must come after _path is set. From then on
 * memory leads: Initialize and Schedule change the list first and save the whole of it through
 * Write.
 */
#include "services/LocalNotifications.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "services/UtcTime.h"

FileLocalNotifications::FileLocalNotifications(std::string folder) : _folder(std::move(folder)) {
    if (_folder.empty()) _folder = Orbel::Application::DataPath();
    std::error_code ec;
    std::filesystem::create_directories(_folder, ec);
    _path = _folder + "/" + FILE_NAME;
    Read();
}

// Without cancelPending the reminders read by the constructor stay and the file is not touched.
void FileLocalNotifications::Initialize(bool cancelPending) {
    if (!cancelPending) return;
    _pending.clear();
    Write();
}

void FileLocalNotifications::Schedule(const std::string& title, const std::string& text, TimeSpan delay,
                                      const std::string& /*smallIcon*/, const std::string& /*largeIcon*/,
                                      const std::string& /*customData*/) {
    // Icons and custom data are the device's business; the schedule keeps what is shown and when.
    _pending.push_back({title, text, Orbel::Application::UtcNow() + delay});
    Write();
}

void FileLocalNotifications::Read() {
    std::string problem;
    bool missing = false;
    auto j = Orbel::Json::ParseFile(_path, problem, &missing);
    // No file is the normal first run: the list stays empty and nothing is logged or set aside.
    if (missing) return;
    if (j) {
        // Entries gather in a local list that replaces _pending after the whole file has passed,
        // so one bad entry rejects the schedule instead of leaving half of it.
        std::vector<PendingNotification> pending;
        Orbel::Json::Catch(problem, [&] {
            Orbel::Json::Object root(*j, _path);
            root.AllowOnly({"pending"});
            for (const Orbel::Json::Value& item : root.Require("pending").List(MAX_PENDING)) {
                Orbel::Json::Object o = item.AsObject();
                o.AllowOnly({"title", "text", "due"});
                PendingNotification n;
                n.title = o.Require("title").String();
                n.text = o.Require("text").String();
                const Orbel::Json::Value due = o.Require("due");
                if (!TryParseUtc(due.String(64), n.due)) due.Fail("must be a UTC time (2026-01-31T18:00:00Z)");
                pending.push_back(std::move(n));
            }
        });
        if (problem.empty()) {
            _pending = std::move(pending);
            return;
        }
    }
    // Reached both when the text does not parse and when a field is refused; problem then holds
    // the reason for the log.
    _pending.clear();
    std::string aside, error;
    if (!Orbel::Files::SetAside(_path, aside, error)) {
        Orbel::Log::Warning(
            "Notification schedule {0} is unreadable ({1}); it could not be kept aside as {2} ({3}), so the "
            "next save replaces it.",
            _path, Orbel::Json::SafeText(problem, 300), aside, error);
        return;
    }
    Orbel::Log::Warning("Notification schedule {0} is unreadable ({1}); it was kept aside as {2}.", _path,
                        Orbel::Json::SafeText(problem, 300), aside);
}

// False means the file was not replaced; the list in memory keeps its change, and the next
// successful save writes it out.
bool FileLocalNotifications::Write() {
    nlohmann::ordered_json j;
    j["pending"] = nlohmann::ordered_json::array();
    for (const auto& n : _pending)
        j["pending"].push_back({{"title", n.title}, {"text", n.text}, {"due", FormatUtc(n.due)}});
    // Temporary file, flush, rename: a crash leaves the old schedule or the new one.
    std::string error;
    if (!Orbel::Files::WriteAtomically(_path, Orbel::Json::Dump(nlohmann::json(j), 2) + "\n", true, error)) {
        Orbel::Log::Error("Cannot save the notification schedule to {0}: {1}", _path, error);
        return false;
    }
    Orbel::Storage::Written();
    return true;
}
