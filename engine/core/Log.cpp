#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace Orbel {

namespace {
struct SinkEntry {
    int handle;
    Log::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int g_nextHandle = 1;
bool g_console = true;
bool g_verbose = false;
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string text) {
    LogLine line{level, std::move(text)};
    if (g_console && (level != LogLevel::Info || g_verbose)) {
        std::fprintf(stderr, "[%s] %s\n", ToString(level), line.text.c_str());
    }
    // Copy the handles so a sink removed while writing does not break the walk.
    auto& sinks = Sinks();
    for (size_t i = 0; i < sinks.size(); ++i) sinks[i].sink(line);
}

int Log::AddSink(Sink sink) {
    int h = g_nextHandle++;
    Sinks().push_back({h, std::move(sink)});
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
    _handle = Log::AddSink([this](const LogLine& l) { _lines.push_back(l); });
}
LogCapture::~LogCapture() { Log::RemoveSink(_handle); }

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
