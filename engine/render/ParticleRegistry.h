#pragma once
// A list of the enabled components of one kind (particle systems, trails, sprites, world text),
// so the drawing pass reads them without walking the scene. Removal swaps with the last entry:
// O(1), and a thousand entries cost nothing to keep.
#include <vector>

namespace Orbel {

template <typename T>
class ParticleRegistry {
public:
    // Every enabled one, of every scene, in no set order.
    // Warning: Add and Remove reorder the list; do not keep an iterator across them.
    static const std::vector<T*>& Active() { return List(); }

    // Registers `item` and records its index in `slot` (nothing when already registered).
    // Warning: `slot` must be the item's own `_registrySlot`, which Remove rewrites for the
    // entry it moves; an item must be removed before it is destroyed.
    static void Add(T* item, int& slot) {
        if (slot >= 0) return;
        auto& list = List();
        slot = static_cast<int>(list.size());
        list.push_back(item);
    }
    // Unregisters the item at `slot` and sets it to -1 (nothing when already -1).
    static void Remove(int& slot) {
        if (slot < 0) return;
        auto& list = List();
        T* last = list.back();
        list[static_cast<size_t>(slot)] = last;
        last->_registrySlot = slot;
        list.pop_back();
        slot = -1;
    }

private:
    static std::vector<T*>& List() {
        thread_local std::vector<T*> list;  // of this thread's scenes
        return list;
    }
};

}  // namespace Orbel
