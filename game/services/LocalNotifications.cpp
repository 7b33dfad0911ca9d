#include "services/LocalNotifications.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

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
    std::error_code ec;
    if (!std::filesystem::exists(_path, ec)) return;
    std::string problem;
    try {
        std::ifstream in(_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot be read");
        std::stringstream buffer;
        buffer << in.rdbuf();
        auto j = nlohmann::json::parse(buffer.str());
        const auto& list = j.at("pending");
        if (!list.is_array()) throw std::runtime_error("'pending' is not a list");
        std::vector<PendingNotification> pending;
        for (const auto& item : list) {
            PendingNotification n;
            n.title = item.at("title").get<std::string>();
            n.text = item.at("text").get<std::string>();
            if (!TryParseUtc(item.at("due").get<std::string>(), n.due))
                throw std::runtime_error("a due time is not a UTC time");
            pending.push_back(std::move(n));
        }
        _pending = std::move(pending);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        std::string aside = _path + ".corrupt";
        std::filesystem::rename(_path, aside, ec);
        _pending.clear();
        Orbel::Log::Warning("Notification schedule {0} is unreadable ({1}); it was kept aside as {2}.", _path,
                            problem, aside);
    }
}

bool FileLocalNotifications::Write() {
    nlohmann::ordered_json j;
    j["pending"] = nlohmann::ordered_json::array();
    for (const auto& n : _pending)
        j["pending"].push_back({{"title", n.title}, {"text", n.text}, {"due", FormatUtc(n.due)}});
    std::string data = j.dump(2) + "\n";

    // Temporary file, flush, rename: a crash leaves the old schedule or the new one.
    std::string tmp = _path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        const char* p = data.data();
        size_t left = data.size();
        while (ok && left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
    }
    if (!ok || ::rename(tmp.c_str(), _path.c_str()) != 0) {
        Orbel::Log::Error("Cannot save the notification schedule to {0}: {1}", _path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    Orbel::Storage::Written();
    return true;
}
