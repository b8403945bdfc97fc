#pragma once

#include <QBuffer>

namespace pictures {

// The bytes of a picture as the platform's decoders read them: a buffer that gives nothing more
// once the decode reading it has spent its allowance (DecodeScope), so that a decoder the app
// does not drive itself is stopped as it reads, at the pace it reads (a few kilobytes, a row or
// a strip at a time), however its bytes were made to cost it.
class MeteredBuffer : public QBuffer {
protected:
    qint64 readData(char* data, qint64 maxSize) override;
};

}  // namespace pictures
