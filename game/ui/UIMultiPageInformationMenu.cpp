/*
 * Steps through child pages by index. The menu initialises its pages, hooks their buttons and
 * listens to each page's own click event; a click raises the index, and ShowCurrentPage then shows
 * the page at that index and hides the rest. Opening the menu sets the index back to 0.
 */
#include "ui/UIMultiPageInformationMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"

bool UIMultiPageInformationMenuPage::HookButton() {
    // Later calls do not subscribe twice; they report whether the click is hooked. The flag is set
    // even when there is no button, so the warning comes once.
    if (_hooked) return _click.active();
    _hooked = true;
    if (!button) {
        Orbel::Log::Warning("No button found on this object {0}.", gameObject()->name());
        return false;
    }
    _click = button->onClick.Subscribe([this] { _OnButtonClick(); });
    return true;
}

void UIMultiPageInformationMenuPage::OnDestroy() {
    _click.Reset();
    UIPageFade::OnDestroy();
}

void UIMultiPageInformationMenu::Awake() {
    UIPageFade::Awake();
    // The menu is a page itself and has to be initialised before the Hide at the end of this
    // method.
    Initialize();
    std::vector<UIMultiPageInformationMenuPage*> found;
    gameObject()->GetComponentsInChildren<UIMultiPageInformationMenuPage>(found);
    _pages = found;
    for (UIMultiPageInformationMenuPage* page : _pages) {
        page->Initialize();
        page->Hide(true);
        // The button's click is passed on as the page's OnButtonClick, which the next line listens
        // to, so the menu does not handle buttons directly.
        page->HookButton();
        _pageClicks += page->OnButtonClick.Subscribe([this] { OnPageButtonClick(); });
    }
    Hide(true);
}

void UIMultiPageInformationMenu::OnDestroy() {
    _pageClicks.Clear();
    UIPageFade::OnDestroy();
}

void UIMultiPageInformationMenu::_ShowImplementation(bool immediate) {
    UIPageFade::_ShowImplementation(immediate);
    // The index may still be past the end from the last run through, so it is reset before any
    // page is shown.
    _pageIndex = 0;
    ShowCurrentPage();
}

void UIMultiPageInformationMenu::ShowCurrentPage() {
    // An index equal to the page count matches no page, so all of them are hidden.
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) {
        if (i == _pageIndex)
            _pages[i]->Show(false);
        else
            _pages[i]->Hide(false);
    }
}

void UIMultiPageInformationMenu::OnPageButtonClick() {
    ++_pageIndex;
    ShowCurrentPage();
    // With three pages the clicks take the index from 0 to 1, 2 and 3. At 3 the last page is
    // already fading out, and the menu fades with it.
    if (_pageIndex >= static_cast<int>(_pages.size())) Hide(false);
}

void RegisterInformationMenuReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIMultiPageInformationMenu, UIPageFade>("UIMultiPageInformationMenu");
    ComponentReaders::Register<UIMultiPageInformationMenuPage, UIPageFade>(
        "UIMultiPageInformationMenuPage",
        [](UIMultiPageInformationMenuPage& p, FieldReader& f) { f.ReferenceComponent("button", p.button); });
}
