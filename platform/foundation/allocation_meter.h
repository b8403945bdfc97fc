#pragma once

#include <cstddef>
#include <cstdint>

namespace ns {

// Counts what the allocations made on one thread hold while a meter runs there, and refuses
// those that would take them past the meter's limit: malloc gives nothing, as when memory runs
// out, and the libraries the app calls (libpng, libjpeg, libtiff, libwebp, Qt's own) give up on
// their work as they give up on any allocation that fails. A picture's decode runs within one
// (pictures::DecodeScope): it is the bound on a decode's memory that holds whatever structure
// the bytes make a library keep (a TIFF's tag arrays, a WebP's Huffman tables, a PNG's texts),
// listed or not: the app cannot see inside the libraries, but every byte they hold comes through
// the allocator.
//
// What a meter counts is what was allocated on its thread while it ran and not given back
// there; a block given back that was allocated before counts off too, which only leaves more
// room. A small allocation (kSmallAllocation or less: a library's structures, a warning's
// text) is given past the limit by up to kSmallOverdraft, so that the failure of a large one
// is reported and cleaned up through code that allocates a little; a decoder that makes small
// ones without end still meets it.
//
// Meters nest: an inner one counts to the outer one when it goes, and its limit is no more than
// what the outer one leaves.
//
// The allocator is this file's own, in front of the C library's, in every program that links
// it. A build checked by a sanitizer has the sanitizer's allocator instead, and counts nothing
// (counts() is false): there, the fuzzing harnesses' limits on memory hold the decoders.
class AllocationMeter {
public:
    static constexpr std::size_t kSmallAllocation = 64 * 1024;
    static constexpr std::int64_t kSmallOverdraft = 4 * 1024 * 1024;

    explicit AllocationMeter(std::int64_t limit);
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;
    ~AllocationMeter();

    // The bytes this meter's thread holds of what it allocated while the meter ran, and the most
    // it held at once.
    [[nodiscard]] std::int64_t held() const { return held_; }
    [[nodiscard]] std::int64_t peak() const { return peak_; }
    // Whether an allocation was refused while the meter ran: what was decoded is not whole.
    [[nodiscard]] bool refused() const { return refused_; }

    // Whether this build counts allocations.
    [[nodiscard]] static bool counts();

    // Refuses any allocation of more than `bytes` on any thread, as when memory runs out, until
    // set back to SIZE_MAX (where it starts): how a test sees that the failure of a growing
    // buffer on another thread is met.
    static void refuseLargerThan(std::size_t bytes);

    // The allocator's side; only the allocation functions call these.
    // Whether a block of `size` bytes may be made on this thread, its meter counting `added` of
    // them (all for a new block, what a grown one gains).
    [[nodiscard]] static bool mayAllocate(std::size_t size, std::size_t added);
    static void allocated(void* block);
    static void released(void* block);

private:
    std::int64_t limit_;
    std::int64_t held_ = 0;
    std::int64_t peak_ = 0;
    bool refused_ = false;
    AllocationMeter* outer_;
};

}  // namespace ns
