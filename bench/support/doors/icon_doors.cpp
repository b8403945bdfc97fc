/*
 * Builds ICO inputs of about a requested size, each with an ordinary icon beside it to compare
 * with. iconOfEntries writes the icon directory by hand, and every entry points at the one PNG
 * appended after it. The second case instead wraps a PNG carrying many compressed texts in a
 * one-picture icon.
 */
#include "bench/support/doors/door.h"

#include "standin/FlatPicture.h"
#include "standin/PngWriter.h"

namespace bench::doors {

namespace {

void appendLittle(QByteArray& bytes, quint32 value, int size) {
    // Little-endian: appends the low `size` bytes of `value`, lowest first, so 0x0102 with size 2
    // appends 02 01.
    for (int byte = 0; byte < size; ++byte) bytes.append(char(value >> (8 * byte) & 0xff));
}

// An icon file whose directory lists `entries` entries, every one the same PNG of 16 x 16.
QByteArray iconOfEntries(int entries) {
    const QByteArray png = standin::FlatPicture::png(QSize(16, 16));
    QByteArray icon("\0\0\1\0", 4);
    appendLittle(icon, quint32(entries), 2);
    // The PNG starts after the 6 header bytes and 16 bytes a directory entry (8 fixed bytes, then
    // the size, then the offset), so 3 entries put it at 54.
    const quint32 at = 6 + 16 * quint32(entries);
    for (int entry = 0; entry < entries; ++entry) {
        icon.append("\x10\x10\0\0\1\0\x20\0", 8);
        appendLittle(icon, quint32(png.size()), 4);
        appendLittle(icon, at, 4);
    }
    return icon + png;
}

}  // namespace

std::vector<Door> iconDoors() {
    return {
        {"ICO", "directory entries",
         "at most 65,535 by the format; only the first is read, its bytes as it says",
         "ImageReader, the platform's decoder",
         [](qsizetype bytes) { return iconOfEntries(int(std::min<qsizetype>(65535, bytes / 16))); },
         [](const QByteArray&) { return iconOfEntries(1); }},
        {"ICO", "a PNG picture's compressed texts and data past its last row",
         "the PNG's chunks as a PNG's decoders read them, alone in an icon of one picture; "
         "inflated no further than its rows and 1 MB",
         "ImageReader, PngChunks::kept, InflateMeter",
         [](qsizetype bytes) {
             const QByteArray grey = standin::PngWriter::withDataPastRows(QSize(64, 64), 0);
             // Each text inflates to about 7.9 MB and deflates roughly a thousandfold, so 79,000
             // bytes ask for 10 texts; the count is at least 1.
             const int count = int(std::max<qsizetype>(1, bytes * 1000 / 7'900'000));
             return standin::FlatPicture::icon(
                 {standin::PngWriter::withCompressedTexts(grey, count, 7'900'000)});
         },
         [](const QByteArray&) {
             return standin::FlatPicture::icon(
                 {standin::PngWriter::withDataPastRows(QSize(64, 64), 0)});
         }},
    };
}

}  // namespace bench::doors
