// Blocks of memory kept on free lists after use, for the small objects a game makes and drops
// every few frames (routine frames, tweens): once the pool is warm, taking one is a pop.
#pragma once

#include <cstddef>
#include <new>

namespace platform::block_pool {

/// Blocks up to this many bytes are pooled; larger ones come from operator new every time.
constexpr std::size_t kLargestPooled = 4096;

/// A block of at least `bytes` (aligned for any ordinary type). Thread-safe.
void* Allocate(std::size_t bytes);
/// Returns a block from Allocate(bytes), with the same `bytes`, to its free list.
void Free(void* block, std::size_t bytes) noexcept;

/// A standard allocator over the pool (stateless: any two compare equal), for allocate_shared.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace platform::block_pool
