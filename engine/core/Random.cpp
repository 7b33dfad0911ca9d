#include "engine/core/Random.h"

#include "engine/core/Scene.h"

namespace Orbel {

void Random::Seed(int32_t seed) {
    // PCG32 initialisation (O'Neill): stream chosen from the seed as well.
    uint64_t s = static_cast<uint64_t>(static_cast<uint32_t>(seed));
    _state = 0;
    // The increment must be odd for the state to run through its full period, hence the final | 1.
    _inc = ((s * 0x9E3779B97F4A7C15ull) << 1u) | 1u;
    NextUInt();
    _state += 0x853C49E6748FEA9Bull ^ s;
    NextUInt();
}

uint32_t Random::NextUInt() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ull + _inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The state's top five bits pick the rotation. The & 31 matters when rot is 0: a shift by 32
    // would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Random::Bounded(uint32_t range) {
    // Lemire's multiply-and-reject: unbiased and the same on every platform.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * range;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < range) {
        // This is 2^32 mod range, the number of low values to reject so that each result is
        // equally likely. For range 6 it is 4, so a low of 0 to 3 draws again.
        uint32_t threshold = static_cast<uint32_t>(-range) % range;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * range;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

int32_t Random::Next() {
    return static_cast<int32_t>(Bounded(0x7FFFFFFFu));
}

int32_t Random::Next(int32_t maxExclusive) {
    if (maxExclusive <= 0) return 0;
    return static_cast<int32_t>(Bounded(static_cast<uint32_t>(maxExclusive)));
}

int32_t Random::Next(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracting in 64 bits keeps wide ranges from overflowing: INT32_MIN to INT32_MAX gives
    // 4294967295, which still fits uint32_t.
    uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + Bounded(range));
}

double Random::NextDouble() {
    // 53 random bits from two draws.
    uint64_t hi = NextUInt() >> 5;  // 27 bits
    uint64_t lo = NextUInt() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

namespace {
// The thread's source: what draws use outside any scene, and where a new scene's source starts.
Random& ThreadSource() {
    thread_local Random shared(0x5EED);
    return shared;
}
// A scene's own source, so two games side by side never take each other's draws.
struct SceneRandomSource : SceneSystem {
    explicit SceneRandomSource(Scene&) : random(ThreadSource()) {}
    Random random;
};
}  // namespace

Random& SharedRandom::Generator() {
    if (Scene* scene = Scene::Current()) return scene->GetOrAddSystem<SceneRandomSource>().random;
    return ThreadSource();
}
void SharedRandom::Seed(int32_t seed) {
    ThreadSource().Seed(seed);
    if (Scene* scene = Scene::Current()) scene->GetOrAddSystem<SceneRandomSource>().random.Seed(seed);
}
int SharedRandom::Range(int minInclusive, int maxExclusive) {
    return Generator().Next(minInclusive, maxExclusive);
}
float SharedRandom::Value() {
    // Both ends included: 2^24 + 1 evenly spaced values.
    return static_cast<float>(Generator().Next(0, (1 << 24) + 1)) / static_cast<float>(1 << 24);
}
float SharedRandom::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace Orbel
