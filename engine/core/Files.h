#pragma once
// Reading and writing files the checked way.
//
// Reading: only a regular file of bounded size is read (a folder, a FIFO or a device where a
// data file, an icon or a font should be would crash a decoder or hang the game). The check is
// made on the opened file, so nothing can swap the file between the check and the read.
//
// Writing: every write and the close are checked and a failure is reported with the system's
// reason ("No space left on device"), never as success. Appending adds a whole piece or
// nothing: a full disk never leaves half a line behind.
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
// renamed over it, so a crash leaves the old file or the new one. False with the reason.
bool WriteAtomically(const std::string& path, std::string_view data, bool sync, std::string& error);

// Writes `data` to `path` (created or emptied; a device such as /dev/stdout is fine), every
// write and the close checked; false with "<path>: <reason>" in `error`.
bool WriteWhole(const std::string& path, std::string_view data, std::string& error);

// An output stream on a file (created or emptied on opening) whose every write is checked.
// After a failure the stream is bad and Error() gives the first reason; Close() flushes and
// closes and tells whether every byte reached the file.
class OutputFile : public std::ostream {
public:
    explicit OutputFile(const std::string& path);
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
