#include "engine/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace Orbel {

std::unique_ptr<DataFolderLock> DataFolderLock::TryTake(const std::string& folder, std::string& holder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + "/huddle.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        holder = std::string("cannot lock: ") + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            // The holder wrote its process number into the file once it had the lock.
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            const std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
            const bool named = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
            holder = named ? "process " + pid : "another process";
        } else {
            holder = std::string("cannot lock: ") + std::strerror(error);
        }
        ::close(fd);
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid());
    // Only a help for the message a second process prints: the lock itself is what counts.
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
    (void)noted;
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd, std::move(path)));
}

DataFolderLock::~DataFolderLock() {
    // Closing drops the lock; the file stays (removing it would race with a process taking it).
    ::close(_fd);
}

}  // namespace Orbel
