#pragma once
// Reminders while the player is away: when the app loses focus, the reminder texts are
// shuffled and one notification per text is scheduled, 23.5 hours apart by default. When the
// app is created or regains focus, everything pending is cancelled, so reminders only fire
// while the player stays away.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "services/LocalNotifications.h"

class NotificationsManager : public Orbel::Component {
public:
    // Without a service, the schedule is kept by the file-backed one in the data folder.
    explicit NotificationsManager(std::shared_ptr<ILocalNotifications> notifications = nullptr)
        : _notifications(std::move(notifications)) {}

    std::string notificationTitle;
    std::vector<std::string> notificationTexts;
    float delayBetweenNotificationsInHours = 23.5f;

    // Fisher–Yates from the back, with a generator seeded from the clock.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        Orbel::Random random(ClockSeed());
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = random.Next(0, n);
            --n;
            std::swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }

    ILocalNotifications* Notifications() const { return _notifications.get(); }

    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    static int32_t ClockSeed();
    void CancelPending();
    void ScheduleReminders();

    std::shared_ptr<ILocalNotifications> _notifications;
};
