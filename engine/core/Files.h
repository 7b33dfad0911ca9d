#pragma once
// Reading and writing files the checked way.
//
// Reading: only a regular file of bounded size is read (a folder, a FIFO or a device where a
// data file, an icon or a font should be would crash a decoder or hang the game). The check is
// made on the opened file, so nothing can swap the file between the check and the read.
//
// Writing: every write and the close are checked and a failure is reported with the system's
// reason ("No space left on device"), never as success. A file is written under a unique
// temporary name in its own folder (".<name>.<unique>.tmp", so two processes never share one)
// and renamed over its name only once it is whole: a full disk, a crash or a kill leaves the
// old file or the new one, never half of one, and a failed write removes what it started. A
// device or a pipe (/dev/stdout) is written in place. Appending adds a whole piece or nothing:
// a full disk never leaves half a line behind.
#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace Orbel::Files {

enum class ReadResult { Ok, Missing, Failed };

// Reads the regular file at `path` whole into `text`, refusing one larger than `maxBytes`.
// On failure `error` says why: "file not found", "cannot be read: not a regular file",
// "cannot be read: larger than N bytes" or the system's reason, after "cannot be read: ".
ReadResult ReadRegular(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

// Whether `path` is a regular file no larger than `maxBytes` (for readers that open the file
// themselves, such as a font library); `error` as for ReadRegular.
bool IsReadableRegular(const std::string& path, std::size_t maxBytes, std::string& error);

// Appends `data` to the file at `path` (created when absent, refused when it is not a regular
// file or would grow beyond `maxFileBytes`). All of `data` is added or none of it: a short
// write is taken back. False with "<reason>" in `error` on failure.
bool AppendWhole(const std::string& path, std::string_view data, std::size_t maxFileBytes, std::string& error);

// Moves an unreadable file out of the way, keeping every one: "<path>.corrupt", then
// "<path>.corrupt.2" and on up to ten, the oldest making room after that. Gives the name it
// was kept as, or false with the reason (a read-only folder) in `error`.
bool SetAside(const std::string& path, std::string& aside, std::string& error);

// Writes `data` to `path` through a temporary file that is flushed (synced when `sync`) and
// renamed over the name itself (a symlink there is replaced), so a crash leaves the old file
// or the new one. For the data folder's own files. False with the reason.
bool WriteAtomically(const std::string& path, std::string_view data, bool sync, std::string& error);

// Writes `data` to `path` whole or not at all (a symlink is written through to its file; a
// device such as /dev/stdout in place), every write and the close checked; false with
// "<path>: <reason>" in `error`, the file at `path` as it was.
bool WriteWhole(const std::string& path, std::string_view data, std::string& error);

// A file being written under its temporary name: Commit renames it into place once whole;
// destroyed without a commit (or after a failed write), it removes its temporary file and
// leaves whatever was at `path` untouched. Several can be written first and committed
// together, so that files that belong together are all there or none is.
class PendingFile {
public:
    // Opens the temporary file beside `path` (a symlink's own file when `followLinks`).
    explicit PendingFile(const std::string& path, bool followLinks = true);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool IsOpen() const { return _fd >= 0; }
    // Appends `data`; false (and every later call too) once a write failed.
    bool Write(std::string_view data);
    // Closes (after fsync when `sync`) and renames into place; false with the reason when
    // anything failed, the temporary file removed.
    bool Commit(bool sync = false);
    // Removes the temporary file now.
    void Discard();
    // "<path>: <reason>" for the first failure, empty while all is well.
    std::string Error() const;

private:
    std::string _path;  // the name it takes when whole
    std::string _temp;  // where it is written meanwhile; empty for a device written in place
    int _fd = -1;
    std::string _error;
};

// An output stream on a file whose every write is checked. By default the file is written
// whole or not at all: it takes its name at Close() when every write succeeded and is removed
// otherwise (or when the stream goes without Close). A Live file is written in place as it
// goes (created or emptied on opening), for a recording that must keep what it had when the
// game crashes. After a failure the stream is bad and Error() gives the first reason; Close()
// flushes and closes and tells whether every byte reached the file.
class OutputFile : public std::ostream {
public:
    enum class Mode { Whole, Live };
    explicit OutputFile(const std::string& path, Mode mode = Mode::Whole);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether the file could be opened.
    bool IsOpen() const;
    // Flushes and closes; false when any write or the close failed.
    bool Close();
    // "<path>: <reason>" for the first failure, empty while all is well.
    std::string Error() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> _buffer;
};

}  // namespace Orbel::Files
