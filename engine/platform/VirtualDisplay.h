#pragma once
// A private X server (Xvfb) for runs that need a window but have no display: the render tests,
// the benchmarks and screenshot runs on a build machine. Does nothing when a display is set.
#include <string>

namespace Orbel {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    // Stops the X server this object started and restores DISPLAY as it was.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Makes sure DISPLAY names a usable X server: keeps the one set, else starts Xvfb with a
    // portrait screen and points DISPLAY at it. False with the reason when neither works.
    bool Ensure(std::string& error);
    // Whether this object started (and will stop) an X server.
    bool started() const { return _pid > 0; }
    // Warning: keep this object alive while anything uses the window; the server goes with it.

private:
    int _pid = -1;
    std::string _previousDisplay;
    bool _hadDisplay = false;
};

}  // namespace Orbel
