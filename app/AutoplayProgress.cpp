// The progress line long batches of runs draw on a terminal.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "app/Autoplay.h"
#include "app/AutoplayJobs.h"
#include "levels/LevelDataContainer.h"

// The local stream keeps the fixed notation and precision away from the caller's stream.
std::string AutoplayFixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

void AutoplayProgress::Draw(std::ostream& out, int done, int total, double elapsedSeconds,
                            const std::string& what, const char* unit) {
    const int width = 24;
    // Multiplying first keeps the integer division useful: 30 of 120 gives 30 * 24 / 120 = 6
    // marks. The clamp keeps both string lengths from going negative, and a total of zero draws a
    // full bar.
    const int filled = total > 0 ? std::clamp(done * width / total, 0, width) : width;
    out << "\r[" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(width - filled), '.') << "] " << done << "/" << total << " "
        << unit;
    if (done > 0 && elapsedSeconds > 0) {
        const double rate = done / elapsedSeconds;
        out << ", " << std::fixed << std::setprecision(rate < 10 ? 1 : 0) << rate << "/s";
        if (done < total) {
            // Under a minute the time is rounded, from a minute on it is cut: 150.9 reads as 2 min
            // 30 s.
            const double left = (total - done) / rate;
            out << ", "
                << (left < 60 ? std::to_string(static_cast<int>(left + 0.5)) + " s"
                              : std::to_string(static_cast<int>(left / 60)) + " min " +
                                    std::to_string(static_cast<int>(left) % 60) + " s")
                << " left";
        }
    }
    // Wipe what a longer earlier line left behind.
    out << "  " << what << "\x1b[K" << std::flush;
}

AutoplayJobProgress::AutoplayJobProgress(std::ostream* out, int total,
                                         const std::shared_ptr<LevelDataContainer>& catalogue)
    : _out(out), _total(total), _catalogue(catalogue), _started(std::chrono::steady_clock::now()) {}

// A null stream turns the progress off. A level the catalogue does not have is shown by its index.
void AutoplayJobProgress::Draw(int done, const AutoplayJob& job) const {
    if (!_out) return;
    LevelData* level = _catalogue->GetLevelData(job.level);
    Draw(done, level ? level->name() : std::to_string(job.level));
}

void AutoplayJobProgress::Draw(int done, const std::string& what) const {
    if (!_out) return;
    // The time counts from the constructor, so the object should be made just before the first job
    // starts, or the rate comes out too low.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    AutoplayProgress::Draw(*_out, done, _total, elapsed, what);
}

void AutoplayJobProgress::End(int done) const {
    if (!_out) return;
    Draw(done, "done");
    *_out << "\n";
}
