// Huge pages by madvise(MADV_HUGEPAGE) on memory aligned to them (Linux's
// transparent huge pages); elsewhere, or where the advice is refused, the
// memory is used as it is.
#include "platform/large_buffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zlv::plat {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;  // 2 MiB, the x86-64 and arm64 size

}  // namespace

FloatBuffer::~FloatBuffer() { std::free(data_); }

void FloatBuffer::resize(std::size_t n) {
    if (n > capacity_) {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        // Less than a huge page: ordinary memory.
        const bool huge = n * sizeof(float) >= kHugePage;
        const std::size_t bytes =
            huge ? (n * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage : n * sizeof(float);
        void* p = huge ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
        if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (huge) (void)madvise(p, bytes, MADV_HUGEPAGE);  // advice only: refused, pages stay small
#endif
        data_ = static_cast<float*>(p);
        capacity_ = bytes / sizeof(float);
    }
    size_ = n;
}

}  // namespace zlv::plat
