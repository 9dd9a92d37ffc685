// The block pool: one free list per 64-byte size class, behind one lock. Blocks are never handed
// back to the heap; the pool holds at most what was in use at once. Under AddressSanitizer a
// block on a free list is poisoned (all but its link), so a use after it was freed is still
// caught.
#include "platform/core/block_pool.h"

#include <array>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESSERA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESSERA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define TESSERA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESSERA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef TESSERA_POISON
#define TESSERA_POISON(p, n) ((void)(p), (void)(n))
#define TESSERA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace platform::block_pool {
namespace {

constexpr std::size_t kBlockGrain = 64;
constexpr std::size_t kBlockClasses = kLargestPooled / kBlockGrain;

struct PooledFreeBlock {
  PooledFreeBlock* next;
};

struct BlockPoolLists {
  std::mutex mutex;
  std::array<PooledFreeBlock*, kBlockClasses> free{};
};

// Never destroyed: blocks may be freed by static destructors at exit.
BlockPoolLists& PoolLists() {
  static BlockPoolLists* pool = new BlockPoolLists();
  return *pool;
}

std::size_t BlockClassOf(std::size_t bytes) {
  return bytes == 0 ? 0 : (bytes - 1) / kBlockGrain;
}

}  // namespace

void* Allocate(std::size_t bytes) {
  if (bytes > kLargestPooled) return ::operator new(bytes);
  const std::size_t c = BlockClassOf(bytes);
  BlockPoolLists& pool = PoolLists();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (PooledFreeBlock* block = pool.free[c]) {
      TESSERA_UNPOISON(block + 1, (c + 1) * kBlockGrain - sizeof(PooledFreeBlock));
      pool.free[c] = block->next;
      return block;
    }
  }
  return ::operator new((c + 1) * kBlockGrain);
}

void Free(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = BlockClassOf(bytes);
  BlockPoolLists& pool = PoolLists();
  std::lock_guard<std::mutex> lock(pool.mutex);
  auto* freed = static_cast<PooledFreeBlock*>(block);
  freed->next = pool.free[c];
  pool.free[c] = freed;
  // The link stays readable: the leak checker follows it to the blocks further down the list.
  TESSERA_POISON(freed + 1, (c + 1) * kBlockGrain - sizeof(PooledFreeBlock));
}

}  // namespace platform::block_pool
