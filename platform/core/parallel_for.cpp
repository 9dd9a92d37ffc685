// ParallelFor: workers take the next index from a shared counter until none is left.
#include "platform/core/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A browser build without threads would only fail to start each one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kParallelForThreads = false;
#else
constexpr bool kParallelForThreads = true;
#endif

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work,
                 unsigned threads) {
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min<std::size_t>({std::max(1u, threads), cores, count});
  const std::size_t helpers = kParallelForThreads && wanted > 0 ? wanted - 1 : 0;
  std::vector<std::thread> workers;
  try {
    for (std::size_t k = 0; k < helpers; ++k) workers.emplace_back(drain);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one share the rest.
  }
  drain();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace platform
