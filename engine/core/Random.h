#pragma once
// Random numbers. `Random` is a seedable generator (PCG32 with our own range mapping), so a
// seed gives the same draws with every compiler and standard library; each level owns one.
// `SharedRandom` is the engine's global source, for draws that need no seed.
#include <cstdint>

namespace Orbel {

class Random {
public:
    // A generator seeded with `seed` (0 by default).
    Random() : Random(0) {}
    explicit Random(int32_t seed) { Seed(seed); }

    // Starts the sequence of `seed` again.
    void Seed(int32_t seed);
    // Next 32 random bits.
    uint32_t NextUInt();
    // Integer in [0, 2^31 - 1).
    int32_t Next();
    // Integer in [0, maxExclusive); 0 when maxExclusive <= 0.
    int32_t Next(int32_t maxExclusive);
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int32_t Next(int32_t minInclusive, int32_t maxExclusive);
    // Double in [0, 1).
    double NextDouble();

    // The generator's internal state (tests compare generators with it).
    uint64_t State() const { return _state; }

private:
    uint32_t Bounded(uint32_t range);
    uint64_t _state = 0;
    uint64_t _inc = 0;
};

// The engine's shared random source: the current scene's own (which starts as the thread's
// source stands when the scene first draws), the thread's outside any scene.
class SharedRandom {
public:
    // Integer in [minInclusive, maxExclusive).
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1], both ends included.
    static float Value();
    // Restarts the thread's source, and the current scene's, from `seed` (every reproducible run
    // does, see StartFreshRun).
    static void Seed(int32_t seed);
    // The shared generator itself.
    static Random& Generator();
};

}  // namespace Orbel
