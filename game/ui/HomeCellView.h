#pragma once
// A visible cell of the home screen's level list: the level number and its stars, or a lock
// when the level is not unlocked yet (then the cell ignores taps). Views are recycled as the
// list scrolls; SetData rebinds one to another entry and detaches it from the previous one, so
// an entry never drives a stale view.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/RecyclingList.h"

namespace Orbel::UI {
class Button;
class Image;
class Text;
}  // namespace Orbel::UI
class HomeCellData;
class UIStarsView;

class HomeCellView : public Orbel::UI::CellView {
public:
    using CellViewSelectedDelegate = std::function<void(Orbel::UI::CellView*)>;

    Orbel::UI::Button* selectButton = nullptr;
    Orbel::UI::Image* selfImage = nullptr;
    std::string selectedSprite;
    std::string unselectedSprite;
    // Background colours while selected and not; the selected look is also a ring around it.
    Orbel::Color selectedColor = Orbel::Color::White();
    Orbel::Color unselectedColor = Orbel::Color::White();
    // Background colour of a locked level.
    Orbel::Color lockedColor = Orbel::Color::White();
    Orbel::UI::Image* selectedImage = nullptr;
    Orbel::UI::Image* lockImage = nullptr;
    Orbel::UI::Text* levelNumberText = nullptr;
    UIStarsView* starsView = nullptr;
    // Told this view when the cell is tapped.
    CellViewSelectedDelegate Selected;

    void SetData(HomeCellData* data);
    HomeCellData* data() const { return _data; }
    void RefreshCellView() override;
    // Scripts pick a level cell by its level's catalogue index.
    int ItemKey() const override;
    void SelectedChanged(bool selected);
    void OnButtonClick();
    // The same as a tap.
    void FakeClick() { OnButtonClick(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void HookButton();
    std::string _unselectedSprite;
    std::string _name;
    HomeCellData* _data = nullptr;
    bool _locked = false;
    Orbel::Subscription _click;
};
