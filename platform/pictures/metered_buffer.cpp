#include "platform/pictures/metered_buffer.h"

#include "platform/pictures/decode_scope.h"

namespace pictures {

qint64 MeteredBuffer::readData(char* data, qint64 maxSize) {
    if (++readsSinceAsked_ > kReadsBetweenAsks || bytesSinceAsked_ >= kBytesBetweenAsks) {
        readsSinceAsked_ = 0;
        bytesSinceAsked_ = 0;
        if (DecodeScope::spent()) {
            // Asked again at the next read: a decoder that reads on after a failed read is
            // refused at once.
            readsSinceAsked_ = kReadsBetweenAsks;
            return -1;
        }
    }
    const qint64 read = QBuffer::readData(data, maxSize);
    bytesSinceAsked_ += std::max<qint64>(0, read);
    return read;
}

}  // namespace pictures
