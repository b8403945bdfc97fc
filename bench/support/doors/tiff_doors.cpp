/*
 * Builds TIFF inputs through FlatTiff. Each is scaled to about a requested size by what it
 * multiplies: directories, tags, tag values, strips, tiles or JPEG scans. Most second functions
 * either return the small grey picture or use declaredSize to read back the size the hostile file
 * states, then build an ordinary picture of that size. sideOf turns a count of pieces into a
 * square's side, and the largest cases use kLargest, whose progressive photo is cached.
 */
#include "bench/support/doors/door.h"

#include "standin/FlatJpeg.h"
#include "standin/FlatTiff.h"

#include <cmath>

namespace bench::doors {

namespace {

using standin::FlatJpeg;
using standin::FlatTiff;

constexpr QSize kSmall(64, 64);
// A directory of the small picture's tags, and an entry.
constexpr qsizetype kDirectoryBytes = 120;
// A directory entry holds a tag, type, count and value: 12 bytes.
constexpr qsizetype kEntryBytes = 12;

QByteArray smallTwin(const QByteArray&) {
    return FlatTiff::grey(kSmall).bytes();
}

// The side of a square picture of `pieces` pieces of `side` pixels.
int sideOf(qsizetype pieces, int side) {
    // Counts whole pieces along a side, at least one: 1,000 pieces of 16 give 31 x 16 = 496.
    return std::max(1, int(std::sqrt(double(pieces)))) * side;
}

// The size a TIFF written by FlatTiff declares: the values of its first two entries.
QSize declaredSize(const QByteArray& tiff) {
    // Reads a little-endian 32-bit word at `at`, as FlatTiff writes it.
    const auto word = [&](qsizetype at) {
        return int(quint8(tiff[at])) | int(quint8(tiff[at + 1])) << 8 |
               int(quint8(tiff[at + 2])) << 16 | int(quint8(tiff[at + 3])) << 24;
    };
    const qsizetype directory = word(4);
    // The directory's first 2 bytes count its entries, and an entry's value sits 8 bytes into its
    // 12. So the first value is at 10 and the second at 22.
    return {word(directory + 10), word(directory + 22)};
}

// Grey pixels of the size `hostile` declares, in one strip.
QByteArray greyOfItsSize(const QByteArray& hostile) {
    return FlatTiff::grey(declaredSize(hostile)).bytes();
}

// Baseline tiles of 16 x 16 of the size `hostile` declares.
QByteArray jpegTilesOfItsSize(const QByteArray& hostile) {
    return FlatTiff::jpeg(declaredSize(hostile), FlatJpeg::baseline(QSize(16, 16)), 0,
                          QSize(16, 16))
        .bytes();
}

// The largest picture decoded whole within what one read may allocate.
constexpr QSize kLargest(5790, 5790);

const QByteArray& progressivePhoto() {
    static const QByteArray photo = photoJpeg(kLargest, true, true);
    return photo;
}

}  // namespace

std::vector<Door> tiffDoors() {
    // Encoded once and captured by copy in the tiles case, so it is not rebuilt on each call.
    const QByteArray tileJpeg = FlatJpeg::baseline(QSize(16, 16));
    return {
        {"TIFF", "directories after the first",
         "left out before the decoder reads the file: it is given the first alone", "TiffTags",
         [](qsizetype bytes) {
             // One extra directory for each 120 bytes: 1,200,000 bytes give 10,000.
             return FlatTiff::grey(kSmall).moreDirectories(int(bytes / kDirectoryBytes)).bytes();
         },
         smallTwin},
        {"TIFF", "tags the decoder does not know, and their values",
         "left out before the decoder reads the directory; 4,096 entries a directory at most",
         "TiffTags, libtiff",
         [](qsizetype bytes) {
             const int tags = 4080;
             // 4,080 entries of 12 bytes each leave the rest to values of 4 bytes. For example,
             // 1,000,000 bytes give (1,000,000 - 48,960) / 4 = 237,760 values, and there is always
             // at least 1.
             return FlatTiff::grey(kSmall)
                 .unknownTags(tags, std::max<int>(1, int(bytes - tags * kEntryBytes) / 4))
                 .bytes();
         },
         smallTwin},
        {"TIFF", "values of the tags the decoder reads, past what the picture needs",
         "no more than the picture needs: a value a sample, a strip or tile, a palette's colours "
         "for its depth",
         "TiffTags",
         [](qsizetype bytes) {
             // A short value takes two bytes, so bytes / 2 of them make about `bytes` of values.
             return FlatTiff::grey(kSmall)
                 .set(258, FlatTiff::Type::Short, std::vector<quint32>(std::size_t(bytes / 2), 8))
                 .bytes();
         },
         smallTwin},
        {"TIFF", "texts, colour profiles and the other tags the decoder knows",
         "left out before the decoder reads the directory", "TiffTags",
         [](qsizetype bytes) {
             return FlatTiff::grey(kSmall).setBytes(34675, QByteArray(bytes, 'p')).bytes();
         },
         smallTwin},
        {"TIFF", "samples a pixel", "8 at most, each decoded", "TiffTags",
         [](qsizetype bytes) {
             // Picks a square side whose pixel count times 8 is about `bytes`: 8,000,000 gives
             // 1,000.
             const int side = int(std::sqrt(double(bytes) / 8));
             return FlatTiff::grey(QSize(side, side), 0, {}, 8).bytes();
         },
         greyOfItsSize},
        {"TIFF", "strips",
         "a row each at most and 262,144 in all, decoded in turn, their bytes within the file and "
         "adding up to no more than it",
         "libtiff, TiffTags",
         [](qsizetype bytes) {
             // A row of a pixel a strip, and its offset and byte count.
             return FlatTiff::grey(QSize(1, int(bytes / 9)), 1).bytes();
         },
         greyOfItsSize},
        {"TIFF", "tiles",
         "16 x 16 pixels at least (sides of multiples of 16) and 262,144 in all, decoded in turn, "
         "their bytes within the file and adding up to no more than it",
         "libtiff, TiffTags",
         [](qsizetype bytes) {
             // Each tile costs its 256 bytes of grey plus 8 bytes of offset and count. So
             // 2,640,000 bytes give 10,000 tiles and a side of 100 x 16 = 1,600.
             const int side = sideOf(bytes / (256 + 8), 16);
             return FlatTiff::grey(QSize(side, side), 0, QSize(16, 16)).bytes();
         },
         greyOfItsSize},
        {"TIFF", "strips and tiles that share their bytes",
         "not decoded: each piece's bytes are its own, and add up to no more than the file",
         "TiffTags",
         [](qsizetype bytes) {
             const QByteArray scans = FlatJpeg::progressive(QSize(16, 16), FlatJpeg::Pixels::Grey,
                                                            std::vector<int>(98, 0), true);
             // Each tile is counted at only 8 bytes, its offset and count, since the scans' bytes
             // are shared: 80,000 bytes give 10,000 tiles and a side of 1,600.
             const int side = sideOf(bytes / 8, 16);
             return FlatTiff::jpeg(QSize(side, side), scans, 0, QSize(16, 16))
                 .piecesAtOneOffset()
                 .bytes();
         },
         jpegTilesOfItsSize},
        {"TIFF", "tiles compressed as JPEG",
         "each tile's JPEG read as a JPEG alone is; the scans after each tile's first, 64 in all",
         "JpegScans (ImageReader), libtiff",
         [tileJpeg](qsizetype bytes) {
             // Each tile costs its JPEG plus 8 bytes of offset and count.
             const int side = sideOf(bytes / (tileJpeg.size() + 8), 16);
             return FlatTiff::jpeg(QSize(side, side), tileJpeg, 0, QSize(16, 16)).bytes();
         },
         [](const QByteArray& hostile) {
             const QSize size = declaredSize(hostile);
             // The comparison picture holds the declared size as one baseline JPEG rather than as
             // tiles.
             return FlatTiff::jpeg(size, FlatJpeg::baseline(size)).bytes();
         }},
        {"TIFF", "scans of a strip compressed as JPEG",
         "as a JPEG alone's, over all strips and tiles: 64 scans (each piece's first counted "
         "once), 12 passes and 2 million blocks past 6, 200 MB of coefficients",
         "JpegScans, TiffDirectory (ImageReader)",
         [](qsizetype) {
             // The most passes its 524,176 blocks may have: 6 and 3.8 more.
             return FlatTiff::jpeg(kLargest, FlatJpeg::progressive(kLargest, FlatJpeg::Pixels::Grey,
                                                                   std::vector<int>(8, 0), true))
                 .bytes();
         },
         [](const QByteArray&) { return FlatTiff::jpeg(kLargest, progressivePhoto()).bytes(); }},
    };
}

}  // namespace bench::doors
