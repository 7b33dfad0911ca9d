/*
 * Runs the in-game objectives panel and the warning that few moves are left. A level load fills
 * one slot per objective, writes the move count and plays the intro, which holds the board's taps
 * until it completes; after that, controller updates change the slots' amounts and move updates
 * change the counter. Slots and objectives are paired by position in their lists. The warning
 * listens to the same move counts on its own and slides in when the trigger count is reached. Both
 * components subscribe in OnEnable, and both kill their running tweens in OnDestroy because the
 * callbacks point back at them.
 */
#include "ui/ObjectivesUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/GameSettings.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/PlayerController.h"
#include "ui/ColourMarkImage.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;

// ---------------------------------------------------------------- picture map

void CardDataToObjectiveSprite::Add(CardData key, std::string sprite) {
    // A key is the pair of type and value. Adding a pair that is already present replaces its
    // sprite, so the list holds one entry per pair and the last one added wins.
    for (auto& e : _entries)
        if (e.first.type == key.type && e.first.value == key.value) {
            e.second = std::move(sprite);
            return;
        }
    _entries.emplace_back(key, std::move(sprite));
}

// On a miss the sprite argument is left as it was, so callers must check the result.
bool CardDataToObjectiveSprite::TryGetValue(CardData key, std::string& sprite) const {
    for (auto& e : _entries)
        if (e.first.type == key.type && e.first.value == key.value) {
            sprite = e.second;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- one slot

void ObjectiveUI::Initialize(const Objective& objective, const std::string& sprite, int amount) {
    if (image) {
        image->SetSprite(sprite);
        Color tint = Color::White();
        // A colour card takes its colour; an objective on cards of any colour (value None) has no
        // one colour to show and keeps the untinted picture, as every other kind does.
        if (objective.cardData.type == CardType::Default && objective.cardData.value != CardValue::None)
            if (GameSettings* settings = GameSettings::Instance())
                tint = settings->ValueToRealColor(objective.cardData.value);
        image->SetColor(tint);
    }
    // The colour's shape for the colour assist; kinds of their own look and "any colour" have none.
    if (mark) mark->SetValue(objective.cardData.type == CardType::Default ? objective.cardData.value : CardValue::None);
    // UpdateAmount hides the number when an objective is done but does not show it again, so a
    // slot reused from an earlier level has to be reset here before the new amount is written.
    if (checkmark) checkmark->gameObject()->SetActive(false);
    if (amountText) amountText->gameObject()->SetActive(true);
    UpdateAmount(amount);
}

void ObjectiveUI::UpdateAmount(int amount) {
    // Zero or less means done: the number gives way to the checkmark. Going from 1 to 0 therefore
    // hides the text while it still holds 1, and no 0 is displayed.
    if (amount <= 0) {
        if (amountText) amountText->gameObject()->SetActive(false);
        if (checkmark) checkmark->gameObject()->SetActive(true);
    } else {
        if (checkmark) checkmark->gameObject()->SetActive(false);
        if (amountText) amountText->SetText(std::to_string(amount));
    }
}

// ---------------------------------------------------------------- the panel

void ObjectivesUI::Awake() {
    _rectTransform = gameObject()->GetComponent<UI::RectTransform>();
    // Built once and kept paused; without SetAutoKill(false) it would be gone after its first run
    // and Restart could not replay it for the next move.
    if (moveCountText)
        _moveCountTween =
            Tween::PunchScale(moveCountText->transform(), Vector3(0.35f), 0.25f, 10, 1).SetAutoKill(false).Pause();
}

void ObjectivesUI::OnEnable() {
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { OnLoadLevelData(l); });
    _subscriptions += ObjectivesController::OnUpdate.Subscribe([this](ObjectivesController* c) { OnObjectivesUpdate(c); });
    _subscriptions += LevelData::MoveCountUpdated.Subscribe([this](int n) { OnMoveCountUpdated(n); });
}

void ObjectivesUI::OnDisable() { _subscriptions.Clear(); }

void ObjectivesUI::OnDestroy() {
    if (_moveCountTween) _moveCountTween.Kill();
    // A live intro means the taps are still held. Their release normally comes from the intro's
    // completion, so a panel destroyed before that has to release them itself.
    if (_initialSequence) {
        _initialSequence.Kill();
        if (auto* taps = scene().FindObjectOfType<PlayerController>()) taps->ReleaseTaps();
    }
}

void ObjectivesUI::OnMoveCountUpdated(int moveCount) {
    // A count below zero never reaches the player: the last move shows 0.
    if (moveCountText) moveCountText->SetText(std::to_string(std::max(0, moveCount)));
    // The number is written in every state, but the punch plays only during play, so counts set
    // while a level is being prepared do not bump the text.
    if (GameManager::CurrentState() == GameState::InGame && _moveCountTween) _moveCountTween.Restart();
}

void ObjectivesUI::OnLoadLevelData(LevelData* levelData) {
    if (!levelData) return;
    if (ObjectivesController* controller = levelData->ObjectivesController())
        InitializeObjectiveUIs(controller->_objectives);
    // Lay the slots just shown or hidden out before anything moves.
    UI::RectTransform::FlushLayout();
    // The move counter shows the level's full count from the start of the intro.
    if (moveCountText) moveCountText->SetText(std::to_string(std::max(0, levelData->RemainingMoveCount())));
    // Comes after the layout flush because the intro reads the panel's current x and keeps it
    // throughout.
    DoInitialSequence();
}

void ObjectivesUI::InitializeObjectiveUIs(const std::vector<std::shared_ptr<Objective>>& objectives) {
    // All or nothing: with too many objectives no slot is touched, rather than showing a part of
    // the goals.
    if (objectives.size() > objectiveUIs.size()) {
        Log::Error("Not enough objective UIs to display all objectives.");
        return;
    }
    // Slots past the last objective are hidden: with 4 slots and 2 objectives, slots 0 and 1 are
    // shown and 2 and 3 are not. Every load sets this anew, so slots hidden by one level come back
    // for another.
    for (size_t i = 0; i < objectiveUIs.size(); ++i)
        if (objectiveUIs[i]) objectiveUIs[i]->gameObject()->SetActive(i < objectives.size());
    for (size_t i = 0; i < objectives.size(); ++i) {
        if (!objectiveUIs[i] || !objectives[i]) continue;
        const Objective& objective = *objectives[i];
        std::string sprite;
        if (cardDataToObjectiveSprite.TryGetValue(objective.cardData, sprite))
            objectiveUIs[i]->Initialize(objective, sprite, objective.targetAmount);
        else
            Log::Error("No objective sprite found for card data: {0}", objective.cardData);
    }
}

void ObjectivesUI::UpdateObjectiveUIs(const std::vector<std::shared_ptr<Objective>>& objectives) {
    // Only the slots there are: a level with more objectives than slots was refused at load.
    const size_t n = std::min(objectives.size(), objectiveUIs.size());
    // Uses the same index pairing as InitializeObjectiveUIs, so the order of the objectives must
    // not change during a level.
    for (size_t i = 0; i < n; ++i)
        if (objectiveUIs[i] && objectives[i]) objectiveUIs[i]->UpdateAmount(objectives[i]->Remaining());
}

void ObjectivesUI::OnObjectivesUpdate(ObjectivesController* controller) {
    if (controller) UpdateObjectiveUIs(controller->_objectives);
}

namespace {

// The button's own picture and, when the button carries a canvas group, its icon with it.
void SetButtonAlpha(UI::Image* image, float alpha) {
    if (!image) return;
    image->SetAlpha(alpha);
    if (auto* group = image->gameObject()->GetComponent<UI::CanvasGroup>()) group->SetAlpha(alpha);
}

// Join runs a tween alongside the step appended last, so call this only after the fade step is in
// the sequence.
void JoinButtonFade(Sequence& s, UI::Image* image, float to, float duration) {
    if (!image) return;
    s.Join(Orbel::UI::Tweens::Alpha(image, to, duration));
    if (auto* group = image->gameObject()->GetComponent<UI::CanvasGroup>()) s.Join(Orbel::UI::Tweens::Alpha(group, to, duration));
}

}  // namespace

// Restarts the intro from the top on each level load: the panel drops in, waits, moves to its
// resting place, and then the dimming fades out while the buttons fade in.
void ObjectivesUI::DoInitialSequence() {
    if (!_rectTransform) return;
    // A level loaded during the intro would otherwise leave two sequences moving the same panel.
    if (_initialSequence) _initialSequence.Kill();
    const float x0 = _rectTransform->anchoredPosition().x;
    _rectTransform->SetAnchoredPosition({x0, initialPosition});
    // While the screen is dimmed the board takes no tap, and a tap on it ends the intro at
    // once: neither one made before the player could see the cards nor a press meant for the
    // page before spends a move.
    PlayerController* taps = scene().FindObjectOfType<PlayerController>();
    if (taps)
        taps->HoldTaps([this] {
            Sequence intro = _initialSequence;  // its completion clears the member
            if (intro) intro.Complete();
        });
    if (background) background->SetAlpha(0.95f);
    if (objBackground) objBackground->SetAlpha(0.95f);
    // The buttons start invisible and are brought back only by the fades at the end of the
    // sequence.
    SetButtonAlpha(homeButton, 0);
    SetButtonAlpha(replayButton, 0);

    // Append sets the order and Join adds to the last step. The whole intro lasts
    // initialToMiddleDuration + 1.2 + middleToFinalDuration + 0.25 seconds.
    Sequence s = Tween::Sequence();
    s.Append(Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {x0, middlePosition}, initialToMiddleDuration).SetEase(Ease::InOutBack))
        .AppendInterval(1.2f)
        .Append(Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {x0, finalPosition}, middleToFinalDuration).SetEase(Ease::InOutBack));
    const float fade = 0.25f;
    if (background)
        s.Append(Orbel::UI::Tweens::Alpha(background, 0, fade));
    else
        s.AppendInterval(fade);
    if (objBackground) s.Join(Orbel::UI::Tweens::Alpha(objBackground, 0, fade));
    JoinButtonFade(s, homeButton, 1, fade);
    JoinButtonFade(s, replayButton, 1, fade);
    // The controller is held weakly because it may be destroyed while the intro runs; the release
    // is then skipped.
    s.OnComplete([this, held = Orbel::WeakRef<PlayerController>(taps)] {
        // An empty member marks the intro as over, so OnDestroy does not release the taps a second
        // time and a late tap callback finds nothing to complete.
        _initialSequence = Sequence();
        if (PlayerController* p = held.Get()) p->ReleaseTaps();
    });
    _initialSequence = s;
}

