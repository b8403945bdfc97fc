#pragma once

#include "platform/foundation/error.h"

#include <QByteArray>
#include <QByteArrayView>

namespace ns {

// A reply's body kept in memory as its bytes arrive. What the reply announces of its length
// makes room for kFirstRoom bytes of it at once, at most: a server's figure is a promise, and
// fifty pictures that announce 20 MB and send nothing would otherwise hold 1 GB. Past that room
// the buffer grows with what arrives, toward the length announced (an honest body ends in a
// buffer of its own length, not one grown by doubling), each growth at most doubling it; past
// the announcement, or with none, it grows as any buffer does. A growth that finds no memory
// refuses the bytes and says so, rather than ending the program.
class ReceivedBody {
public:
    // A page of a list or a thumbnail comes in one buffer made at once; a body past it grows
    // as its bytes come.
    static constexpr qsizetype kFirstRoom = 64 * 1024;

    // Says that `bytes` more are announced beside what is held (0 or less: nothing known).
    void expect(qint64 bytes);
    // Keeps `bytes` after what is held; false, keeping nothing of them, when no memory could
    // be had for them.
    [[nodiscard]] bool append(QByteArrayView bytes);

    [[nodiscard]] const QByteArray& bytes() const { return bytes_; }

    // The failure of a load whose body could not be kept.
    [[nodiscard]] static Error noMemoryError();

private:
    QByteArray bytes_;
    qint64 announcedEnd_ = 0;  // the size held once what was announced has come
};

}  // namespace ns
