#pragma once

#include "platform/foundation/allocation_meter.h"
#include "platform/pictures/inflate_meter.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

namespace pictures {

// One picture's decode on the thread that makes it: what it may spend of the thread's
// processor time, and what its decoders say about it.
//
// The allowance is the bound that holds for a structure nobody has listed: every decoder the
// app calls asks spent() as it goes (each piece of bytes a decoder reads through
// MeteredBuffer, each row or strip the app's own roads ask of a library, each piece fed to an
// incremental decoder), and a decode past its allowance is given no more bytes and decodes to
// nothing, as bytes that are no picture do. It is generous beside an honest picture of the
// size the bytes declare (an honest decode spends a tenth of it or less), so that it only ever
// stops what costs far more than any picture of its size.
//
// What a decode may hold of memory is bounded the same way, for every structure of every
// decoder: what its thread allocates while the scope lives is metered (AllocationMeter), and an
// allocation past its allowance is refused, which the decoder meets as memory run out. The
// allowance follows what the picture is to hold (its share of the decoding budget) and its bytes,
// with room beside them for a decoder's own tables and rows; a decode that was refused an
// allocation has spent its allowance too, and decodes to nothing.
//
// What a decode may inflate through zlib is bounded by what its picture declares it holds
// (InflateMeter): a stream past it ends there, and a decoder that has what it needs goes on.
//
// Decoders' warnings (a library's complaint about a chunk, a tag, a marker) are gathered while
// a scope lives and reach the log as one line when it goes: bytes from a server cannot fill the
// app's log, however many complaints they were made to draw.
//
// Scopes nest: a decode within a decode spends from both, and is spent when either is.
class DecodeScope {
public:
    // What any decode may spend, and what it may spend besides for each pixel its picture
    // declares. A progressive JPEG of 8,192 x 8,192 pixels, the largest a picture may declare,
    // decodes whole in about 2 s here; its allowance is 13.7 s.
    static constexpr std::chrono::milliseconds kBaseAllowance{250};
    static constexpr std::chrono::nanoseconds kAllowancePerPixel{200};

    // The allowance of a picture that declares `pixels` pixels; several times as much in a
    // build whose checks of every memory access slow each decode several times over.
    [[nodiscard]] static std::chrono::nanoseconds allowanceFor(std::int64_t pixels);

    // What any decode may hold besides what its picture is to hold (`decodingBytes`: its pixels,
    // a JPEG's coefficients, what ImageReader::decodingBytes tells) and twice its `dataBytes`
    // (the bytes of a file a decoder reads whole before it decodes, and a copy): a decoder's
    // tables, rows and buffers. The pictures a decoder makes are allowed twice over, for the
    // copy that a conversion or a scaling makes of them.
    static constexpr std::int64_t kBaseMemory = 16 * 1024 * 1024;
    [[nodiscard]] static std::int64_t memoryFor(std::int64_t decodingBytes, std::int64_t dataBytes);
    // What any decode may inflate besides what its picture declares it holds.
    static constexpr std::int64_t kBaseInflated = 1024 * 1024;
    static constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

    // A decode that may spend `allowance` of its thread's time, hold `memory` bytes it
    // allocates and inflate `inflated` bytes; a scope within it, no more than it leaves.
    explicit DecodeScope(std::chrono::nanoseconds allowance, std::int64_t memory = kUnbounded,
                         std::int64_t inflated = kUnbounded);
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;
    // Writes the warnings gathered, as one line, or hands them to the scope it lies in.
    ~DecodeScope();

    // Whether the decodes running on this thread have spent an allowance of time or memory:
    // this scope's or one it lies in. False outside every scope; once true, true for the rest of
    // the scope.
    [[nodiscard]] static bool spent();
    // Notes a decoder's warning about the picture decoding on this thread: kept for the scope's
    // one line, or written at once outside every scope.
    static void warn(const QString& text);

    // Where the lines go: the log, or `log` where it is set (a test reading what a picture
    // wrote). Returns the one set before.
    using Log = void (*)(const QString& line);
    static Log setLog(Log log);

private:
    // Metering while the scope lives; stopped before the scope writes its line.
    std::optional<ns::AllocationMeter> meter_;
    InflateMeter inflateMeter_;
    std::chrono::nanoseconds startedAt_;
    std::chrono::nanoseconds allowance_;
    bool spent_ = false;
    QString firstWarning_;
    int warnings_ = 0;
    DecodeScope* outer_;
};

}  // namespace pictures
