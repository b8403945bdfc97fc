#include "platform/pictures/png/png_chunks.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace pictures {

namespace {

constexpr QByteArrayView kSignature("\x89PNG\r\n\x1a\n", 8);
// An end chunk: no data, its type and its check.
constexpr QByteArrayView kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);

// Calls `visit(type, length, whole)` for each chunk of `data` from the first until it returns
// false, a chunk is not whole (its data and its check do not fit in the bytes after its header) or
// the bytes end. Where the walk stopped: the header of the last chunk visited when it stopped
// there, else the end of the last whole chunk; -1 when `data` is no PNG.
template <typename Visit>
qsizetype forEachChunk(const QByteArray& data, Visit visit) {
    if (!data.startsWith(kSignature)) return -1;
    qsizetype at = kSignature.size();
    while (data.size() - at >= 8) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const QByteArrayView type(data.constData() + at + 4, 4);
        const bool whole = qint64(length) + 4 <= qint64(data.size() - at - 8);
        if (!visit(type, length, whole) || !whole) return at;
        at += 12 + qsizetype(length);
    }
    return at;
}

}  // namespace

QByteArray PngChunks::kept(const QByteArray& data) {
    QByteArray kept;
    bool leftOut = false;
    bool asTheyCome = false;
    bool afterData = false;
    // Ancillary chunks after picture data, kept only where more picture data follows them: a
    // decoder takes two runs of picture data chunks apart, which leaving them out would join.
    std::vector<std::pair<qsizetype, qsizetype>> between;
    const auto keepBetween = [&] {
        for (const auto& [at, size] : between) kept.append(data.constData() + at, size);
        between.clear();
    };
    qsizetype keptTo = kSignature.size();
    const qsizetype end = forEachChunk(data, [&](QByteArrayView type, quint32 length, bool whole) {
        const bool pictureData = type == "IDAT";
        // The decoders stop at the end chunk, whole or not, and read the picture data as it
        // comes. A picture data chunk that holds none (which encoders may write last) has none
        // cut off: where the bytes end in it, it goes as any other cut chunk does.
        asTheyCome = type == "IEND" || (!whole && pictureData && length > 0);
        if (asTheyCome && pictureData) keepBetween();
        if (asTheyCome || !whole) return false;
        const qsizetype at = qsizetype(type.data() - data.constData()) - 4;
        const qsizetype size = 12 + qsizetype(length);
        // A chunk whose type begins in lower case is ancillary: a decoder may go past it. One
        // whose type is not four letters is no chunk, and goes to the decoders, which refuse it.
        const bool letters = std::all_of(type.begin(), type.end(), [](char letter) {
            return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        });
        const bool ancillary = letters && (type[0] & 0x20) != 0 && type != "tRNS";
        if (ancillary) {
            if (!leftOut) kept = data.left(at);
            leftOut = true;
            if (afterData) between.emplace_back(at, size);
        } else {
            if (pictureData) {
                keepBetween();
            } else {
                between.clear();
            }
            if (leftOut) kept.append(data.constData() + at, size);
        }
        afterData = afterData || pictureData;
        keptTo = at + size;
        return true;
    });
    if (end < 0) return data;
    if (asTheyCome) return leftOut ? kept.append(data.constData() + end, data.size() - end) : data;
    return (leftOut ? kept : data.left(keptTo)).append(kEnd);
}

std::int64_t PngChunks::inflatedBytes(const QByteArray& data) {
    // The header chunk comes first: width, height, bit depth, colour type, compression, filter
    // and interlace method.
    if (data.size() < 29 || !data.startsWith(kSignature) || data.mid(12, 4) != "IHDR") return -1;
    const std::int64_t width = qFromBigEndian<quint32>(data.constData() + 16);
    const std::int64_t height = qFromBigEndian<quint32>(data.constData() + 20);
    const int depth = quint8(data[24]);
    constexpr int kSamples[] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = quint8(data[25]);
    const int samples = colourType < 7 ? kSamples[colourType] : 0;
    // Sides of up to 2^32 - 1 and 64 bits a pixel: a row's bytes fit, a picture's may not, and
    // count as the most there can be.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const auto rowsBytes = [&](std::int64_t across, std::int64_t down) -> std::int64_t {
        if (across <= 0 || down <= 0) return 0;
        const std::int64_t row = 1 + (across * samples * depth + 7) / 8;
        return row > kMost / down ? kMost : down * row;
    };
    if (data[28] != 1) return rowsBytes(width, height);
    // The seven passes of an interlaced picture: where each starts and how far apart its pixels
    // lie, across and down.
    constexpr int kStarts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    constexpr int kSpacing[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::int64_t bytes = 0;
    for (int pass = 0; pass < 7; ++pass) {
        bytes += std::min(
            kMost - bytes,
            rowsBytes((width - kStarts[pass][0] + kSpacing[pass][0] - 1) / kSpacing[pass][0],
                      (height - kStarts[pass][1] + kSpacing[pass][1] - 1) / kSpacing[pass][1]));
    }
    return bytes;
}

bool PngChunks::isWideRgbWithTransparentColour(const QByteArray& data) {
    // The header chunk comes first: its bit depth at byte 24, its colour type at 25.
    constexpr int kRgb = 2;
    if (data.size() <= 25 || data.mid(12, 4) != "IHDR" || quint8(data[24]) != 16 ||
        quint8(data[25]) != kRgb) {
        return false;
    }
    bool transparent = false;
    forEachChunk(data, [&](QByteArrayView type, quint32, bool) {
        transparent = type == "tRNS";
        return !transparent && type != "IDAT";
    });
    return transparent;
}

}  // namespace pictures
