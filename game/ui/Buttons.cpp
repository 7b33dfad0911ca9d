/*
 * Connects the interface's buttons to the game's events. A labelled button finds its text in
 * Awake, a gate switches a list of buttons on and off as levels end and load, and the win page's
 * button picks between continuing and going home. The last two hold their event subscriptions from
 * OnEnable until OnDisable clears them. The readers registered at the end let page documents name
 * these components.
 */
#include "ui/Buttons.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;

void ButtonWithText::Awake() {
    UI::Button::Awake();
    _text = gameObject()->GetComponent<UI::Text>();
    // A label on the button's own object wins over one further down. With neither, _text stays
    // null and SetText does nothing.
    if (!_text) _text = gameObject()->GetComponentInChildren<UI::Text>();
    if (!_text) Log::Error("No text label found in {0} or any of its children.", gameObject()->name());
}

void ButtonWithText::SetText(const std::string& s) {
    if (_text) _text->SetText(s);
}

void InGameButtonsGate::OnEnable() {
    _subscriptions += LevelController::LevelClearStart.Subscribe([this] { SetOpen(false); });
    _subscriptions += LevelData::MoveCountUpdated.Subscribe([this](int movesLeft) {
        // Running out of moves counts only during play, so a move count announced in another state
        // leaves the gate as it is.
        if (movesLeft <= 0 && GameManager::CurrentState() == GameState::InGame) SetOpen(false);
    });
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData*) { SetOpen(true); });
}

void InGameButtonsGate::OnDisable() { _subscriptions.Clear(); }

void InGameButtonsGate::SetOpen(bool open) {
    _open = open;
    for (UI::Button* b : buttons)
        if (b) b->SetInteractable(open);
}

bool EndGameContinueOrHomeButton::HasNextLevel() {
    LevelManager* manager = LevelManager::Instance();
    LevelData* level = LevelManager::CurrentLevelData();
    if (!manager || !manager->uniqueLevels) return false;
    // With a current level at index 4, entry 5 is looked up. Without one, the -1 here and the +1
    // below cancel out, so the lookup uses GlobalLevelIndex() itself.
    const int index = level ? manager->GetIndex(level) : LevelManager::GlobalLevelIndex() - 1;
    return manager->uniqueLevels->GetLevelData(index + 1) != nullptr;
}

void EndGameContinueOrHomeButton::OnButtonClick() {
    // Asks the same question as the label does, so the event raised matches the word shown.
    if (HasNextLevel())
        EndGameContinueButton::OnButtonClick();
    else
        GoHomeButton::Clicked.In(scene()).Raise();
}

void EndGameContinueOrHomeButton::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState state) {
        if (state != GameState::EndWin) return;
        if (auto* labelled = dynamic_cast<ButtonWithText*>(_button)) labelled->SetText(HasNextLevel() ? "Continue" : "Home");
    });
}

void EndGameContinueOrHomeButton::OnDisable() { _subscriptions.Clear(); }

void RegisterButtonReaders() {
    using namespace Orbel::UI;
    ComponentReaders::RegisterOnButton<EndGameContinueButton>("EndGameContinueButton");
    ComponentReaders::RegisterOnButton<EndGameContinueOrHomeButton>("EndGameContinueOrHomeButton");
    ComponentReaders::RegisterOnButton<EndGameRestartButton>("EndGameRestartButton");
    ComponentReaders::RegisterOnButton<KeepPlayingButton>("KeepPlayingButton");
    ComponentReaders::RegisterOnButton<GoHomeButton>("GoHomeButton");
    ComponentReaders::RegisterOnButton<InGameRestartButton>("InGameRestartButton");
    ComponentReaders::Register<ButtonWithText, Button>("ButtonWithText");
    ComponentReaders::Register<InGameButtonsGate>(
        "InGameButtonsGate", [](InGameButtonsGate& g, FieldReader& f) { f.ReferenceComponents("buttons", g.buttons); });
}
