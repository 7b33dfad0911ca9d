/*
 * Reads, appends, replaces and streams files with the POSIX calls, reporting a failure as false or
 * a result code plus a text built from errno. Reads and appends first check that the opened
 * descriptor is a regular file within a byte limit. Replacing goes through PendingFile: the data
 * goes to a temporary file beside the target, and Commit renames it over the target, so a reader
 * of that name sees the old content or the complete new one. Devices, pipes and descriptor paths
 * are written in place instead, which an empty _temp marks. OutputFile puts a std::ostream in
 * front of either a PendingFile or a plain descriptor, and its Close is what gives a whole file
 * its name.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace Orbel::Files {

namespace {

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor number a second time, by then perhaps reused for
    // another file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes now; false (errno set) when the close reports a failed write.
    bool Close() {
        // The member is emptied before the close, so the destructor does not close the number
        // again.
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

// Loops because write may take only part of the data: with 10 bytes left and 4 taken, p moves on
// by 4 and 6 remain. A call interrupted by a signal is repeated. On false, errno holds the cause,
// which the callers turn into text.
bool WriteAll(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A return of 0 sets no errno, so one is supplied; otherwise the caller would report
            // some older error.
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Must be called before any other system call, which could overwrite errno.
std::string Reason() {
    return std::strerror(errno);
}

std::string TooLarge(std::size_t maxBytes) {
    return "cannot be read: larger than " + std::to_string(maxBytes) + " bytes";
}

// Opens `path` for reading without blocking on a FIFO or a device, and checks what it is.
ReadResult OpenRegular(const std::string& path, std::size_t maxBytes, int& fdOut, struct stat& st,
                       std::string& error) {
    fdOut = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fdOut < 0) {
        // A missing file gets its own result, so a caller can tell "nothing there yet" from a file
        // that exists but cannot be read.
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
    // Checked on the open descriptor rather than on the path, so the answer holds for the very
    // file that is read afterwards.
    if (!S_ISREG(st.st_mode)) {
        error = "cannot be read: not a regular file";
        return ReadResult::Failed;
    }
    // A file of exactly maxBytes passes; one byte more is refused.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = TooLarge(maxBytes);
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

}  // namespace

// On any result other than Ok, `text` is left empty, never half filled.
ReadResult ReadRegular(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
    text.clear();
    int raw = -1;
    struct stat st {};
    const ReadResult opened = OpenRegular(path, maxBytes, raw, st, error);
    // Takes over the descriptor before the result is looked at: OpenRegular leaves it open when
    // the type or size check fails.
    Fd fd(raw);
    if (opened != ReadResult::Ok) return opened;
    // Cannot ask for more than maxBytes, because OpenRegular has already refused larger files.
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

// Really opens the file, so permissions are tested as well as type and size, but reads none of it.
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
    // With a limit of 1000, a file of 900 bytes accepts 100 more and refuses 101. Nothing has been
    // written at this point, so a refusal leaves the content as it was.
    if (static_cast<std::uintmax_t>(st.st_size) + data.size() > maxFileBytes) {
        error = "the file would grow beyond " + std::to_string(maxFileBytes) + " bytes";
        return false;
    }
    if (!WriteAll(fd.fd, data.data(), data.size())) {
        // The reason is taken before ftruncate, which may change errno.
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

namespace {

// A name beside `path` that no other writer uses: ".<name>.<process>-<count>-<random>.tmp".
std::string TemporaryNameBeside(const std::string& path) {
    // The count separates names within one process and the process number separates running
    // processes. For "saves/a.json" the result is "saves/.a.json.<process>-0-<random>.tmp", the
    // numbers in hex. It stays in the target's folder because rename cannot cross file systems.
    static std::atomic<uint64_t> count{0};
    static const uint64_t salt = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const uint64_t n = count.fetch_add(1);
    char unique[64];
    std::snprintf(unique, sizeof unique, "%lx-%llx-%08llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>((salt ^ (n * 0x9E3779B97F4A7C15ull)) & 0xffffffffull));
    return folder + "." + name + "." + unique + ".tmp";
}

// Syncs the folder holding `path`, so that a rename in it survives a power cut.
void SyncFolderOf(const std::string& path) {
    // "a.txt" gives ".", "/a.txt" gives "/" and "d/a.txt" gives "d". A failure here is ignored:
    // the rename has already happened.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

PendingFile::PendingFile(const std::string& path, bool followLinks) : _path(path) {
    struct stat st {};
    // /dev/stdout and the like name a descriptor the caller already holds (a terminal, a pipe,
    // a file the shell opened): written in place, never renamed over.
    const bool descriptor = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
    // lstat looks at a link itself, not at its target, which the link test below relies on.
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (descriptor && exists) {
        _fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (_fd < 0) _error = Reason();
        return;
    }
    if (exists && S_ISLNK(st.st_mode) && followLinks) {
        // Written through the link, as opening the name would: the link stays a link.
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::canonical(path, ec);
        if (!ec) _path = target.string();
        // Looks again at the resolved path, so the type check and the copied permissions are those
        // of the target and not of the link.
        exists = ::stat(_path.c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device, a pipe or a folder: nothing to rename over, written (or refused) in place.
        _path = path;
        _fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (_fd < 0) _error = Reason();
        return;
    }
    // O_EXCL refuses a name that already exists, and each new attempt draws a new name. Any other
    // error ends the loop at once, since another name would not help.
    for (int attempt = 0; attempt < 100; ++attempt) {
        _temp = TemporaryNameBeside(_path);
        _fd = ::open(_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (_fd >= 0 || errno != EEXIST) break;
    }
    if (_fd < 0) {
        _error = Reason();
        // No file was created under this name, so Discard must not unlink it.
        _temp.clear();
        return;
    }
    // The new file keeps the old one's permissions.
    if (exists && S_ISREG(st.st_mode)) (void)::fchmod(_fd, st.st_mode & 07777);
}

PendingFile::~PendingFile() {
    Discard();
}

// The first failure sticks: later writes are refused, so data with a gap in it can never be
// committed.
bool PendingFile::Write(std::string_view data) {
    if (_fd < 0 || !_error.empty()) return false;
    if (WriteAll(_fd, data.data(), data.size())) return true;
    _error = Reason();
    return false;
}

// The order matters: sync the data, close, rename, then sync the folder. Renaming earlier could
// put the name on content that is not yet on disk or whose close reports a failed write. An
// earlier write error skips the rename and removes the temporary file. The object can be committed
// once; a second call returns false.
bool PendingFile::Commit(bool sync) {
    if (_fd < 0) {
        if (_error.empty()) _error = "already closed";
        return false;
    }
    if (_error.empty() && sync && !_temp.empty() && ::fsync(_fd) != 0) _error = Reason();
    const int fd = _fd;
    // Cleared first, so the Discard in the destructor does not close it again.
    _fd = -1;
    if (::close(fd) != 0 && _error.empty()) _error = Reason();
    // Written in place: there is nothing to rename, and the result is just whether an error was
    // noted.
    if (_temp.empty()) return _error.empty();
    if (_error.empty() && ::rename(_temp.c_str(), _path.c_str()) != 0) _error = Reason();
    if (!_error.empty()) {
        ::unlink(_temp.c_str());
        _temp.clear();
        return false;
    }
    _temp.clear();
    if (sync) SyncFolderOf(_path);
    return true;
}

// Does nothing after Commit, which has emptied both members. For a file written in place it only
// closes; bytes already written stay.
void PendingFile::Discard() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (!_temp.empty()) ::unlink(_temp.c_str());
    _temp.clear();
}

std::string PendingFile::Error() const {
    return _error.empty() ? "" : _path + ": " + _error;
}

// Does not follow links: if `path` is a link to a regular file, the rename replaces the link
// itself and the file it points to stays unchanged.
bool WriteAtomically(const std::string& path, std::string_view data, bool sync, std::string& error) {
    PendingFile file(path, false);
    if (file.Write(data) && file.Commit(sync)) return true;
    // The callers name the file themselves.
    error = file.Error();
    // Cuts the leading "path: " that PendingFile::Error adds; the 2 is the colon and the space.
    if (error.rfind(path + ": ", 0) == 0) error = error.substr(path.size() + 2);
    return false;
}

namespace {
// How many unreadable copies of one file are kept; past that the oldest makes room.
constexpr int MaxSetAside = 10;

// For "a.json": "a.json.corrupt", then "a.json.corrupt.2" up to "a.json.corrupt.10".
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
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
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
    // All names are taken: the copy with the oldest write time is reused and the rename below
    // replaces it. If no time could be read, the last name is used.
    if (aside.empty()) aside = oldest.empty() ? SetAsideName(path, MaxSetAside) : oldest;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

// Unlike WriteAtomically, leaves the file's name at the front of `error`.
bool WriteWhole(const std::string& path, std::string_view data, std::string& error) {
    PendingFile file(path);
    if (file.Write(data) && file.Commit()) return true;
    error = file.Error();
    return false;
}

// ------------------------------------------------------------------ OutputFile

class OutputFile::Buffer : public std::streambuf {
public:
    Buffer(const std::string& path, Mode mode) : _path(path) {
        if (mode == Mode::Whole) {
            _pending = std::make_unique<PendingFile>(path);
        } else {
            _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
            if (_fd < 0) _error = Reason();
        }
        setp(_data.data(), _data.data() + _data.size());
    }
    ~Buffer() override {
        // Gone without Close: a whole file was never finished, so it never takes its name.
        if (_pending && !_closed) {
            _closed = true;
            _pending->Discard();
        }
        Close();
    }

    bool IsOpen() const { return _pending ? _pending->IsOpen() : _fd >= 0; }
    bool Close() {
        // A repeated Close does no work and gives the same answer as the first.
        if (_closed) return Error().empty();
        _closed = true;
        // The result can be ignored: a failed write is remembered as an error, which makes Commit
        // drop the temporary file and Close return false.
        Drain();
        if (_pending) {
            _pending->Commit();
        } else if (_fd >= 0) {
            if (::close(_fd) != 0 && _error.empty()) _error = Reason();
            _fd = -1;
        }
        return Error().empty();
    }
    std::string Error() const {
        if (_pending) return _pending->Error();
        return _error.empty() ? "" : _path + ": " + _error;
    }

protected:
    // Called when the buffer is full. Draining empties it, so there is room for `c`. An
    // end-of-file `c` asks only for the drain, and not_eof turns it into a value that means
    // success.
    int overflow(int c) override {
        if (!Drain()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // A flush of a whole file reaches only its temporary file; the real name still waits for
    // Close.
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes out what is buffered; false once any write has failed.
    bool Drain() {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        // Resets only the pointers; the n bytes stay in _data for the write below. If that write
        // fails they are not kept for another try.
        setp(_data.data(), _data.data() + _data.size());
        if (!Error().empty() || !IsOpen()) return false;
        if (n == 0) return true;
        if (_pending) return _pending->Write(std::string_view(_data.data(), n));
        if (!WriteAll(_fd, _data.data(), n)) {
            _error = Reason();
            return false;
        }
        return true;
    }

    std::string _path;
    std::unique_ptr<PendingFile> _pending;  // a whole file
    int _fd = -1;                           // a live one
    bool _closed = false;
    std::string _error;
    std::array<char, 65536> _data;
};

OutputFile::OutputFile(const std::string& path, Mode mode)
    : std::ostream(nullptr), _buffer(std::make_unique<Buffer>(path, mode)) {
    // The base class is constructed before _buffer exists, so it starts with a null buffer and the
    // bad state. Setting the buffer here clears that state, so badbit for a failed open has to be
    // set afterwards.
    rdbuf(_buffer.get());
    if (!_buffer->IsOpen()) setstate(std::ios::badbit);
}

// Defined here because the unique_ptr needs the complete Buffer type to delete it. Without an
// earlier Close, a whole file is discarded while a live one is drained and closed.
OutputFile::~OutputFile() = default;

bool OutputFile::IsOpen() const {
    return _buffer->IsOpen();
}

bool OutputFile::Close() {
    const bool ok = _buffer->Close();
    // Shows a failed last write or rename in the stream's own state too, for callers that test the
    // stream.
    if (!ok) setstate(std::ios::badbit);
    return ok;
}

std::string OutputFile::Error() const {
    return _buffer->Error();
}

}  // namespace Orbel::Files
