#pragma once
// The interface bookkeeping of one scene: the elements and layout groups waiting for a
// recompute, the scene's canvases and safe areas, and the screen size the layouts were last
// fitted to. The scene owns it (its first interface element makes it). It brings every layout
// up to date at the end of each frame, so transforms, hit tests and the drawing pass all see
// the frame's final layout; a query on a dirty element brings it up to date at once.
#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"

namespace Orbel::UI {

class Canvas;
class LayoutGroup;
class RectTransform;
class SafeArea;
class Screen;

class InterfaceLayoutSystem : public SceneSystem {
public:
    explicit InterfaceLayoutSystem(Scene& scene);
    // The system of `scene`, made on first use.
    static InterfaceLayoutSystem& Of(Scene& scene) { return scene.GetOrAddSystem<InterfaceLayoutSystem>(); }

    // Lays out every dirty interface tree of the scene.
    void OnEndFrame() override { Flush(); }
    // Recomputes every dirty element (and rebuilds dirty layout groups) of the scene now.
    void Flush();

    // The screen the scene's root canvases cover.
    Screen& screen() const { return _screen; }
    // Grows whenever a placement of the scene is recomputed or marked dirty.
    uint64_t version() const { return _version; }
    // Element placements recomputed so far (for tests and benchmarks).
    uint64_t recomputeCount() const { return _recomputeCount; }
    // The scene's enabled canvases, in the order they were switched on.
    // Warning: the lists change as canvases are made, switched or destroyed; do not keep an
    // iterator or pointer across anything that can do so.
    const std::vector<Canvas*>& enabledCanvases() const { return _enabledCanvases; }
    // Every canvas of the scene, on or off, in the order they were made.
    const std::vector<Canvas*>& allCanvases() const { return _allCanvases; }

private:
    friend class Canvas;
    friend class LayoutGroup;
    friend class RectTransform;
    friend class SafeArea;

    void AddDirty(RectTransform* r);
    void RemoveRect(RectTransform* r);
    void AddDirty(LayoutGroup* g);
    void RemoveGroup(LayoutGroup* g);
    // Rebuilds the groups that asked for it; true when any was rebuilt.
    bool RebuildDirtyGroups();

    Screen& _screen;
    std::vector<RectTransform*> _dirtyRects;
    std::vector<RectTransform*> _rectWork;  // the batch being recomputed
    std::vector<LayoutGroup*> _dirtyGroups;
    std::vector<LayoutGroup*> _groupWork;
    std::vector<Canvas*> _enabledCanvases;
    std::vector<Canvas*> _allCanvases;
    std::vector<SafeArea*> _safeAreas;
    uint64_t _version = 1;
    uint64_t _recomputeCount = 0;
    uint64_t _canvasSerial = 0;
    uint64_t _screenVersionSeen = 0;
    bool _flushing = false;
};

}  // namespace Orbel::UI
