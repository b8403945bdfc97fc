#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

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

    explicit DecodeScope(std::chrono::nanoseconds allowance);
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;
    // Writes the warnings gathered, as one line, or hands them to the scope it lies in.
    ~DecodeScope();

    // Whether the decodes running on this thread have spent an allowance: this scope's or one
    // it lies in. False outside every scope; once true, true for the rest of the scope.
    [[nodiscard]] static bool spent();
    // Notes a decoder's warning about the picture decoding on this thread: kept for the scope's
    // one line, or written at once outside every scope.
    static void warn(const QString& text);

    // Where the lines go: the log, or `log` where it is set (a test reading what a picture
    // wrote). Returns the one set before.
    using Log = void (*)(const QString& line);
    static Log setLog(Log log);

private:
    std::chrono::nanoseconds startedAt_;
    std::chrono::nanoseconds allowance_;
    bool spent_ = false;
    QString firstWarning_;
    int warnings_ = 0;
    DecodeScope* outer_;
};

}  // namespace pictures
