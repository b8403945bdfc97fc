/*
 * Replaces the C allocation functions so that each request first asks mayAllocate and then records
 * the block's usable size through allocated and released. Each meter becomes its thread's current
 * one on construction and keeps the one it displaced. Its destructor restores that outer meter and
 * folds its held bytes, peak and refusal into it. The process-wide ceiling set by refuseLargerThan
 * is checked before any meter. Under a sanitizer the replacement functions are not compiled, and
 * only the bookkeeping remains.
 */
#include "platform/foundation/allocation_meter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Either compiler's way of detecting a sanitizer sets the same flag, which leaves out the
// replacements below and makes counts() false.
#define NS_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define NS_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace ns {

namespace {

// Plain data, so that the allocator may read it on any thread at any time, before constructors
// and after destructors.
thread_local AllocationMeter* tMeter = nullptr;
// SIZE_MAX lets every size through. Relaxed loads and stores are used because no other data is
// published along with this value.
std::atomic<std::size_t> gLargest{SIZE_MAX};

// Counts the usable size rather than the size asked for, so released subtracts exactly what
// allocated added for the same block.
std::int64_t sizeOf(void* block) {
    return std::int64_t(malloc_usable_size(block));
}

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// `a + b` for b >= 0, no more than kMost.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    // Example: a = kMost - 10 and b = 20 give kMost instead of wrapping to a negative value.
    return a > kMost - b ? kMost : a + b;
}

}  // namespace

// An outer limit of kMost counts as unbounded and is not subtracted from. Example: an outer meter
// limited to 100 MB and holding 30 MB turns a requested 200 MB into 70 MB.
AllocationMeter::AllocationMeter(std::int64_t limit) : limit_(limit), outer_(tMeter) {
    if (outer_ != nullptr && outer_->limit_ != kMost) {
        limit_ = std::min(limit_, outer_->limit_ - outer_->held_);
    }
    tMeter = this;
}

// The outer meter's held_ did not change while this one ran, so its new peak is its held bytes
// plus this peak. Example: outer 10 MB, inner peak 40 MB and final 5 MB gives an outer peak of at
// least 50 MB and held 15 MB.
AllocationMeter::~AllocationMeter() {
    tMeter = outer_;
    if (outer_ == nullptr) return;
    outer_->peak_ = std::max(outer_->peak_, outer_->held_ + peak_);
    outer_->held_ += held_;
    outer_->refused_ = outer_->refused_ || refused_;
}

bool AllocationMeter::counts() {
#ifdef NS_SANITIZER_ALLOCATOR
    return false;
#else
    return true;
#endif
}

void AllocationMeter::refuseLargerThan(std::size_t bytes) {
    gLargest.store(bytes, std::memory_order_relaxed);
}

bool AllocationMeter::mayAllocate(std::size_t size, std::size_t added) {
    // The ceiling applies even on threads without a meter, and it sees the whole block size rather
    // than the growth.
    if (size > gLargest.load(std::memory_order_relaxed)) return false;
    AllocationMeter* meter = tMeter;
    if (meter == nullptr) return true;
    // Example: with limit 10 MB and 10 MB held, a 1 KB request passes through the overdraft, while
    // a 100 KB one is refused.
    const std::int64_t limit =
        added <= kSmallAllocation ? plus(meter->limit_, kSmallOverdraft) : meter->limit_;
    // Requests above half the int64 range are refused before adding, so held_ + added cannot
    // overflow.
    if (added <= std::size_t(kMost / 2) && meter->held_ + std::int64_t(added) <= limit) {
        return true;
    }
    // Only a refusal by the meter marks it; the ceiling check above returns without setting
    // refused_.
    meter->refused_ = true;
    return false;
}

void AllocationMeter::allocated(void* block) {
    AllocationMeter* meter = tMeter;
    // A null block is a failure of the C library, and nothing was counted for it.
    if (meter == nullptr || block == nullptr) return;
    meter->held_ += sizeOf(block);
    meter->peak_ = std::max(meter->peak_, meter->held_);
}

void AllocationMeter::released(void* block) {
    AllocationMeter* meter = tMeter;
    if (meter == nullptr || block == nullptr) return;
    // held_ can drop below zero when the block predates the meter, which only widens the room
    // mayAllocate sees.
    meter->held_ -= sizeOf(block);
}

}  // namespace ns

#ifndef NS_SANITIZER_ALLOCATOR

// The C library's allocator, which these stand in front of.
extern "C" {
// Called directly so that the replacements reach the C library's allocator without calling
// themselves.
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* block, std::size_t bytes);
void* __libc_memalign(std::size_t alignment, std::size_t bytes);
void __libc_free(void* block);
}

namespace {

using ns::AllocationMeter;

// Fails the way an exhausted allocator does: null, with errno set to ENOMEM.
void* refused() {
    errno = ENOMEM;
    return nullptr;
}

void* counted(void* block) {
    AllocationMeter::allocated(block);
    return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t bytes) {
    if (!AllocationMeter::mayAllocate(bytes, bytes)) return refused();
    return counted(__libc_malloc(bytes));
}

// An overflowing count times bytes is refused like an over-limit request rather than passed on.
void* calloc(std::size_t count, std::size_t bytes) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, bytes, &total) ||
        !AllocationMeter::mayAllocate(total, total)) {
        return refused();
    }
    return counted(__libc_calloc(count, bytes));
}

void* realloc(void* block, std::size_t bytes) {
    // A null block acts as malloc, which already checks and counts it.
    if (block == nullptr) return malloc(bytes);
    const std::size_t before = malloc_usable_size(block);
    // Only growth is checked, and only the gain is charged. Example: a block with 1000 usable
    // bytes grown to 1500 asks the meter for 500, while the ceiling sees 1500. Shrinking is never
    // refused.
    if (bytes > before && !AllocationMeter::mayAllocate(bytes, bytes - before)) return refused();
    // Counted off before and on again after: the block may move, and the C library may give
    // it back when `bytes` is 0.
    AllocationMeter::released(block);
    void* moved = __libc_realloc(block, bytes);
    // When the C library fails with a nonzero size, the old block is still held, so it is counted
    // back. When it returns null for size 0, nothing is counted.
    AllocationMeter::allocated(moved != nullptr ? moved : (bytes == 0 ? nullptr : block));
    return moved;
}

void free(void* block) {
    // Released before freeing, since the usable size can only be read from a live block.
    AllocationMeter::released(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t bytes) {
    if (!AllocationMeter::mayAllocate(bytes, bytes)) return refused();
    return counted(__libc_memalign(alignment, bytes));
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    return memalign(alignment, bytes);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
    // Alignment must be a power of two no smaller than a pointer, and *block is left untouched on
    // any failure.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* made = memalign(alignment, bytes);
    if (made == nullptr) return ENOMEM;
    *block = made;
    return 0;
}

}  // extern "C"

#endif
