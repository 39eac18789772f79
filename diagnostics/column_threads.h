// Grid loops over independent columns on all cores. The columns i = 0..NX-1
// are handed out one at a time to the worker threads and the calling
// thread; each column's BODY must touch only that column's results and its
// own per-call state, so the grid comes out the same on any number of
// threads. The calling thread reports progress (points done) after each
// column it finished, and once more at the end with every point done.
#pragma once

#include <cstdint>
#include <functional>

namespace zlv {

// The number of threads the grid loops use; 0 (the default) means one per
// hardware core.
void set_column_threads(int32_t n);
int32_t column_threads();

// THREADS: the number to use, 0 for column_threads().
void for_each_column(int32_t nx, int32_t ny, const std::function<void(int32_t)>& body,
                     const std::function<void(int64_t)>& progress, int32_t threads = 0);

}  // namespace zlv
