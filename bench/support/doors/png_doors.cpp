#include "bench/support/doors/door.h"

#include "standin/FlatPicture.h"
#include "standin/PngWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace bench::doors {

namespace {

using standin::PngWriter;

// A grey picture of 64 x 64 pixels of one level.
const QByteArray& smallGrey() {
    static const QByteArray png = PngWriter::withDataPastRows(QSize(64, 64), 0);
    return png;
}

QByteArray sameSmallGrey(const QByteArray&) {
    return smallGrey();
}

// About how many bytes of zlib data a text or a stream of zeros of `inflated` bytes takes.
constexpr qsizetype kDeflateRatio = 1000;

}  // namespace

std::vector<Door> pngDoors() {
    return {
        {"PNG", "compressed texts (zTXt, iTXt) before or after the picture data",
         "left out before any decoder reads them, with every ancillary chunk but tRNS",
         "PngChunks::kept",
         [](qsizetype bytes) {
             // Chunks of about 7.9 MB inflated each.
             constexpr qsizetype kInflated = 7'900'000;
             const int count = int(std::max<qsizetype>(1, bytes * kDeflateRatio / kInflated));
             return PngWriter::withCompressedTexts(smallGrey(), count, kInflated);
         },
         sameSmallGrey},
        {"PNG", "other ancillary chunks (texts, colour profiles, palettes, a maker's own)",
         "left out before any decoder reads them", "PngChunks::kept",
         [](qsizetype bytes) {
             const QByteArray text = PngWriter::chunk("tEXt", QByteArray("Comment\0", 8));
             return QByteArray(smallGrey()).insert(8 + 25, text.repeated(bytes / text.size()));
         },
         sameSmallGrey},
        {"PNG", "picture data past the last row",
         "inflated no further than the rows the header declares and 1 MB",
         "InflateMeter (DecodeScope)",
         [](qsizetype bytes) {
             return PngWriter::withDataPastRows(QSize(64, 64), qint64(bytes) * kDeflateRatio);
         },
         sameSmallGrey},
        {"PNG", "picture data split into chunks of a byte",
         "read chunk by chunk as they come: linear", "libpng",
         [](qsizetype bytes) {
             // A chunk a byte of picture data, 13 bytes of file: a picture of one level whose
             // rows deflate about a thousandfold into a 13th of the bytes.
             const int side =
                 int(std::clamp(std::sqrt(double(bytes) / 13 * kDeflateRatio), 64.0, 8192.0));
             return PngWriter::withDataSplit(
                 standin::FlatPicture::png(QSize(side, side), false,
                                           standin::FlatPicture::Pixels::Grey),
                 1);
         },
         [](const QByteArray& hostile) {
             const QSize size(qFromBigEndian<quint32>(hostile.constData() + 16),
                              qFromBigEndian<quint32>(hostile.constData() + 20));
             return standin::FlatPicture::png(size, false, standin::FlatPicture::Pixels::Grey);
         }},
        {"PNG", "a chunk claiming more bytes than the file has",
         "left out, with what follows it, before any decoder reads it", "PngChunks::kept",
         [](qsizetype bytes) {
             return smallGrey().chopped(12) +
                    PngWriter::chunk("tEXt", QByteArray(bytes, 'x')).left(bytes / 2);
         },
         sameSmallGrey},
        {"PNG", "data after the end chunk", "never read: the decoders stop at the end chunk",
         "libpng", [](qsizetype bytes) { return smallGrey() + QByteArray(bytes, '\x5a'); },
         sameSmallGrey},
    };
}

}  // namespace bench::doors
