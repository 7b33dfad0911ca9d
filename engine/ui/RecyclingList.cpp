/*
 * Shows a long list with only as many cell views as the viewport needs. ReloadData asks the data
 * source for the count and sizes and turns them into running offsets; UpdateVisible searches these
 * for the visible range and asks the data source for the views it lacks. Views go from _active to
 * _leaving when they scroll out, and from there either back into use or, switched off, into _pool.
 * Sizes and offsets are cached, so changed data needs another ReloadData.
 */
#include "engine/ui/RecyclingList.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Orbel::UI {

ScrollRect* RecyclingList::scrollRect() const {
    return gameObject() ? gameObject()->GetComponent<ScrollRect>() : nullptr;
}

// Horizontal only when the scroll rect allows horizontal and not vertical movement; both, neither
// or no scroll rect count as vertical.
bool RecyclingList::vertical() const {
    ScrollRect* s = scrollRect();
    return !s || s->vertical || !s->horizontal;
}

void RecyclingList::Awake() {}

float RecyclingList::ViewLength() const {
    ScrollRect* s = scrollRect();
    RectTransform* v = s ? s->viewRect() : nullptr;
    if (!v) return 0;
    Vector2 size = v->rect().size();
    return vertical() ? size.y : size.x;
}

// Grows towards the end of the list on both axes. Content moves up in a vertical list but left in
// a horizontal one, hence the sign: x = -120 is position 120.
float RecyclingList::scrollPosition() const {
    ScrollRect* s = scrollRect();
    if (!s || !s->content) return 0;
    Vector2 p = s->content->anchoredPosition();
    return vertical() ? p.y : -p.x;
}

// Does not clamp; ReloadData and JumpToDataIndex pass positions already within ScrollSize.
void RecyclingList::SetScrollPosition(float position) {
    ScrollRect* s = scrollRect();
    if (!s || !s->content) return;
    Vector2 p = s->content->anchoredPosition();
    if (vertical())
        p.y = position;
    else
        p.x = -position;
    s->content->SetAnchoredPosition(p);
    UpdateVisible(false);
}

float RecyclingList::ScrollSize() const {
    float total = _offsets.empty() ? 0 : _offsets.back();
    return std::max(0.0f, total - ViewLength());
}

float RecyclingList::GetCellOffset(int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= _count) return 0;
    return _offsets[static_cast<size_t>(dataIndex)];
}

// Does not take the view out of the list it came from: the caller must clear that list, or the
// view would be in two at once.
void RecyclingList::Recycle(CellView* view) {
    view->_active = false;
    view->gameObject()->SetActive(false);
    _pool.push_back(view);
}

void RecyclingList::ReloadData(float scrollPositionFactor) {
    for (CellView* v : _active) Recycle(v);
    _active.clear();
    _count = _dataSource ? std::max(0, _dataSource->GetNumberOfCells(*this)) : 0;
    _sizes.assign(static_cast<size_t>(_count), 0);
    _offsets.assign(static_cast<size_t>(_count) + 1, 0);
    // With paddingStart 10, two cells of 50, spacing 5 and paddingEnd 10, the offsets become 10
    // and 65, and the extra last entry is the total length, 65 + 50 + 10 = 125.
    float at = paddingStart;
    for (int i = 0; i < _count; ++i) {
        float size = std::max(0.0f, _dataSource->GetCellViewSize(*this, i));
        _sizes[static_cast<size_t>(i)] = size;
        _offsets[static_cast<size_t>(i)] = at;
        at += size + (i + 1 < _count ? spacing : 0);
    }
    _offsets[static_cast<size_t>(_count)] = at + paddingEnd;
    if (ScrollRect* s = scrollRect(); s && s->content) {
        s->StopMovement();
        s->content->SetSizeWithCurrentAnchors(vertical() ? 1 : 0, _offsets.back());
    }
    _first = _last = -1;
    float factor = std::clamp(scrollPositionFactor, 0.0f, 1.0f);
    SetScrollPosition(factor * ScrollSize());
    // The call above returns early when position and view length are unchanged, as on a reload at
    // the top, so the emptied list needs a forced pass to fill again.
    UpdateVisible(true);
}

void RecyclingList::RefreshActiveCellViews() {
    for (CellView* v : _active) v->RefreshCellView();
}

// scrollerOffset is a fraction of the view and cellOffset a fraction of the cell. For a cell of
// 100 at offset 1000 in a view of 400, 0.5 and 0.5 give 1000 - 200 + 50 = 850, which centres the
// cell.
void RecyclingList::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing) {
    if (_count == 0) return;
    dataIndex = std::clamp(dataIndex, 0, _count - 1);
    float size = _sizes[static_cast<size_t>(dataIndex)];
    if (useSpacing && cellOffset != 0) size += spacing;
    float target =
        _offsets[static_cast<size_t>(dataIndex)] - scrollerOffset * ViewLength() + cellOffset * size;
    target = std::clamp(target, 0.0f, ScrollSize());
    if (ScrollRect* s = scrollRect()) s->StopMovement();
    SetScrollPosition(target);
    UpdateVisible(true);
}

