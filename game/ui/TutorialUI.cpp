#include "ui/TutorialUI.h"

#include <algorithm>
#include <unordered_set>

#include "cards/CardBase.h"
#include "cards/CardMatchData.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "play/CameraController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIMultiPageInformationMenu.h"

TutorialUI::TutorialUI() {
    // A hint over the board: the player keeps playing through it.
    interactable = false;
}

void TutorialUI::Awake() {
    UIPageFade::Awake();
    Initialize();
    Hide(false);
}

void TutorialUI::Start() {
    if (levelName.empty()) return;
    LevelManager* manager = LevelManager::Instance();
    levelIndex = -2;  // a name the catalogue does not hold matches no level (not even -1)
    if (!manager || !manager->uniqueLevels) return;
    const auto& levels = manager->uniqueLevels->LevelDatas();
    // A catalogue without that level (a test catalogue, a level taken out) simply has no such
    // tutorial: nothing to report.
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        if (levels[i] && levels[i]->name() == levelName) {
            levelIndex = i;
            return;
        }
}

void TutorialUI::OnEnable() {
    UIPageFade::OnEnable();
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
    _subscriptions += LevelController::OnCardMatchPostAnimation.Subscribe(
        [this](CardBase*, const CardMatchData& match) { OnMatchEnded(match); });
}

void TutorialUI::OnMatchEnded(const CardMatchData& match) {
    if (!alsoWhenCleanerMade || _shownEarly || IsUp() || GameManager::CurrentState() != GameState::InGame) return;
    LevelController* level = LevelController::Instance();
    LevelManager* manager = LevelManager::Instance();
    if (!level || !manager || match.GetTypeCount(CardType::Default) < level->horizontalSpawnMinMatchCount) return;
    // Only before its own level: there it comes anyway, after the intro.
    const int index = manager->GetIndex(LevelManager::CurrentLevelData());
    if (index < 0 || index >= levelIndex) return;
    _shownEarly = true;
    CancelPendingShow();
    Show(false);
}

void TutorialUI::OnDisable() {
    _subscriptions.Clear();
    CancelPendingShow();
    UIPageFade::OnDisable();
}

void TutorialUI::OnDestroy() {
    CancelPendingShow();
    UIPageFade::OnDestroy();
}

void TutorialUI::StartAgain() {
    CancelPendingShow();
    if (IsUp()) Hide(true);
    _shownEarly = false;
}

void TutorialUI::CancelPendingShow() {
    if (_pendingShow.IsActive()) _pendingShow.Kill();
    _pendingShow = {};
}

void TutorialUI::OnGameStateChanged(GameState gameState) {
    if (gameState != GameState::InGame) {
        // Play is over for this tutorial (home, the end pages): it goes at once, even while it
        // is still appearing, and a show still waiting never comes.
        CancelPendingShow();
        if (IsUp()) Hide(false);
        return;
    }
    // Entering play keeps a show that the same press's level load started.
    if (IsVisible()) Hide(false);
}

bool TutorialUI::IsUp() const {
    // A show's fade waits a moment before it starts (still transparent then): that show is
    // under way too, and a page change must take it down.
    return IsVisible() || (canvas() && canvas()->enabled());
}

void TutorialUI::OnLoadLevelData(LevelData* levelData) {
    // A new load (a restart, the next level) first takes down what the last one showed, even
    // while it is still appearing.
    if (IsUp()) Hide(false);
    // A new load restarts the wait: the previous one never fires on top of it.
    CancelPendingShow();
    LevelManager* manager = LevelManager::Instance();
    const int index = manager ? manager->GetIndex(levelData) : -1;
    if (index != levelIndex) return;
    // The overlay is fully in as the intro ends (its fade-in overlaps the intro's last moment),
    // so the first thing a player sees on the settled board is the hint.
    const float wait = std::max(showDelay, introDuration - FadeInSeconds());
    _pendingShow = Orbel::Tween::Sequence()
                       .AppendInterval(wait)
                       .AppendCallback([this] {
                           _pendingShow = {};
                           // The level was loaded behind the home screen: nothing to show yet.
                           if (GameManager::CurrentState() != GameState::InGame) return;
                           Show(false);
                       })
                       .SetOwner(this);
}

void TapToBlastTutorialUI::OnEnable() {
    TutorialUI::OnEnable();
    _subscriptions +=
        LevelController::OnCardMatchPostAnimation.Subscribe([this](CardBase*, CardMatchData) { OnCardMatchPostAnimation(); });
    (void)_currentLevelIndex;
}

void TapToBlastTutorialUI::OnDisable() {
    TutorialUI::OnDisable();
    _target = nullptr;
}

void TapToBlastTutorialUI::OnCardMatchPostAnimation() {
    if (IsVisible()) Hide(false);
}

bool TapToBlastTutorialUI::WouldPop(CardBase* card, int minMatchCount) {
    if (!card || !card->IsInteractable() || card->Data().type != CardType::Default) return false;
    if (!card->gameObject()->activeInHierarchy()) return false;
    int count = 0;
    for (CardBase* c : card->CreateMatchGroup())
        if (c->Data().type == CardType::Default) ++count;
    return count >= minMatchCount;
}

