/*
 * Checks that losing focus schedules one reminder per text and that coming back or starting the
 * game cancels them, both in memory and on disk. The manager and the fixture share one file-backed
 * service, so Pending shows what the manager did, and a second service opened on the same folder
 * shows what was saved. Focus belongs to the whole application, so tests that take it away give it
 * back at the end. The shuffle is tested without a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/levels/LevelsTestSupport.h"
#include "services/NotificationsManager.h"

using namespace levels_test;
using namespace std::chrono_literals;

namespace {
class NotificationsTest : public DataFolderTest {
protected:
    // Title and texts are set after the component is added, which is early enough because they are
    // first needed when focus is lost.
    NotificationsManager* Create(std::vector<std::string> texts) {
        auto* manager = scene.CreateGameObject("Notifications")->AddComponent<NotificationsManager>(service);
        manager->notificationTitle = "Huddle";
        manager->notificationTexts = std::move(texts);
        return manager;
    }
    // A new instance knows only what is in the folder, so it stands for the next run of the game.
    std::shared_ptr<FileLocalNotifications> Reopen() {
        return std::make_shared<FileLocalNotifications>(dataFolder);
    }

    // Created after the data folder, so its schedule lives there.
    std::shared_ptr<FileLocalNotifications> service =
        std::make_shared<FileLocalNotifications>("/dev/null/none");
    // Declared after the service and so destroyed before it, along with the manager that uses it.
    Orbel::Scene scene;

    void SetUp() override {
        DataFolderTest::SetUp();
        service = Reopen();
        scene.MakeCurrent();
    }
};

// Whole minutes, with the rest cut off, measured from the application's clock at the time of the
// call.
std::vector<std::chrono::minutes> DueFromNow(const std::vector<PendingNotification>& pending) {
    std::vector<std::chrono::minutes> out;
    for (const auto& n : pending)
        out.push_back(std::chrono::duration_cast<std::chrono::minutes>(n.due - Orbel::Application::UtcNow()));
    return out;
}
}  // namespace

TEST_F(NotificationsTest, LosingFocusSchedulesOneReminderPerText) {
    Create({"Come back", "Your cards miss you", "A new level waits"});
    Orbel::Application::SetFocus(false);
    const auto& pending = service->Pending();
    ASSERT_EQ(pending.size(), 3u);
    // The reminders lie 23.5 hours apart: 23:30, 47:00 and 70:30 after the loss of focus.
    EXPECT_EQ(DueFromNow(pending), (std::vector<std::chrono::minutes>{23h + 30min, 47h, 70h + 30min}));
    std::vector<std::string> texts;
    for (const auto& n : pending) {
        EXPECT_EQ(n.title, "Huddle");
        texts.push_back(n.text);
    }
    // Sorted first, because which text gets which due time is left to the shuffle.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"A new level waits", "Come back", "Your cards miss you"}));

    // The schedule is on disk, due times included.
    auto reread = Reopen();
    ASSERT_EQ(reread->Pending().size(), 3u);
    EXPECT_EQ(DueFromNow(reread->Pending()), DueFromNow(pending));
    Orbel::Application::SetFocus(true);
}

TEST_F(NotificationsTest, ComingBackCancelsEverythingPending) {
    Create({"a", "b"});
    Orbel::Application::SetFocus(false);
    scene.Advance(5);
    Orbel::Application::SetFocus(true);
    EXPECT_TRUE(service->Pending().empty());
    EXPECT_TRUE(Reopen()->Pending().empty());

    Orbel::Application::SetFocus(false);
    ASSERT_EQ(service->Pending().size(), 2u);
    // The clock has moved on five seconds since the first loss. Due times counted from that one
    // would now be cut to 23 h 29 min.
    EXPECT_EQ(DueFromNow(service->Pending())[0], 23h + 30min);  // counted from the second loss
    Orbel::Application::SetFocus(true);
}

TEST_F(NotificationsTest, NoTextsScheduleNothing) {
    Create({});
    Orbel::Application::SetFocus(false);
    EXPECT_TRUE(service->Pending().empty());
    Orbel::Application::SetFocus(true);
}

TEST_F(NotificationsTest, StartingTheGameCancelsWhatAnEarlierRunLeft) {
    service->Schedule("Huddle", "left over", std::chrono::hours(2), "", "", "");
    // The entry has to be on disk first, or the empty schedules below would prove nothing.
    ASSERT_EQ(Reopen()->Pending().size(), 1u);
    // No tick follows, so the cancelling has to happen while the manager is being added.
    Create({"a"});
    EXPECT_TRUE(service->Pending().empty());
    EXPECT_TRUE(Reopen()->Pending().empty());
}

TEST_F(NotificationsTest, UnreadableScheduleIsKeptAside) {
    // This is valid JSON, but its entry has nothing except a title, so it is the content that
    // makes the schedule unreadable.
    WriteFile(dataFolder + "/notifications.json", R"({"pending": [{"title": "x"}]})");
    // The capture starts before the service is opened, because the file is read and the warning
    // given during construction.
    Orbel::LogCapture log;
    auto reread = Reopen();
    EXPECT_TRUE(reread->Pending().empty());
    EXPECT_EQ(log.Count(Orbel::LogLevel::Warning), 1);
    EXPECT_TRUE(std::filesystem::exists(dataFolder + "/notifications.json.corrupt"));
}

TEST(NotificationsShuffle, KeepsEveryElement) {
    std::vector<int> one{7};
    NotificationsManager::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});

    bool seen[2] = {false, false};
    // Stops once both orders have come up. With a fair shuffle the chance of missing one in 200
    // tries is 1 in 2^199.
    for (int i = 0; i < 200 && !(seen[0] && seen[1]); ++i) {
        std::vector<int> two{1, 2};
        NotificationsManager::Shuffle(two);
        ASSERT_TRUE(two == (std::vector<int>{1, 2}) || two == (std::vector<int>{2, 1}));
        // The first element, 1 or 2, names the order, so it serves as the index.
        seen[two[0] - 1] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);

    std::vector<int> many(20);
    for (int i = 0; i < 20; ++i) many[i] = i;
    NotificationsManager::Shuffle(many);
    // After sorting, a lost or doubled number would show up as a mismatch at its index.
    std::sort(many.begin(), many.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(many[i], i);
}
