#include "ui/WholeCellList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/RectTransform.h"
#include "ui/InterfaceComponents.h"

using namespace Orbel;

float WholeCellList::FittedHeight(float available) const {
    // At the list's end (where the first level waits) the view holds the end padding, whole
    // cells with their gaps, and one more gap at the top: no part of the next cell.
    const float spacing = list ? list->spacing : 0;
    const float padding = list ? list->paddingEnd : 0;
    const float pitch = cellSize + spacing;
    if (pitch <= 0) return available;
    const int cells = std::max(1, static_cast<int>(std::floor((available - padding) / pitch)));
    return std::min(available, cells * pitch + padding);
}

void WholeCellList::Start() {
    _rect = gameObject()->GetComponent<UI::RectTransform>();
    if (Transform* parent = transform()->parent()) _parent = parent->gameObject()->GetComponent<UI::RectTransform>();
    if (_rect) _authoredSize = _rect->sizeDelta();
    Fit();
}

void WholeCellList::LateUpdate() {
    Fit();
}

void WholeCellList::Fit() {
    // Only a list stretched over its parent's height has room to give back.
    if (!_rect || !_parent || _rect->anchorMin().y != 0 || _rect->anchorMax().y != 1) return;
    const float available = _parent->rect().height + _authoredSize.y;
    if (available == _fittedFor) return;
    _fittedFor = available;
    _rect->SetSizeDelta({_authoredSize.x, _authoredSize.y - (available - FittedHeight(available))});
}

void RegisterWholeCellListReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<WholeCellList>("WholeCellList", [](WholeCellList& w, FieldReader& f) {
        f.ReferenceComponent("list", w.list);
        f.Read("cellSize", w.cellSize);
    });
}
