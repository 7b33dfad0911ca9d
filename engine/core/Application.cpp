#include "engine/core/Application.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Scene.h"

namespace Orbel {

Event<bool> Application::FocusChanged;

namespace {
std::string& DataPathStorage() {
    static std::string path;
    return path;
}
std::string& AssetsPathStorage() {
    static std::string path;
    return path;
}
}  // namespace

const std::string& Application::DataPath() {
    std::string& p = DataPathStorage();
    if (p.empty()) {
        if (const char* env = std::getenv("HUDDLE_DATA_DIR"); env && *env) {
            p = env;
        } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            p = std::string(xdg) + "/huddle";
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            p = std::string(home) + "/.local/share/huddle";
        } else {
            p = "huddle-data";
        }
        std::error_code ec;
        std::filesystem::create_directories(p, ec);
    }
    return p;
}

void Application::SetDataPath(std::string path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    DataPathStorage() = std::move(path);
}

const std::string& Application::AssetsPath() {
    std::string& p = AssetsPathStorage();
    if (p.empty()) {
        if (const char* env = std::getenv("HUDDLE_ASSETS_DIR"); env && *env)
            p = env;
        else
            p = HUDDLE_SOURCE_ASSETS_DIR;
    }
    return p;
}

void Application::SetAssetsPath(std::string path) { AssetsPathStorage() = std::move(path); }

void Application::SetFocus(bool hasFocus) {
    _hasFocus = hasFocus;
    if (Scene* s = Scene::Current()) s->BroadcastApplicationFocus(hasFocus);
    FocusChanged.Raise(hasFocus);
}

Application::Clock::time_point Application::UtcNow() {
    return _virtualClock ? _virtualNow : Clock::now();
}

void Application::UseVirtualClock(Clock::time_point start) {
    _virtualClock = true;
    _virtualNow = start;
    _virtualFraction = 0;
}

void Application::UseRealClock() { _virtualClock = false; }

void Application::AdvanceClock(double seconds) {
    if (!_virtualClock || seconds <= 0) return;
    // Keep sub-microsecond remainders so many small frames add up exactly.
    _virtualFraction += seconds * 1e6;
    auto whole = static_cast<long long>(_virtualFraction);
    _virtualFraction -= static_cast<double>(whole);
    _virtualNow += std::chrono::microseconds(whole);
}

}  // namespace Orbel
