#include "platform/foundation/received_body.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace ns {

void ReceivedBody::expect(qint64 bytes) {
    if (bytes <= 0) return;
    announcedEnd_ = bytes_.size() + bytes;
    // Only a promise: a first room that cannot be had is no failure, the bytes may still fit.
    try {
        bytes_.reserve(bytes_.size() + qsizetype(std::min<qint64>(bytes, kFirstRoom)));
    } catch (const std::bad_alloc&) {
    }
}

bool ReceivedBody::append(QByteArrayView bytes) {
    try {
        const qint64 held = bytes_.size();
        const qint64 room = bytes_.capacity();
        // Compared without adding: `bytes` may be of any size.
        if (bytes.size() > room - held && bytes.size() <= announcedEnd_ - held) {
            const qint64 needed = held + bytes.size();
            bytes_.reserve(qsizetype(std::min(announcedEnd_, std::max(needed, 2 * room))));
        }
        bytes_.append(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

Error ReceivedBody::noMemoryError() {
    return Error::withDescription(Error::kPOSIXErrorDomain, ENOMEM,
                                  QStringLiteral("There is no memory for the reply's body."));
}

}  // namespace ns