// ---------------------------------------------------------------- moves warning

void UIMovesLeftWarning::Awake() {
    _rectTransform = gameObject()->GetComponent<UI::RectTransform>();
    // Only x is used from this position; the strip's resting height is y 0, which IsOut relies on.
    if (_rectTransform) _baseAnchoredPosition = _rectTransform->anchoredPosition();
    SetCount(triggerMoveCount);
    PrepareSequence();
}

// Builds the whole slide once for reuse through Restart. Positions and durations are copied into
// the tweens here, so changing the fields afterwards has no effect on it.
void UIMovesLeftWarning::PrepareSequence() {
    if (!_rectTransform) return;
    UI::RectTransform* rect = _rectTransform;
    Sequence s = Tween::Sequence();
    // Each run first puts the strip back at the resting height, even if the last run was cut short
    // halfway.
    s.AppendCallback([rect] { rect->SetAnchoredPosition({0, 0}); })
        .Append(Orbel::UI::Tweens::AnchoredPosition(rect, {_baseAnchoredPosition.x, middlePosition}, initialToMiddleDuration)
                    .SetEase(Ease::OutBack))
        .AppendInterval(1.0f)
        .Append(Orbel::UI::Tweens::AnchoredPosition(rect, {_baseAnchoredPosition.x, 0}, middleToFinalDuration).SetEase(Ease::InBack));
    s.SetAutoKill(false).Pause();
    _sequence = s;
}

