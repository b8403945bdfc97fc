#pragma once

#include <QBuffer>

namespace pictures {

// The bytes of a picture as the platform's decoders read them: a buffer that gives nothing more
// once the decode reading it has spent its allowance (DecodeScope), so that a decoder the app
// does not drive itself is stopped as it reads, at the pace it reads (a few kilobytes, a row or
// a strip at a time), however its bytes were made to cost it.
class MeteredBuffer : public QBuffer {
public:
    // The allowance is asked after this many reads or bytes since it was last asked, and at the
    // first read: a decoder that reads a byte or a line at a time (a BMP's run-length codes, an
    // XBM's text) would otherwise spend more on reading its thread's clock than on its picture.
    static constexpr int kReadsBetweenAsks = 256;
    static constexpr qint64 kBytesBetweenAsks = 64 * 1024;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    int readsSinceAsked_ = kReadsBetweenAsks;
    qint64 bytesSinceAsked_ = 0;
};

}  // namespace pictures
