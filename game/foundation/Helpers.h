#pragma once
// Nearest-component search and positions of components, comparers for sorting by position,
// colour alpha replacement and the immediate show/hide of a canvas group.
#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "foundation/Maths.h"

namespace Orbel::Utilities {

class Helpers {
public:
    Helpers() = delete;

    // The element of `list` whose world position is nearest to source's. On equal distances
    // the earlier element stays. The source is not skipped (callers pass a list without it);
    // null elements are. nullptr for an empty list or a missing source.
    template <typename T>
    static T* GetClosest(const Component* source, const std::vector<T*>& list) {
        if (!source) {
            Log::Error("GetClosest: source is null.");
            return nullptr;
        }
        const Vector3 from = source->transform()->position();
        float best = std::numeric_limits<float>::max();
        T* result = nullptr;
        for (T* element : list) {
            if (!element) continue;
            const float distance = Math::Distance(from, element->transform()->position());
            if (distance < best) {
                best = distance;
                result = element;
            }
        }
        return result;
    }

    // Midpoint of the two components' world positions; (0, 0, 0) with an error line when one
    // is missing.
    static Vector3 MiddlePosition(const Component* left, const Component* right);

    // Mean of the components' world positions; an empty list has no mean and gives (0, 0, 0)
    // with an error line.
    template <typename T>
    static Vector3 AveragePosition(const std::vector<T*>& components) {
        Vector3 sum(0);
        int count = 0;
        for (T* c : components) {
            if (!c) continue;
            sum += c->transform()->position();
            ++count;
        }
        if (count == 0) {
            Log::Error("Cannot get the average position of an empty list.");
            return Vector3(0);
        }
        return sum / static_cast<float>(count);
    }
};

// Three-way comparers (-1, 0, 1) on positions.
class Comparers {
public:
    Comparers() = delete;

    template <typename T>
    static int CompareByZPosition(const T* a, const T* b) {
        return Maths::CompareFloats(a->transform()->position().z, b->transform()->position().z, 0.00001f);
    }
    // Nearest z first when smallFirst, farthest first otherwise.
    static int CompareByZPosition(Vector3 a, Vector3 b, bool smallFirst = true, float tolerance = 0.00001f) {
        const int order = Maths::CompareFloats(a.z, b.z, tolerance);
        return smallFirst ? order : -order;
    }
    // On z; if equal, on y; if equal, on x.
    static int ComparePositionsZYX(Vector3 a, Vector3 b, float tolerance = 0.00001f) {
        if (int z = Maths::CompareFloats(a.z, b.z, tolerance); z != 0) return z;
        if (int y = Maths::CompareFloats(a.y, b.y, tolerance); y != 0) return y;
        return Maths::CompareFloats(a.x, b.x, tolerance);
    }
};

class Colors {
public:
    Colors() = delete;
    static Color ReplaceAlpha(Color color, float alpha) { return {color.r, color.g, color.b, alpha}; }
};

}  // namespace Orbel::Utilities
