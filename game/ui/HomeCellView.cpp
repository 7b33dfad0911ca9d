/*
 * Binds a recycled list cell to one level entry and draws it. SetData moves the entry's
 * SelectedChanged callback to this view, then refreshes everything; later selection changes come
 * through that callback and touch only the ring and the background. Taps go the other way, from
 * the button to the Selected delegate, which gets this view.
 */
#include "ui/HomeCellView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "ui/HomeCellData.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIStarsView.h"

void HomeCellView::Awake() {
    HookButton();
}

void HomeCellView::HookButton() {
    // Runs from both Awake and SetData, since the button may be assigned after Awake; the active
    // check keeps one tap from being reported twice.
    if (selectButton && !_click.active()) _click = selectButton->onClick.Subscribe([this] { OnButtonClick(); });
}

void HomeCellView::OnDestroy() {
    _click.Reset();
    // The entry's callback captures this view, so it must be dropped before the view goes away.
    if (_data) _data->SelectedChanged = nullptr;
    _data = nullptr;
}

void HomeCellView::SetData(HomeCellData* data) {
    HookButton();
    // The old entry has to be released before _data is overwritten, or it would go on recolouring
    // this cell for a level no longer shown here.
    if (_data && _data != data) _data->SelectedChanged = nullptr;
    _data = data;
    if (_data) _data->SelectedChanged = [this](bool selected) { SelectedChanged(selected); };
    _unselectedSprite = unselectedSprite;
    if (_data) {
        // Named after its level ("Level12"), so scripts and traces tell the cells apart.
        _name.assign("Level");
        _name.append(_data->numberText);
        // Comparing first avoids renaming the object when the same level is bound again.
        if (gameObject()->name() != _name) gameObject()->SetName(_name);
    }
    RefreshCellView();
}

void HomeCellView::RefreshCellView() {
    CellView::RefreshCellView();
    if (!_data) return;
    // Must be set before the SelectedChanged call at the end, which picks the background colour by
    // it. Both branches below set every part, because a recycled cell still carries the look of
    // its previous level.
    _locked = !_data->IsUnlocked();
    if (!_locked) {
        if (selectButton) selectButton->SetInteractable(true);
        if (lockImage) lockImage->SetEnabled(false);
        if (levelNumberText) {
            levelNumberText->SetEnabled(true);
            if (levelNumberText->text() != _data->numberText) levelNumberText->SetText(_data->numberText);
        }
        if (starsView) starsView->UpdateStars(_data->StarCount());
    } else {
        if (selectButton) selectButton->SetInteractable(false);
        if (lockImage) lockImage->SetEnabled(true);
        if (levelNumberText) levelNumberText->SetEnabled(false);
        if (starsView) starsView->Hide();
    }
    SelectedChanged(_data->Selected());
}

int HomeCellView::ItemKey() const {
    // An unbound cell has no level, so it answers with its place in the list.
    return _data ? _data->LevelIndex : dataIndex;
}

void HomeCellView::SelectedChanged(bool selected) {
    if (selectedImage) selectedImage->SetEnabled(selected);
    if (selfImage) {
        // With neither sprite given, the image keeps the one it already has. With only one given,
        // the other state sets an empty sprite.
        if (!selectedSprite.empty() || !_unselectedSprite.empty())
            selfImage->SetSprite(selected ? selectedSprite : _unselectedSprite);
        // Locked outranks selected: a locked cell keeps lockedColor even while its ring is shown.
        selfImage->SetColor(_locked ? lockedColor : (selected ? selectedColor : unselectedColor));
    }
}

void HomeCellView::OnButtonClick() {
    // A locked cell's button is not interactable, so this only runs for an unlocked level.
    if (Selected) Selected(this);
}

void RegisterHomeCellViewReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<HomeCellView>("HomeCellView", [](HomeCellView& v, FieldReader& f) {
        f.ReferenceComponent("selectButton", v.selectButton);
        f.ReferenceComponent("selfImage", v.selfImage);
        f.Read("selectedSprite", v.selectedSprite);
        f.Read("unselectedSprite", v.unselectedSprite);
        f.Read("selectedColor", v.selectedColor);
        f.Read("unselectedColor", v.unselectedColor);
        f.Read("lockedColor", v.lockedColor);
        f.ReferenceComponent("selectedImage", v.selectedImage);
        f.ReferenceComponent("lockImage", v.lockImage);
        f.ReferenceComponent("levelNumberText", v.levelNumberText);
        f.ReferenceComponent("starsView", v.starsView);
    });
}
