#pragma once
// Shared pieces of the benchmark programs (and of the tests that count allocations): where a
// program writes its figures, and a count of every heap allocation the program makes.
//
// Include this header in exactly one source file of a program: it replaces the global
// operator new and delete.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

// $HUDDLE_BENCH_OUT/<name>.json, or next to the program when the variable is unset.
inline std::filesystem::path BenchOutputPath(const char* argv0, const char* name) {
    const char* dir = std::getenv("HUDDLE_BENCH_OUT");
    std::filesystem::path base =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(argv0).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    return base / (std::string(name) + ".json");
}

// ---- Every allocation of the program goes through these, so a frame's allocations can be counted.
// They pair malloc with free throughout; GCC cannot see that once delete is inlined into callers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline std::atomic<long long> g_allocations{0};

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
