#include "engine/render/MeshRenderer.h"

namespace Orbel {

std::vector<MeshRenderer*>& MeshRenderer::ActiveList() {
    thread_local std::vector<MeshRenderer*> list;  // of this thread's scenes
    return list;
}

void MeshRenderer::OnEnable() {
    if (_activeSlot >= 0) return;
    auto& list = ActiveList();
    _activeSlot = static_cast<int>(list.size());
    list.push_back(this);
}

void MeshRenderer::OnDisable() {
    Unregister();
}

void MeshRenderer::Unregister() {
    if (_activeSlot < 0) return;
    // Swap with the last one: removal stays O(1) with a thousand cards on the board.
    auto& list = ActiveList();
    MeshRenderer* last = list.back();
    list[static_cast<size_t>(_activeSlot)] = last;
    last->_activeSlot = _activeSlot;
    list.pop_back();
    _activeSlot = -1;
}

MeshRenderer::~MeshRenderer() {
    Unregister();
}

}  // namespace Orbel
