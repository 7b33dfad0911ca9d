/*
 * Runs the leaderboard tab by listening to its page: showing the page fills and shows the shared
 * LeaderboardPopup and turns the notification bubble off, hiding the page hides the popup, and a
 * cleared level turns the bubble on. The subscriptions live from OnEnable to OnDisable, so a level
 * cleared while the component is disabled does not light the bubble.
 */
#include "ui/LeaderboardPageManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "levels/LevelManager.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "ui/InterfaceComponents.h"
#include "ui/LeaderboardPopup.h"
#include "ui/UIPagePopup.h"
#include "ui/UIPageSlide.h"

bool LeaderboardPageManager::DidShowLeaderboardOnboarding() {
    // A missing key reads as 0, so a new player counts as not yet onboarded.
    return Orbel::Prefs::GetInt(PreferenceKeys::DID_SHOW_LEADERBOARD_ONBOARDING, 0) == 1;
}

void LeaderboardPageManager::SetDidShowLeaderboardOnboarding(bool value) {
    Orbel::Prefs::SetInt(PreferenceKeys::DID_SHOW_LEADERBOARD_ONBOARDING, value ? 1 : 0);
}

void LeaderboardPageManager::OnEnable() {
    if (page) {
        _subscriptions += page->ShowPage.Subscribe([this] { OnShowPage(); });
        _subscriptions += page->HidePage.Subscribe([this] { HidePage(); });
    }
    _subscriptions += LevelController::LevelClearEnd.Subscribe([this] { LevelClearEnd(); });
}

void LeaderboardPageManager::OnDisable() {
    _subscriptions.Clear();
}

void LeaderboardPageManager::OnShowPage() {
    if (!DidShowLeaderboardOnboarding()) {
        // Stored before the popup shows: leaving at once still counts as shown.
        SetDidShowLeaderboardOnboarding(true);
        if (onboardingPopup) onboardingPopup->Show(false);
    }
    LeaderboardPopup* popup = LeaderboardPopup::Instance();
    // The zero written below stays in the chosen data after the tab closes: a later caller that
    // wants the rank to count sets its own duration first.
    LeaderboardData* data = leaderBoardData ? leaderBoardData : (popup ? popup->data.get() : nullptr);
    // The rank is shown at once, without counting.
    if (data) data->rankCounterAnimationDuration = 0;
    if (popup) {
        LevelManager* levels = LevelManager::Instance();
        // Stars, parent and kind go in before the show call, which ranks and builds from them at
        // once; the shared popup may still hold another page's values. With no kept rank, 20 stars
        // show as #1250.
        popup->SetPlayerStars(levels ? levels->GetPlayerStarAmount() : 0);
        popup->SetParent(leaderboardTransformParent);
        popup->SetPopupKind(LeaderboardPopupKind::Classic);
        popup->ShowWithoutProgress();
    }
    if (leaderboardButtonNotificationBubble) leaderboardButtonNotificationBubble->SetActive(false);
}

void LeaderboardPageManager::HidePage() {
    // Hide destroys the built popup, so each opening of the tab builds it afresh.
    if (LeaderboardPopup* popup = LeaderboardPopup::Instance()) popup->Hide();
}

void LeaderboardPageManager::LevelClearEnd() {
    if (leaderboardButtonNotificationBubble) leaderboardButtonNotificationBubble->SetActive(true);
}

void RegisterLeaderboardPageManagerReader() {
    using namespace Orbel::UI;
    // leaderBoardData is not read here: unless code sets it, OnShowPage uses the popup's own data.
    ComponentReaders::Register<LeaderboardPageManager>(
        "LeaderboardPageManager", [](LeaderboardPageManager& m, FieldReader& f) {
            f.ReferenceComponent("page", m.page);
            f.ReferenceComponent("onboardingPopup", m.onboardingPopup);
            LeaderboardPageManager* self = &m;
            f.Reference("leaderboardTransformParent", [self](Orbel::GameObject* go) {
                self->leaderboardTransformParent = go->transform();
            });
            f.Reference("leaderboardButtonNotificationBubble",
                        [self](Orbel::GameObject* go) { self->leaderboardButtonNotificationBubble = go; });
        });
}
