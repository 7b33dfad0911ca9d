/*
 * Cancels the pending reminders on waking and on gaining focus, and schedules a shuffled set on
 * losing it. Awake supplies the default service, so until then the other methods may find none and
 * do nothing.
 */
#include "services/NotificationsManager.h"

#include <chrono>
#include <cmath>

// Folds the high half of the tick count into the low half, so both affect the 32-bit seed.
int32_t NotificationsManager::ClockSeed() {
    auto ticks = Orbel::Application::Clock::now().time_since_epoch().count();
    return static_cast<int32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32));
}

void NotificationsManager::Awake() {
    if (!_notifications) _notifications = std::make_shared<FileLocalNotifications>();
    CancelPending();
}

void NotificationsManager::OnApplicationFocus(bool hasFocus) {
    if (hasFocus)
        CancelPending();
    else
        ScheduleReminders();
}

void NotificationsManager::CancelPending() {
    if (_notifications) _notifications->Initialize(true);
}

void NotificationsManager::ScheduleReminders() {
    if (!_notifications) return;
    Shuffle(notificationTexts);
    // Counting from i + 1 keeps the first reminder one full spacing away: 23.5 gives 23.5, 47 and
    // 70.5 hours.
    for (size_t i = 0; i < notificationTexts.size(); ++i) {
        // The hours are a single-precision product, as the spacing is authored.
        float hours = delayBetweenNotificationsInHours * static_cast<float>(i + 1);
        auto delay = std::chrono::duration_cast<ILocalNotifications::TimeSpan>(
            std::chrono::duration<double, std::ratio<3600>>(static_cast<double>(hours)));
        _notifications->Schedule(notificationTitle, notificationTexts[i], delay, "", "", "");
    }
}
