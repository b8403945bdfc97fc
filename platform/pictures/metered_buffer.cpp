#include "platform/pictures/metered_buffer.h"

#include "platform/pictures/decode_scope.h"

namespace pictures {

qint64 MeteredBuffer::readData(char* data, qint64 maxSize) {
    if (DecodeScope::spent()) return -1;
    return QBuffer::readData(data, maxSize);
}

}  // namespace pictures
