#pragma once

#include <cstddef>

// Makes every allocation of more than `mostBytes` fail, as allocations fail once memory runs out,
// for as long as the object lives: what keeps a growing body is then seen to fail its own load
// and leave the program running. The app's allocator refuses them (ns::AllocationMeter); under
// a sanitizer, whose allocator stands in for it, there is no limit (available() is false, and a
// test skips).
class AllocationLimit {
public:
    [[nodiscard]] static bool available();

    explicit AllocationLimit(std::size_t mostBytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
