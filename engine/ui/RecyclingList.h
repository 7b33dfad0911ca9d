#pragma once
// A recycling list on a scroll view: a data source gives the number of cells, the size of each
// and a cell view bound to a data index. Only the cells in view exist; as they scroll out,
// their views go back to a pool and are rebound to the cells scrolling in, so a list of any
// length holds at most the views that fit plus two, and scrolling allocates nothing.
//
// The list lies along its scroll view's axis (vertical by default: data index 0 at the top).
// It expects the scroll view's content to be anchored at the viewport's top (or left) edge;
// it sets the content's length itself.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace Orbel::UI {

class RecyclingList;
class ScrollRect;
class RectTransform;

// Base of a list's cell views (put on the root of the cell template).
class CellView : public Component {
public:
    int dataIndex = -1;  // the item it was last bound to (-1 before the first)
    int cellIndex = -1;  // as passed to GetCellView
    // The template the view was made from.
    const std::string& cellIdentifier() const { return _identifier; }
    // Shown in the list rather than waiting in the pool.
    bool active() const { return _active; }
    // Re-reads what the view shows for its data index (called by RefreshActiveCellViews).
    virtual void RefreshCellView() {}
    // What the bound item is known by outside the list (a level cell: its level index), for
    // scripts that pick a cell; the data index unless a cell says otherwise.
    virtual int ItemKey() const { return dataIndex; }
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class RecyclingList;
    std::string _identifier;
    bool _active = false;
};

class IRecyclingListDataSource {
public:
    virtual ~IRecyclingListDataSource() = default;
    // How many items the list shows.
    virtual int GetNumberOfCells(RecyclingList& list) = 0;
    // An item's length along the list, canvas units.
    virtual float GetCellViewSize(RecyclingList& list, int dataIndex) = 0;
    // A view (from list.GetCellView) filled for the data index; none to leave the cell empty.
    virtual CellView* GetCellView(RecyclingList& list, int dataIndex, int cellIndex) = 0;
};

class RecyclingList : public Component {
public:
    // Not owned. Warning: the source must outlive the list or be cleared first; the list asks
    // it again on every ReloadData and scroll.
    IRecyclingListDataSource* dataSource() const { return _dataSource; }
    void SetDataSource(IRecyclingListDataSource* source) { _dataSource = source; }

    // Gap between cells and room before the first and after the last, canvas units.
    float spacing = 0;
    float paddingStart = 0;
    float paddingEnd = 0;

    // Asks the data source again for the count and sizes, and shows the cells at the scroll
    // position `scrollPositionFactor` (0 = start, 1 = end) of the new range.
    void ReloadData(float scrollPositionFactor = 0);
    // Each view in view re-reads its cell (RefreshCellView).
    void RefreshActiveCellViews();
    // Scrolls at once so that the cell's leading edge (plus cellOffset of its size) sits at
    // scrollerOffset of the viewport's length from the viewport's leading edge, clamped to the
    // scroll range; the scroll view stops.
    void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0,
                         bool useSpacing = true);

    // A view made from `cellTemplate`: a pooled one when there is one, else a new instance
    // under the content. None (with an error) when the template's root has no CellView.
    // The list owns its views (children of the content); do not destroy one yourself.
    CellView* GetCellView(const Template& cellTemplate);

    // The count from the last ReloadData.
    int numberOfCells() const { return _count; }
    // Scroll position along the axis, canvas units from the start (0 .. ScrollSize()).
    float scrollPosition() const;
    void SetScrollPosition(float position);
    float ScrollSize() const;  // content length beyond the viewport (0 when it fits)
    // Leading edge of a cell from the content's start.
    float GetCellOffset(int dataIndex) const;
    // The first and last data index in view (-1 when none).
    int startDataIndex() const { return _first; }
    int endDataIndex() const { return _last; }
    // Views shown now, and every view made (shown plus pooled).
    const std::vector<CellView*>& activeCellViews() const { return _active; }
    int totalCellViews() const { return static_cast<int>(_active.size() + _pool.size()); }
    // The shown view bound to a data index; none when it is out of view.
    CellView* GetCellViewAtDataIndex(int dataIndex) const;

    // The scroll view on the same object, and whether it scrolls up and down.
    ScrollRect* scrollRect() const;
    bool vertical() const;

    void Awake() override;
    // Swaps views in and out for the frame's scroll position.
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }

private:
    void UpdateVisible(bool force);
    float ViewLength() const;
    void PlaceView(CellView* view, int dataIndex);
    void Recycle(CellView* view);

    IRecyclingListDataSource* _dataSource = nullptr;
    int _count = 0;
    std::vector<float> _offsets;  // leading edge of each cell, then the total length
    std::vector<float> _sizes;
    std::vector<CellView*> _active;
    std::vector<CellView*> _pool;
    std::vector<CellView*> _leaving;
    std::vector<std::string> _reported;  // templates without a cell view, reported once
    int _first = -1, _last = -1;
    float _lastPosition = -1e30f;
    float _lastViewLength = -1;
};

}  // namespace Orbel::UI
