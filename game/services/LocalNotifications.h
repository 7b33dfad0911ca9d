#pragma once
// The device's local notifications. The default keeps the pending schedule in
// notifications.json in the data folder (title, text and due UTC time of each reminder),
// written atomically like the preference file; tests and tools put in their own.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Application.h"

class ILocalNotifications {
public:
    using TimeSpan = Orbel::Application::Clock::duration;
    virtual ~ILocalNotifications() = default;
    // Starts the service; with cancelPending, every pending notification of the game goes.
    virtual void Initialize(bool cancelPending) = 0;
    virtual void Schedule(const std::string& title, const std::string& text, TimeSpan delay,
                          const std::string& smallIcon, const std::string& largeIcon,
                          const std::string& customData) = 0;
};

struct PendingNotification {
    std::string title;
    std::string text;
    Orbel::Application::Clock::time_point due;
};

class FileLocalNotifications : public ILocalNotifications {
public:
    static constexpr const char* FILE_NAME = "notifications.json";
    // Most reminders one schedule holds.
    static constexpr std::size_t MAX_PENDING = 1000;

    // The schedule lives in `folder`/notifications.json; the data folder when none is given.
    // A schedule left by an earlier run is read back; an unreadable one is kept aside as
    // notifications.json.corrupt (a later one as .corrupt.2 and on, like the preference file)
    // and the schedule starts empty.
    explicit FileLocalNotifications(std::string folder = {});

    void Initialize(bool cancelPending) override;
    void Schedule(const std::string& title, const std::string& text, TimeSpan delay,
                  const std::string& smallIcon, const std::string& largeIcon,
                  const std::string& customData) override;

    const std::vector<PendingNotification>& Pending() const { return _pending; }
    const std::string& FilePath() const { return _path; }

private:
    void Read();
    bool Write();

    std::string _folder;
    std::string _path;
    std::vector<PendingNotification> _pending;
};
