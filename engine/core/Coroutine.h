#pragma once
// The standard coroutine types under their C++20 names, also with a library that still keeps
// them under std::experimental (the web build's libc++).
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
