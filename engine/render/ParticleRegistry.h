#pragma once
// A list of the enabled components of one kind (particle systems, trails, sprites, world text),
// so the drawing pass reads them without walking the scene. Removal swaps with the last entry:
// O(1), and a thousand entries cost nothing to keep.
#include <vector>

namespace Orbel {

template <typename T>
class ParticleRegistry {
public:
    static const std::vector<T*>& Active() { return List(); }

    static void Add(T* item, int& slot) {
        if (slot >= 0) return;
        auto& list = List();
        slot = static_cast<int>(list.size());
        list.push_back(item);
    }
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
        static std::vector<T*> list;
        return list;
    }
};

}  // namespace Orbel