void UIMovesLeftWarning::OnEnable() {
    _subscriptions += LevelData::MoveCountUpdated.Subscribe([this](int n) { MoveCountUpdated(n); });
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) {
        // Leaving play, by a win, a loss or a return to the menu, sends the warning away early.
        if (s != GameState::InGame) Leave();
    });
}

void UIMovesLeftWarning::OnDisable() { _subscriptions.Clear(); }

void UIMovesLeftWarning::OnDestroy() {
    if (_sequence) _sequence.Kill();
    if (_leave) _leave.Kill();
}

// Only an exact match during play shows the warning. With a trigger of 5, the update to 5 slides
// it in; an update to 4 while it is still out changes the text and sends it back, and when it is
// already at rest nothing moves.
void UIMovesLeftWarning::MoveCountUpdated(int moveCount) {
    if (GameManager::CurrentState() == GameState::InGame && moveCount == triggerMoveCount && _sequence) {
        // A slide away still in progress would fight the restarted sequence over the same
        // position.
        if (_leave) _leave.Kill();
        SetCount(moveCount);
        _sequence.Restart();
        return;
    }
    // The count it announced is no longer true (a fast tap, a restart): it says the new one
    // while it slides away at once.
    if (IsOut()) SetCount(moveCount);
    Leave();
}

void UIMovesLeftWarning::SetCount(int moveCount) {
    if (!text) return;
    moveCount = std::max(0, moveCount);
    // Only 1 takes the singular; 0, and any negative count clamped to it, reads "0 moves left!".
    text->SetText(moveCount == 1 ? std::string("1 move left!") : fmt::format("{0} moves left!", moveCount));
}

// Any height other than exactly 0 counts as out, including partway through a slide. Both ways back
// end at y 0, so the test turns false once the strip has arrived.
bool UIMovesLeftWarning::IsOut() const {
    return _rectTransform && _rectTransform->anchoredPosition().y != 0;
}

