#pragma once
// The home screen's leaderboard tab: the ranking of the leaderboard service with the player's
// star total, an onboarding popup the first time the tab is ever opened, and a notification
// bubble on the tab's button after every cleared level until the tab is opened.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Orbel {
class GameObject;
class Transform;
}  // namespace Orbel
namespace Orbel::UI {
class UIPageSlide;
}
class UIPagePopup;
struct LeaderboardData;

class LeaderboardPageManager : public Orbel::Component {
public:
    Orbel::Transform* leaderboardTransformParent = nullptr;
    Orbel::UI::UIPageSlide* page = nullptr;
    // The one-time explanation; may be absent.
    UIPagePopup* onboardingPopup = nullptr;
    Orbel::GameObject* leaderboardButtonNotificationBubble = nullptr;
    // The service's data asset (the service's own when none is set).
    LeaderboardData* leaderBoardData = nullptr;

    static bool DidShowLeaderboardOnboarding();
    static void SetDidShowLeaderboardOnboarding(bool value);

    void OnShowPage();
    void HidePage();
    void LevelClearEnd();

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Subscriptions _subscriptions;
};
