/*
 * Runs a callback once per grid column, on the calling thread and a temporary pool. Workers draw
 * column numbers from a shared atomic counter, so slow columns don't hold up the rest. Progress is
 * called from the calling thread alone.
 */
#include "diagnostics/column_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zlv {
namespace {

std::atomic<int32_t> requested_threads{0};

}  // namespace

void set_column_threads(int32_t n) { requested_threads = std::max(n, 0); }

int32_t column_threads() {
    const int32_t n = requested_threads;
    if (n > 0) return n;
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency()));
}

void for_each_column(int32_t nx, int32_t ny, const std::function<void(int32_t)>& body,
                     const std::function<void(int64_t)>& progress, int32_t threads) {
    if (nx <= 0 || ny <= 0) return;
    const int64_t per_column = ny;
    // For 3 columns and 8 threads this gives 3: the caller and two pool threads.
    threads = std::min(threads > 0 ? threads : column_threads(), nx);
    if (threads <= 1) {
        for (int32_t i = 0; i < nx; ++i) {
            body(i);
            progress(per_column * (i + 1));
        }
        return;
    }
    std::atomic<int32_t> next{0};
    std::atomic<int64_t> done{0};
    auto work = [&](bool report) {
        for (int32_t i = next++; i < nx; i = next++) {
            body(i);
            const int64_t d = done += per_column;
            if (report) progress(d);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads - 1));
    for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work, false);
    work(true);
    for (auto& th : pool) th.join();
    // The caller can run out of columns while others still work, so the full count is reported
    // after the joins.
    progress(per_column * nx);
}

}  // namespace zlv
