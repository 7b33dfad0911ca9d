#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

namespace Orbel {

namespace {
struct SinkEntry {
    int handle;
    std::shared_ptr<Log::Sink> sink;
};
// Each thread has its own sinks: a sink hears the lines written on the thread that added it, so
// a worker playing a game of its own captures its own lines.
std::vector<SinkEntry>& Sinks() {
    thread_local std::vector<SinkEntry> sinks;
    return sinks;
}
thread_local int g_nextHandle = 1;
// Set by the main thread while worker threads write.
std::atomic<bool> g_console = true;
std::atomic<bool> g_verbose = false;
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string text) {
    LogLine line{level, std::move(text)};
    if (g_console && (level != LogLevel::Info || g_verbose)) {
        std::fprintf(stderr, "[%s] %s\n", ToString(level), line.text.c_str());
    }
    // Walk a copy: a sink may add or remove sinks (a capture ending) while it runs; a sink
    // removed meanwhile is not called any more. A line
    // written from inside a sink is not handed to the sinks again, which would never end.
    thread_local int depth = 0;
    if (depth > 0) return;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } guard;
    std::vector<SinkEntry> sinks = Sinks();
    for (auto& s : sinks) {
        bool live = false;
        for (auto& now : Sinks()) live = live || now.handle == s.handle;
        if (live) (*s.sink)(line);
    }
}

int Log::AddSink(Sink sink) {
    int h = g_nextHandle++;
    Sinks().push_back({h, std::make_shared<Sink>(std::move(sink))});
    return h;
}

void Log::RemoveSink(int handle) {
    auto& sinks = Sinks();
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->handle == handle) {
            sinks.erase(it);
            return;
        }
    }
}

void Log::SetConsole(bool enabled, bool verbose) {
    g_console = enabled;
    g_verbose = verbose;
}

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why a capture must stay in place until its
    // destructor removes the sink.
    _handle = Log::AddSink([this](const LogLine& l) { _lines.push_back(l); });
}
LogCapture::~LogCapture() {
    Log::RemoveSink(_handle);
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& l : _lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}
int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : _lines) n += l.level == level;
    return n;
}
int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    for (auto& l : _lines) n += (l.level == level && l.text == text);
    return n;
}
bool LogCapture::Contains(std::string_view text) const {
    for (auto& l : _lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace Orbel
