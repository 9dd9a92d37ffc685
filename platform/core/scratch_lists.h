// Scratch lists lent for the length of a scope and kept for reuse, so that a walk which must not
// see a list change under it (children re-parented, colliders disabled by a handler) copies it
// into one of these instead of a new vector every time.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace platform {

/// One stack of lists of T per thread. Leases nest: a walk inside a walk gets the next list, and
/// each list keeps its capacity for the next lease at its depth, so a warmed-up walk allocates
/// nothing. A lease ends (and its list is cleared) with its scope, innermost first.
template <class T>
class ScratchLists {
 public:
  class Lease {
   public:
    Lease() : list_(Take()) {}
    ~Lease() {
      list_.clear();
      --Depth();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    std::vector<T>& list() { return list_; }

   private:
    std::vector<T>& list_;
  };

 private:
  // A deque: a list lent out stays where it is while deeper leases add lists. Never destroyed:
  // a World that outlives the thread's own objects (a static one, at exit) still walks.
  static std::deque<std::vector<T>>& Lists() {
    thread_local std::deque<std::vector<T>>* lists = new std::deque<std::vector<T>>();
    return *lists;
  }
  static std::size_t& Depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  static std::vector<T>& Take() {
    std::deque<std::vector<T>>& lists = Lists();
    std::size_t& depth = Depth();
    if (depth == lists.size()) lists.emplace_back();
    return lists[depth++];
  }
};

}  // namespace platform
