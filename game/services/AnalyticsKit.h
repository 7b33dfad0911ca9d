#pragma once
// The analytics kit the game reports to: level started, level finished, and a lost level kept
// going for coins. The default kit
// appends each report as one JSON line to analytics.jsonl in the data folder, from where a
// deployment forwards them; tests and tools put in their own kit.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Report properties, in the order they are reported.
using AnalyticsProperties = std::vector<std::pair<std::string, int>>;

class IAnalyticsKit {
public:
    virtual ~IAnalyticsKit() = default;
    virtual void LevelStarted(const std::string& levelKey) = 0;
    virtual void LevelFinished(bool completed, float score, const std::string& levelKey,
                               const AnalyticsProperties& properties) = 0;
    // A lost level bought more moves and went on (the kit may not care).
    virtual void KeptPlaying(const std::string& /*levelKey*/, const AnalyticsProperties& /*properties*/) {}
};

// One line per report:
//   {"report":"LevelStarted","levelKey":"3_Forest","utc":"2026-05-01T10:00:00.000Z"}
//   {"report":"LevelFinished","levelKey":"3_Forest","completed":true,"score":4.0,
//    "properties":{"MovesLeft":4,"LevelDurationSeconds":42},"utc":"..."}
//   {"report":"KeptPlaying","levelKey":"3_Forest","properties":{"Moves":5,"Coins":20},"utc":"..."}
class FileAnalyticsKit : public IAnalyticsKit {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    // Largest the report file grows; past that reports are refused (with one error), not cut.
    static constexpr std::size_t MAX_FILE_BYTES = 64u << 20;

    // Reports go to `folder`/analytics.jsonl; the data folder when none is given.
    explicit FileAnalyticsKit(std::string folder = {});

    void LevelStarted(const std::string& levelKey) override;
    void LevelFinished(bool completed, float score, const std::string& levelKey,
                       const AnalyticsProperties& properties) override;
    void KeptPlaying(const std::string& levelKey, const AnalyticsProperties& properties) override;

    const std::string& FilePath() const { return _path; }

private:
    void Append(const std::string& line);

    std::string _path;
    bool _reportedFailure = false;
};
