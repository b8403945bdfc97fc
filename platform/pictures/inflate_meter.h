#pragma once

#include <cstdint>

namespace pictures {

// Bounds what zlib inflates on one thread while a meter runs there, for every decoder that
// inflates through it (libpng's picture data and compressed chunks, libtiff's deflated strips):
// a stream that would take what the thread has inflated past the meter's allowance gives no
// more, and ends there as if its data ended. A decoder that has what it needs goes on as when
// its data ends where it should; one that needed more gives up on the picture as on data cut
// short. The allowance is what the picture declares it holds: a few hundred kilobytes of zlib
// data may inflate to hundreds of megabytes, which the decoders would otherwise inflate to their
// end, kept or not (a PNG's data after its last row, inflated and thrown away once the picture
// is made).
//
// Meters nest: an inner one counts to the outer one when it goes, and its allowance is no more
// than what the outer one leaves.
class InflateMeter {
public:
    explicit InflateMeter(std::int64_t allowance);
    InflateMeter(const InflateMeter&) = delete;
    InflateMeter& operator=(const InflateMeter&) = delete;
    ~InflateMeter();

    // What the thread inflated while the meter ran, and whether a stream was ended at its
    // allowance.
    [[nodiscard]] std::int64_t inflated() const { return inflated_; }
    [[nodiscard]] bool reached() const { return reached_; }

    // zlib's side; only the inflating function calls these. What the thread may inflate yet
    // (-1 for no bound), and what it has inflated of that.
    [[nodiscard]] static std::int64_t room();
    static void inflatedBy(std::int64_t bytes, bool reachedAllowance);

private:
    std::int64_t allowance_;
    std::int64_t inflated_ = 0;
    bool reached_ = false;
    InflateMeter* outer_;
};

}  // namespace pictures
