/*
 * Builds the two BMP rows of the picture bench: a 1024 x 1024 picture of 8-bit run-length codes,
 * about `bytes` long, with headers written by hand through appendLittle, and a small complete
 * picture followed by filler bytes. Each is paired with a flat picture of the same declared size
 * as its twin.
 */
#include "bench/support/doors/door.h"

#include "standin/FlatPicture.h"

#include <QtEndian>

namespace bench::doors {

namespace {

// Appends the low `size` bytes of value, least significant first; for example 40 with size 4 gives
// 28 00 00 00.
void appendLittle(QByteArray& bytes, quint32 value, int size) {
    for (int byte = 0; byte < size; ++byte) bytes.append(char(value >> (8 * byte) & 0xff));
}

// A BMP of `size` pixels of 8 bits, run-length encoded, whose codes are `codes`.
QByteArray rle8Bmp(QSize size, const QByteArray& codes) {
    // 14-byte file header, 40-byte info header and a palette of 256 four-byte entries: the codes
    // start at byte 1078.
    constexpr int kHeaders = 14 + 40 + 256 * 4;
    QByteArray bytes("BM");
    appendLittle(bytes, quint32(kHeaders + codes.size()), 4);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, kHeaders, 4);
    appendLittle(bytes, 40, 4);
    appendLittle(bytes, quint32(size.width()), 4);
    appendLittle(bytes, quint32(size.height()), 4);
    appendLittle(bytes, 1, 2);
    appendLittle(bytes, 8, 2);
    appendLittle(bytes, 1, 4);  // run-length codes of 8 bits
    appendLittle(bytes, quint32(codes.size()), 4);
    appendLittle(bytes, 2835, 4);
    appendLittle(bytes, 2835, 4);
    appendLittle(bytes, 256, 4);
    appendLittle(bytes, 0, 4);
    // A grey palette: colour 3 is written as 0x030303.
    for (int colour = 0; colour < 256; ++colour) appendLittle(bytes, quint32(colour * 0x010101), 4);
    return bytes + codes;
}

}  // namespace

std::vector<Door> bmpDoors() {
    return {
        {"BMP", "run-length codes (runs, deltas, line ends)",
         "each draws within the declared rows: linear in the codes and the declared pixels",
         "the platform's decoder (ImageReader's declared-size and allocation limits)",
         [](qsizetype bytes) {
             // Runs of one pixel, two bytes a pixel, then the end of the picture.
             return rle8Bmp(QSize(1024, 1024), QByteArray("\x01\x7f", 2).repeated(bytes / 2) +
                                                   QByteArray("\x00\x01", 2));
         },
         [](const QByteArray&) { return standin::FlatPicture::bmp(QSize(1024, 1024), 8); }},
        {"BMP", "data after the last row", "never read", "the platform's decoder",
         [](qsizetype bytes) {
             // The filler's length is `bytes`, so the file is the picture plus exactly that many
             // bytes.
             return standin::FlatPicture::bmp(QSize(64, 64), 8) + QByteArray(bytes, '\x11');
         },
         [](const QByteArray&) { return standin::FlatPicture::bmp(QSize(64, 64), 8); }},
    };
}

}  // namespace bench::doors
