/*
 * Collects elements and layout groups marked dirty and settles them in batches. Flush swaps a
 * dirty list into a work list and recomputes from that, so marks made during the recompute land in
 * a fresh list for a later pass. Elements go before groups, because a rebuilt group may mark
 * elements again.
 */
#include "engine/ui/InterfaceLayoutSystem.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

InterfaceLayoutSystem::InterfaceLayoutSystem(Scene& scene) : _screen(Screen::Of(scene)) {}

void InterfaceLayoutSystem::AddDirty(RectTransform* r) {
    r->_dirty = true;
    ++_version;
    if (r->_inDirtyList) return;
    r->_inDirtyList = true;
    _dirtyRects.push_back(r);
}

void InterfaceLayoutSystem::RemoveRect(RectTransform* r) {
    if (r->_inDirtyList) std::erase(_dirtyRects, r);
    // Flush may be looping over this list by index, so the entry is blanked; erasing it would
    // shift the rest and skip one.
    std::replace(_rectWork.begin(), _rectWork.end(), r, static_cast<RectTransform*>(nullptr));
    ++_version;
}

void InterfaceLayoutSystem::AddDirty(LayoutGroup* g) {
    if (g->_rebuilding || g->_inDirtyList) return;
    g->_inDirtyList = true;
    _dirtyGroups.push_back(g);
}

void InterfaceLayoutSystem::RemoveGroup(LayoutGroup* g) {
    std::erase(_dirtyGroups, g);
    std::replace(_groupWork.begin(), _groupWork.end(), g, static_cast<LayoutGroup*>(nullptr));
}

bool InterfaceLayoutSystem::RebuildDirtyGroups() {
    if (_dirtyGroups.empty()) return false;
    _groupWork.swap(_dirtyGroups);
    bool any = false;
    for (LayoutGroup* g : _groupWork)
        if (g) g->_inDirtyList = false;
    for (size_t i = 0; i < _groupWork.size(); ++i) {
        LayoutGroup* g = _groupWork[i];
        if (g && g->gameObject() && g->isActiveAndEnabled()) {
            g->Rebuild();
            any = true;
        }
    }
    _groupWork.clear();
    return any;
}

void InterfaceLayoutSystem::Flush() {
    if (_flushing) return;
    const bool screenChanged = _screen.version() != _screenVersionSeen;
    if (!screenChanged && _dirtyRects.empty() && _dirtyGroups.empty()) return;
    _flushing = true;
    if (screenChanged) {
        _screenVersionSeen = _screen.version();
        for (SafeArea* s : _safeAreas) s->Apply();
        for (Canvas* c : _allCanvases) c->SyncRoot();
    }
    // The limit ends a cycle of elements and groups that keep marking each other; what is still
    // listed then waits for the next Flush.
    for (int pass = 0; pass < 16; ++pass) {
        if (_dirtyRects.empty()) {
            if (!RebuildDirtyGroups()) break;
            continue;
        }
        _rectWork.swap(_dirtyRects);
        for (RectTransform* r : _rectWork)
            if (r) r->_inDirtyList = false;
        for (size_t i = 0; i < _rectWork.size(); ++i) {
            RectTransform* r = _rectWork[i];
            // An element below a dirty ancestor is left to that ancestor's subtree recompute, and
            // one already settled earlier in the batch is no longer dirty.
            if (r && r->_dirty && r->gameObject() && !r->HasDirtyAncestor()) r->RecomputeSubtree();
        }
        _rectWork.clear();
        RebuildDirtyGroups();
    }
    _flushing = false;
}

}  // namespace Orbel::UI