namespace {

// How many of the group's cards count toward an objective still open.
int CountTowardObjectives(const std::vector<CardBase*>& group, const ObjectivesController* objectives) {
    if (!objectives) return 0;
    int count = 0;
    for (CardBase* c : group) {
        Objective* objective = nullptr;
        if (objectives->GetObjective(c->Data(), objective) && objective && !objective->IsAchieved()) ++count;
    }
    return count;
}

}  // namespace

CardBase* TapToBlastTutorialUI::ChooseCard(const std::vector<CardBase*>& cards, int minMatchCount,
                                           const ObjectivesController* objectives) {
    std::unordered_set<const CardBase*> seen;
    std::vector<CardBase*> best;
    int bestTowardGoal = 0;
    for (CardBase* card : cards) {
        if (!card || seen.count(card) || !card->IsInteractable() || card->Data().type != CardType::Default ||
            !card->gameObject()->activeInHierarchy())
            continue;
        std::vector<CardBase*> group;
        for (CardBase* c : card->CreateMatchGroup()) {
            seen.insert(c);
            if (c->Data().type == CardType::Default && c->IsInteractable()) group.push_back(c);
        }
        if (static_cast<int>(group.size()) < minMatchCount) continue;
        // A group that brings the level closer to its goals comes first, then the bigger one:
        // a first tap that makes no progress teaches the wrong thing.
        const int towardGoal = CountTowardObjectives(group, objectives);
        if (towardGoal > bestTowardGoal || (towardGoal == bestTowardGoal && group.size() > best.size())) {
            bestTowardGoal = towardGoal;
            best = std::move(group);
        }
    }
    if (best.empty()) return nullptr;
    Orbel::Vector3 middle(0);
    for (CardBase* c : best) middle += c->transform()->position();
    middle /= static_cast<float>(best.size());
    return *std::min_element(best.begin(), best.end(), [&](CardBase* a, CardBase* b) {
        return glm::distance(a->transform()->position(), middle) < glm::distance(b->transform()->position(), middle);
    });
}

void TapToBlastTutorialUI::LateUpdate() {
    LevelController* level = LevelController::Instance();
    if (!hand || !level || !IsUp() || GameManager::CurrentState() != GameState::InGame) {
        _target = nullptr;
        if (hand) hand->gameObject()->SetActive(false);
        return;
    }
    const auto& cards = level->Cards();
    const bool onBoard = _target && std::find(cards.begin(), cards.end(), _target) != cards.end();
    if (!IsVisible()) {
        // Fading out (a tutorial of another level leaving as this one starts, or the tap made):
        // the hand stays on its card without searching the board again. Searching asks the
        // physics world, which then takes in what moved since the step: the play would depend
        // on how long a page took to fade.
        if (onBoard && !_target->IsDestroyed()) PointAt(_target);
        return;
    }
    if (!onBoard || !WouldPop(_target, level->minMatchCount)) {
        LevelData* data = LevelManager::CurrentLevelData();
        _target = ChooseCard(cards, level->minMatchCount, data ? data->ObjectivesController() : nullptr);
    }
    PointAt(_target);
}

void TapToBlastTutorialUI::PointAt(CardBase* card) {
    CameraController* rig = CameraController::Instance();
    Orbel::Camera* camera = rig ? rig->Camera() : nullptr;
    if (!card || !camera) {
        hand->gameObject()->SetActive(false);
        return;
    }
    // The fingertip goes where a finger would tap the character: a little above its feet.
    Orbel::Vector3 world = card->transform()->position();
    if (const Orbel::CapsuleCollider* capsule = card->capsuleCollider())
        world.y += capsule->center().y + capsule->height() * 0.3f;
    else
        world.y += 0.5f;
    const Orbel::Vector3 screen = camera->WorldToScreenPoint(world);
    Orbel::Vector2 local;
    if (!hand->ScreenPointToParentPoint({screen.x, screen.y}, local)) return;
    hand->gameObject()->SetActive(true);
    hand->SetAnchoredPosition(local);
}

bool DrawCardTutorial::DidShowTutorial() {
    return Orbel::Prefs::GetInt(PreferenceKeys::DID_SHOW_DRAW_CARD_TUTORIAL, 0) == 1;
}

void DrawCardTutorial::SetDidShowTutorial(bool value) {
    Orbel::Prefs::SetInt(PreferenceKeys::DID_SHOW_DRAW_CARD_TUTORIAL, value ? 1 : 0);
}

void DrawCardTutorial::OnBoardUpdate(const std::vector<CardMatchData>& matchDatas) {
    if (GameManager::CurrentState() != GameState::InGame || !matchDatas.empty() || DidShowTutorial()) return;
    SetDidShowTutorial(true);
    if (auto* menu = GetComponent<UIMultiPageInformationMenu>()) menu->Show(false);
}

void RegisterTutorialReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<TutorialUI, UIPageFade>("TutorialUI", [](TutorialUI& t, FieldReader& f) {
        f.Read("levelIndex", t.levelIndex);
        f.Read("levelName", t.levelName);
        f.Read("showDelay", t.showDelay);
        f.Read("introDuration", t.introDuration);
        f.Read("alsoWhenCleanerMade", t.alsoWhenCleanerMade);
    });
    ComponentReaders::Register<TapToBlastTutorialUI, TutorialUI>(
        "TapToBlastTutorialUI",
        [](TapToBlastTutorialUI& t, FieldReader& f) { f.ReferenceComponent("hand", t.hand); });
}
