// The one door to the coroutine library: <coroutine> where the compiler supports it, else the
// experimental header (emscripten's clang 14 with libc++ 13), behind the names platform::coro::*.
#pragma once

// libstdc++'s <coroutine> refuses compilers that lack __cpp_impl_coroutine (clang 14), so the
// header's presence alone is not enough.
#if __has_include(<coroutine>) && defined(__cpp_impl_coroutine)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#else
#error "no coroutine support: C++20 coroutines are required"
#endif
