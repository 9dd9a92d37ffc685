// The block pool's reuse of freed blocks, and the scratch lists lent to nested walks.
#include "platform/core/block_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/scratch_lists.h"

namespace {

namespace pool = platform::block_pool;

TEST(BlockPool, AFreedBlockIsHandedOutAgainForASizeOfItsClass) {
  void* first = pool::Allocate(200);
  pool::Free(first, 200);
  void* again = pool::Allocate(250);  // the same 64-byte class (193..256 bytes)
  EXPECT_EQ(again, first);
  void* other = pool::Allocate(250);
  EXPECT_NE(other, again) << "a block in use is not handed out twice";
  pool::Free(other, 250);
  pool::Free(again, 250);

  // Large blocks are not pooled: they go back to the heap.
  void* large = pool::Allocate(pool::kLargestPooled + 1);
  ASSERT_NE(large, nullptr);
  pool::Free(large, pool::kLargestPooled + 1);
}

TEST(BlockPool, SharedObjectsFromThePoolLiveAndDieAsUsual) {
  struct Counted {
    int& alive;
    explicit Counted(int& a) : alive(a) { ++alive; }
    ~Counted() { --alive; }
  };
  int alive = 0;
  const void* firstBlock = nullptr;
  {
    auto one = std::allocate_shared<Counted>(pool::Allocator<Counted>(), alive);
    firstBlock = one.get();
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
  auto two = std::allocate_shared<Counted>(pool::Allocator<Counted>(), alive);
  EXPECT_EQ(static_cast<const void*>(two.get()), firstBlock) << "the block was reused";
}

TEST(ScratchLists, NestedLeasesGetTheirOwnListsAndKeepTheirCapacity) {
  using Lists = platform::ScratchLists<int>;
  const int* outerBuffer = nullptr;
  for (int round = 0; round < 2; ++round) {
    Lists::Lease outer;
    EXPECT_TRUE(outer.list().empty()) << "cleared when its last lease ended";
    outer.list().assign(100, 1);
    if (round == 0) outerBuffer = outer.list().data();
    EXPECT_EQ(outer.list().data(), outerBuffer) << "the same buffer, kept";
    {
      Lists::Lease inner;
      inner.list().assign(5, 2);
      EXPECT_NE(inner.list().data(), outer.list().data());
      Lists::Lease innermost;  // a third level while the others are lent
      innermost.list().push_back(3);
      EXPECT_EQ(outer.list().size(), 100u);
      EXPECT_EQ(inner.list().size(), 5u);
    }
  }
}

}  // namespace
