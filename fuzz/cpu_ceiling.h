#pragma once

// The processor time one input may take on a picture harness's thread, past which it is a
// finding as a crash is: the decodes are bounded by allowances of time that follow what a
// picture declares (pictures::DecodeScope), and an input that goes past a few hundred
// milliseconds found a structure that costs far more than its picture, or one no allowance is
// asked in. Twice what the allowance gives any picture, so several times as much in a build
// whose checks of every memory access slow it several times over.

#include "platform/pictures/decode_scope.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace fuzz {

class CpuCeiling {
public:
    explicit CpuCeiling(const char* harness) : harness_(harness), startedAt_(threadTime()) {}
    CpuCeiling(const CpuCeiling&) = delete;
    CpuCeiling& operator=(const CpuCeiling&) = delete;
    ~CpuCeiling() {
        const std::chrono::nanoseconds spent = threadTime() - startedAt_;
        if (spent <= ceiling()) return;
        std::fprintf(stderr,
                     "%s: an input took %lld ms of processor time, past its ceiling of %lld ms\n",
                     harness_,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(ceiling()).count()));
        std::abort();
    }

    [[nodiscard]] static std::chrono::nanoseconds ceiling() {
        return 2 * pictures::DecodeScope::allowanceFor(0);
    }

private:
    static std::chrono::nanoseconds threadTime() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    const char* harness_;
    std::chrono::nanoseconds startedAt_;
};

}  // namespace fuzz
