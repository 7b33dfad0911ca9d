#pragma once
// Three-level log with {0}-style placeholders. Texts are the game's own and are kept exact;
// a message given without arguments is written as is (braces included).
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

namespace Orbel {

enum class LogLevel { Error, Warning, Info };

// "error", "warning" or "info".
const char* ToString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    // Writes an error line: `format` with {0}, {1}… replaced by the arguments.
    template <typename... Args>
    static void Error(std::string_view format, Args&&... args) {
        Write(LogLevel::Error, Format(format, std::forward<Args>(args)...));
    }
    // Writes a warning line (same formatting).
    template <typename... Args>
    static void Warning(std::string_view format, Args&&... args) {
        Write(LogLevel::Warning, Format(format, std::forward<Args>(args)...));
    }
    // Writes an info line (same formatting); on the console only when verbose.
    template <typename... Args>
    static void Info(std::string_view format, Args&&... args) {
        Write(LogLevel::Info, Format(format, std::forward<Args>(args)...));
    }

    // Writes `text` as it is to the sinks and the console.
    static void Write(LogLevel level, std::string text);

    // A sink sees every line written on the thread that added it (a worker thread's game logs
    // to the worker's sinks); sinks run in the order they were added. Returns a handle, removed
    // on the same thread. A sink may add or remove sinks while it runs; a line a sink writes
    // itself goes to the console only, so a sink that logs cannot loop.
    using Sink = std::function<void(const LogLine&)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int handle);
    // Whether lines also go to stderr (on by default; info lines only when verbose).
    static void SetConsole(bool enabled, bool verbose = false);

    // The line Error/Warning/Info would write, without writing it.
    template <typename... Args>
    static std::string Format(std::string_view format, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return std::string(format);
        } else {
            // A placeholder without its argument is a slip in our own text: keep the line
            // rather than stop the game.
            try {
                return fmt::vformat(format, fmt::make_format_args(args...));
            } catch (const fmt::format_error& e) {
                return std::string(format) + " [bad log format: " + e.what() + "]";
            }
        }
    }
};

// Collects every log line while it lives; tests assert on its lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line written since the capture began (or was cleared), in order.
    const std::vector<LogLine>& Lines() const { return _lines; }
    // The texts of the lines of one level, in order.
    std::vector<std::string> Texts(LogLevel level) const;
    // How many lines of `level` there are (with exactly this text, for the second form).
    int Count(LogLevel level) const;
    int Count(LogLevel level, std::string_view text) const;
    // Whether any line's text contains `text`.
    bool Contains(std::string_view text) const;
    // Forgets the lines so far.
    void Clear() { _lines.clear(); }

private:
    int _handle;
    std::vector<LogLine> _lines;
};

}  // namespace Orbel