// Reuses a view with the same template name before making one. Views in _leaving come first
// because they are still switched on; those in _pool must be activated. Returns null when the
// template has no cell view.
CellView* RecyclingList::GetCellView(const Template& cellTemplate) {
    auto take = [&](std::vector<CellView*>& from, bool activate) -> CellView* {
        for (size_t i = from.size(); i-- > 0;) {
            CellView* v = from[i];
            if (v->_identifier != cellTemplate.name) continue;
            from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
            if (activate) v->gameObject()->SetActive(true);
            return v;
        }
        return nullptr;
    };
    if (CellView* v = take(_leaving, false)) return v;
    if (CellView* v = take(_pool, true)) return v;
    ScrollRect* s = scrollRect();
    Transform* parent = s && s->content ? s->content->transform() : transform();
    GameObject* instance = scene().Instantiate(cellTemplate, parent);
    CellView* view = instance ? instance->GetComponent<CellView>() : nullptr;
    if (!view) {
        // Reported once per template name, as the same cell may be asked for again on later
        // scrolls.
        if (std::find(_reported.begin(), _reported.end(), cellTemplate.name) == _reported.end()) {
            _reported.push_back(cellTemplate.name);
            Log::Error(
                "The list's cell template '{0}' has no cell view on its root object: the cell stays empty.",
                cellTemplate.name);
        }
        if (instance) scene().Destroy(instance);
        return nullptr;
    }
    view->_identifier = cellTemplate.name;
    if (!instance->GetComponent<RectTransform>()) instance->AddComponent<RectTransform>();
    return view;
}

CellView* RecyclingList::GetCellViewAtDataIndex(int dataIndex) const {
    for (CellView* v : _active)
        if (v->dataIndex == dataIndex) return v;
    return nullptr;
}

void RecyclingList::PlaceView(CellView* view, int dataIndex) {
    auto* r = view->gameObject()->GetComponent<RectTransform>();
    if (!r) return;
    float offset = _offsets[static_cast<size_t>(dataIndex)];
    float size = _sizes[static_cast<size_t>(dataIndex)];
    // Anchored to the content's top edge and stretched across its width, so the size delta is 0 in
    // x and the offset runs downwards as negative y. The horizontal case does the same from the
    // left edge.
    if (vertical()) {
        r->SetAnchors({0, 1}, {1, 1});
        r->SetPivot({0.5f, 1});
        r->SetSizeDelta({0, size});
        r->SetAnchoredPosition({0, -offset});
    } else {
        r->SetAnchors({0, 0}, {0, 1});
        r->SetPivot({0, 0.5f});
        r->SetSizeDelta({size, 0});
        r->SetAnchoredPosition({offset, 0});
    }
}

void RecyclingList::UpdateVisible(bool force) {
    float pos = scrollPosition();
    float view = ViewLength();
    if (!force && pos == _lastPosition && view == _lastViewLength) return;
    _lastPosition = pos;
    _lastViewLength = view;

    int first = -1, last = -1;
    if (_count > 0 && view > 0) {
        auto begin = _offsets.begin(), end = _offsets.begin() + _count;
        // The last cell starting at or before pos, and below it the last one starting before the
        // view's end. With offsets 10, 65, 120, cells of 50, pos 62 and view 50, this gives 0 and
        // 1; cell 0 ends at 60, so the loop moves first to 1.
        first = std::max(0, static_cast<int>(std::upper_bound(begin, end, pos) - begin) - 1);
        last = static_cast<int>(std::lower_bound(begin, end, pos + view) - begin) - 1;
        last = std::clamp(last, first, _count - 1);
        // A cell wholly above the view (when pos sits in the spacing after it) is not shown.
        while (first < last &&
               _offsets[static_cast<size_t>(first)] + _sizes[static_cast<size_t>(first)] <= pos)
            ++first;
    }
    _first = first;
    _last = last;

    // Views that scrolled out wait in _leaving, so the cells scrolling in take them over
    // without switching any object off and on.
    for (size_t i = _active.size(); i-- > 0;) {
        // Walks backwards so that erasing an entry does not skip the next one.
        CellView* v = _active[i];
        if (v->dataIndex < first || v->dataIndex > last || first < 0) {
            v->_active = false;
            _leaving.push_back(v);
            _active.erase(_active.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (first >= 0 && _dataSource) {
        for (int index = first; index <= last; ++index) {
            if (GetCellViewAtDataIndex(index)) continue;
            CellView* v = _dataSource->GetCellView(*this, index, index);
            if (!v) continue;
            // The data source may return a view without going through GetCellView; taking it off
            // both lists keeps it from being recycled below or handed out twice.
            std::erase(_leaving, v);
            std::erase(_pool, v);
            if (!v->gameObject()->activeSelf()) v->gameObject()->SetActive(true);
            v->dataIndex = index;
            v->cellIndex = index;
            v->_active = true;
            _active.push_back(v);
            PlaceView(v, index);
        }
    }
    // Views no incoming cell took over are switched off only now.
    for (CellView* v : _leaving) Recycle(v);
    _leaving.clear();
}

// Catches content moved by the scroll rect or by layout; when neither position nor view length
// changed, it costs one comparison.
void RecyclingList::LateUpdate() {
    UpdateVisible(false);
}

}  // namespace Orbel::UI
