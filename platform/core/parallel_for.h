// ParallelFor: independent pieces of one start-up job (glyphs, sprites) spread over the cores.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

/// Calls work(i) once for every i in [0, count), on up to `threads` threads (this one among
/// them), and returns when all are done. Each call must touch only what belongs to its i. Where
/// no thread can be started (a browser build without them) every call runs here, in order.
/// `work` must not throw.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work,
                 unsigned threads = 4);

}  // namespace platform
