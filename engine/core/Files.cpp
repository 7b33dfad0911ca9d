/*
 * Reads, appends, replaces and streams files through POSIX descriptors, reporting failures as a
 * reason string. Both read functions share one opening step that checks type and size on the
 * descriptor itself. The writers share one loop that finishes short writes and differ in what a
 * failure leaves: appending truncates back, atomic replacement removes its temporary file, and the
 * stream remembers its first error and stops writing. Most reasons come from errno, so they have
 * to be taken before another system call overwrites it.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Orbel::Files {

namespace {

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes now; false (errno set) when the close reports a failed write.
    bool Close() {
        // The member is reset before closing, so the destructor cannot close the same number again
        // when it may already belong to another file.
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool WriteAll(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal interrupted the call before any byte was written, so the same range is
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A zero return sets no errno, so one is supplied; looping on would never end, and
            // Reason would describe some older error.
            errno = EIO;
            return false;
        }
        // Short writes are normal: if 60 of 100 bytes are taken, the next turn offers the
        // remaining 40.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Reason() {
    return std::strerror(errno);
}

std::string TooLarge(std::size_t maxBytes) {
    return "cannot be read: larger than " + std::to_string(maxBytes) + " bytes";
}

// Opens `path` for reading without blocking on a FIFO or a device, and checks what it is.
ReadResult OpenRegular(const std::string& path, std::size_t maxBytes, int& fdOut, struct stat& st,
                       std::string& error) {
    // The descriptor is handed out even when a later check fails, so the caller has to close it
    // whatever the result.
    fdOut = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fdOut < 0) {
        if (errno == ENOENT) {
            error = "file not found";
            return ReadResult::Missing;
        }
        error = "cannot be read: " + Reason();
        return ReadResult::Failed;
    }
    if (::fstat(fdOut, &st) != 0) {
        error = "cannot be read: " + Reason();
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot be read: not a regular file";
        return ReadResult::Failed;
    }
    // A file of exactly maxBytes passes.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = TooLarge(maxBytes);
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

}  // namespace

ReadResult ReadRegular(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
    text.clear();
    int raw = -1;
    struct stat st {};
    const ReadResult opened = OpenRegular(path, maxBytes, raw, st, error);
    // Takes ownership before the result is looked at, because OpenRegular can fail with the file
    // already open; a value of -1 is ignored by the destructor.
    Fd fd(raw);
    if (opened != ReadResult::Ok) return opened;
    // The size only saves reallocations; the loop runs until read reports the end, so a file that
    // shrank meanwhile gives a shorter text.
    text.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> chunk;
    for (;;) {
        const ssize_t n = ::read(fd.fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot be read: " + Reason();
            text.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // The file may grow while it is read: the bound holds for what is read, too.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = TooLarge(maxBytes);
            text.clear();
            return ReadResult::Failed;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return ReadResult::Ok;
}

bool IsReadableRegular(const std::string& path, std::size_t maxBytes, std::string& error) {
    int raw = -1;
    struct stat st {};
    const ReadResult opened = OpenRegular(path, maxBytes, raw, st, error);
    Fd fd(raw);
    return opened == ReadResult::Ok;
}

bool AppendWhole(const std::string& path, std::string_view data, std::size_t maxFileBytes, std::string& error) {
    // Non-blocking: a FIFO with no reader is refused at once instead of hanging the game.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
    if (fd.fd < 0) {
        error = Reason();
        return false;
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) {
        error = Reason();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // Checked before the first byte goes out, so a refusal leaves the file untouched. With 90
    // bytes present and a limit of 100, 10 more are accepted and 11 refused.
    if (static_cast<std::uintmax_t>(st.st_size) + data.size() > maxFileBytes) {
        error = "the file would grow beyond " + std::to_string(maxFileBytes) + " bytes";
        return false;
    }
    if (!WriteAll(fd.fd, data.data(), data.size())) {
        // Taken before ftruncate, which may set errno itself.
        error = Reason();
        // Take back whatever part did reach the file.
        if (::ftruncate(fd.fd, st.st_size) != 0) error += " (and the part written could not be taken back)";
        return false;
    }
    if (!fd.Close()) {
        error = Reason();
        return false;
    }
    return true;
}

bool WriteAtomically(const std::string& path, std::string_view data, bool sync, std::string& error) {
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    const std::string tmp = path + ".tmp";
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.fd < 0) {
        error = Reason();
        return false;
    }
    bool ok = WriteAll(fd.fd, data.data(), data.size()) && (!sync || ::fsync(fd.fd) == 0);
    if (!ok) error = Reason();
    // The close happens on both outcomes, but its error is reported only when nothing failed
    // earlier, so the first reason stands.
    if (!fd.Close() && ok) {
        ok = false;
        error = Reason();
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = Reason();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (sync) {
        // "data/a.txt" gives "data" and "a.txt" gives "."; "/a.txt" gives an empty string, which
        // the open below turns into "/".
        const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
        Fd dir(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The rename is an entry in the folder, so the folder needs its own sync to survive a
        // power loss. A failure is ignored because the new file is already in place.
        if (dir.fd >= 0) ::fsync(dir.fd);
    }
    return true;
}

namespace {
// How many unreadable copies of one file are kept; past that the oldest makes room.
constexpr int MaxSetAside = 10;

std::string SetAsideName(const std::string& path, int n) {
    return n == 1 ? path + ".corrupt" : path + ".corrupt." + std::to_string(n);
}
}  // namespace

bool SetAside(const std::string& path, std::string& aside, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    aside.clear();
    fs::file_time_type oldestTime = fs::file_time_type::max();
    std::string oldest;
    for (int n = 1; n <= MaxSetAside; ++n) {
        std::string candidate = SetAsideName(path, n);
        // symlink_status looks at the name itself, so a dangling link counts as taken.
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
    // With all ten names taken the oldest is reused and the rename replaces it; if no time could
    // be read, the tenth name goes.
    if (aside.empty()) aside = oldest.empty() ? SetAsideName(path, MaxSetAside) : oldest;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, std::string_view data, std::string& error) {
    OutputFile file(path);
    // The result needs no check here: a failed open or write stays recorded in the buffer, and
    // Close reports it.
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (file.Close()) return true;
    error = file.Error();
    return false;
}

// ------------------------------------------------------------------ OutputFile

class OutputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(std::string path) : _path(std::move(path)) {
        _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
        if (_fd < 0) _error = Reason();
        setp(_data.data(), _data.data() + _data.size());
    }
    ~Buffer() override { Close(); }

    bool IsOpen() const { return _fd >= 0; }
    bool Close() {
        // Never opened or already closed: the answer comes from the recorded error, so repeated
        // calls agree.
        if (_fd < 0) return _error.empty();
        // Drain records its own failure in _error, and the descriptor is closed either way.
        Drain();
        if (::close(_fd) != 0 && _error.empty()) _error = Reason();
        _fd = -1;
        return _error.empty();
    }
    std::string Error() const { return _error.empty() ? "" : _path + ": " + _error; }

protected:
    int overflow(int c) override {
        // Draining empties the buffer, so there is room for the character that did not fit. An eof
        // argument means flush only, and not_eof turns it into a value that signals success.
        if (!Drain()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes out what is buffered; false once any write has failed.
    bool Drain() {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        // The count is taken first because setp moves pptr back to the start. Resetting before the
        // checks means that bytes which fail to be written are dropped, not retried.
        setp(_data.data(), _data.data() + _data.size());
        // After the first error nothing more is written, so later data cannot land behind a gap.
        if (!_error.empty() || _fd < 0) return false;
        if (n > 0 && !WriteAll(_fd, _data.data(), n)) {
            _error = Reason();
            return false;
        }
        return true;
    }

    std::string _path;
    int _fd = -1;
    std::string _error;
    std::array<char, 65536> _data;
};

OutputFile::OutputFile(const std::string& path) : std::ostream(nullptr), _buffer(std::make_unique<Buffer>(path)) {
    // The base class is constructed before _buffer exists, so it starts with a null buffer.
    // Setting the real one also clears the stream's error state, so badbit can only be set after
    // this.
    rdbuf(_buffer.get());
    if (!_buffer->IsOpen()) setstate(std::ios::badbit);
}

OutputFile::~OutputFile() {
    // A failure here cannot reach the caller; call Close first to learn the outcome.
    _buffer->Close();
}

bool OutputFile::IsOpen() const {
    return _buffer->IsOpen();
}

bool OutputFile::Close() {
    const bool ok = _buffer->Close();
    if (!ok) setstate(std::ios::badbit);
    return ok;
}

std::string OutputFile::Error() const {
    return _buffer->Error();
}

}  // namespace Orbel::Files