void UIMovesLeftWarning::Leave() {
    // A slide away that is already running is left alone, so repeated move updates do not keep
    // restarting it.
    if (!_rectTransform || !_sequence || !IsOut() || _leave) return;
    // Paused rather than killed, since the same sequence is restarted for the next warning.
    _sequence.Pause();
    _leave = Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {_baseAnchoredPosition.x, 0}, leaveDuration)
                 .SetEase(Ease::InBack);
    // Clears the handle so that the guard above lets a later call start a new slide.
    _leave.OnComplete([this] { _leave = Tween(); });
}

namespace {

// "Blue, Default" style card identities: {"type": "Default", "value": "Blue"}.
void ReadSprites(CardDataToObjectiveSprite& map, Orbel::UI::FieldReader& f) {
    if (!f.Has("sprites")) return;
    const nlohmann::json& list = f.fields()["sprites"];
    // The list is taken from the raw fields instead of through Read, so it has to be marked as
    // read by hand.
    f.MarkRead("sprites");
    if (!list.is_array()) {
        f.Error("sprites", "expected an array of {\"type\": kind, \"value\": colour, \"sprite\": name}");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& e = list[i];
        // Names the entry in error messages: a bad type in the third entry is reported at
        // sprites[2].type.
        const std::string where = "sprites[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("sprite") || !e["sprite"].is_string()) {
            f.Error(where, "expected {\"type\": kind, \"value\": colour, \"sprite\": name}");
            // A bad entry is reported and skipped, and the rest of the list is still read.
            continue;
        }
        // Type and value are optional; one that is left out keeps CardData's default. One that is
        // present but unknown drops the entry, so a half-parsed key does not get into the map.
        CardData key;
        if (e.contains("type")) {
            if (!e["type"].is_string() || !TryParseCardType(e["type"].get<std::string>(), key.type)) {
                f.Error(where + ".type", "expected a card kind name, like \"Default\" or \"Bomb\"");
                continue;
            }
        }
        if (e.contains("value")) {
            if (!e["value"].is_string() || !TryParseCardValue(e["value"].get<std::string>(), key.value)) {
                f.Error(where + ".value", "expected a card colour name, like \"Blue\" or \"None\"");
                continue;
            }
        }
        // Add replaces equal keys, so of two entries for the same card the later one counts.
        map.Add(key, e["sprite"].get<std::string>());
    }
}

}  // namespace

void RegisterObjectivesReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<ObjectiveUI>("ObjectiveUI", [](ObjectiveUI& o, FieldReader& f) {
        f.ReferenceComponent("image", o.image);
        f.ReferenceComponent("amountText", o.amountText);
        f.ReferenceComponent("checkmark", o.checkmark);
        f.ReferenceComponent("mark", o.mark);
    });
    ComponentReaders::Register<ObjectivesUI>("ObjectivesUI", [](ObjectivesUI& o, FieldReader& f) {
        f.Read("initialPosition", o.initialPosition);
        f.Read("middlePosition", o.middlePosition);
        f.Read("finalPosition", o.finalPosition);
        f.Read("initialToMiddleDuration", o.initialToMiddleDuration);
        f.Read("middleToFinalDuration", o.middleToFinalDuration);
        f.ReferenceComponent("background", o.background);
        f.ReferenceComponent("objBackground", o.objBackground);
        f.ReferenceComponent("homeButton", o.homeButton);
        f.ReferenceComponent("replayButton", o.replayButton);
        f.ReferenceComponent("moveCountText", o.moveCountText);
        f.ReferenceComponents("objectiveUIs", o.objectiveUIs);
        ReadSprites(o.cardDataToObjectiveSprite, f);
    });
    ComponentReaders::Register<UIMovesLeftWarning>("UIMovesLeftWarning", [](UIMovesLeftWarning& w, FieldReader& f) {
        f.Read("triggerMoveCount", w.triggerMoveCount);
        f.Read("middlePosition", w.middlePosition);
        f.Read("initialToMiddleDuration", w.initialToMiddleDuration);
        f.Read("middleToFinalDuration", w.middleToFinalDuration);
        f.Read("leaveDuration", w.leaveDuration);
        f.ReferenceComponent("text", w.text);
    });
}

// Tells where the panel will be on screen once the intro is over, even while it is still moving,
// by shifting its present rectangle by the distance left to travel. Gives an empty rectangle
// before Awake has found the rect.
Orbel::UI::Rect ObjectivesUI::RestingScreenRect() const {
    if (!_rectTransform) return {};
    Orbel::UI::Rect r = _rectTransform->screenRect();
    const Orbel::UI::RectTransform* parent = _rectTransform->parentRect();
    // Anchored positions are in the parent's units, so the distance is scaled to screen units.
    // With finalPosition -100, a current y of 300 and a scale of 2, the rectangle moves by -800;
    // once the panel rests there the shift is 0.
    const float scale = parent ? parent->lossyScale().y : _rectTransform->canvasScale();
    r.y += (finalPosition - _rectTransform->anchoredPosition().y) * scale;
    return r;
}
