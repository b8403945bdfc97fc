#include "AllocationLimit.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

std::atomic<std::size_t> mostBytes{SIZE_MAX};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

bool AllocationLimit::available() {
    return false;
}

#else

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

// Found before the C library's by every library of the program.
void* malloc(std::size_t size) noexcept {
    if (size > mostBytes.load(std::memory_order_relaxed)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* realloc(void* block, std::size_t size) noexcept {
    if (size > mostBytes.load(std::memory_order_relaxed)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

}  // extern "C"

bool AllocationLimit::available() {
    return true;
}

#endif

AllocationLimit::AllocationLimit(std::size_t most) {
    mostBytes.store(most);
}

AllocationLimit::~AllocationLimit() {
    mostBytes.store(SIZE_MAX);
}
