/*
 * Builds JPEG inputs that pad a small encoded photo toward a requested size with repeated
 * segments, stray bytes or trailing data, each paired with the unpadded photo, plus one made of
 * many scans over an 8,192 x 8,192 frame. photoJpeg encodes a patterned picture through Qt's JPEG
 * writer, and smallPhoto and smallProgressivePhoto cache its 64 x 64 results. segment frames a
 * marker segment, and withRepeated splices copies of a unit into a photo. The TIFF cases call
 * photoJpeg as well.
 */
#include "bench/support/doors/door.h"

#include "standin/FlatJpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace bench::doors {

QByteArray photoJpeg(QSize size, bool progressive, bool grey) {
    QImage photo(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A pattern with detail at every pixel, kept within 0 to 255: x 1, y 2 gives 7 + 6 + 3
            // = 16.
            const int level = (x * 7 + y * 3 + (x ^ y)) & 0xff;
            photo.setPixel(x, y, grey ? level : qRgb(level, (x * 2) & 0xff, (y * 5) & 0xff));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(photo);
    return bytes;
}

namespace {

const QByteArray& smallPhoto() {
    // Encoded on the first call and shared by every case after it.
    static const QByteArray photo = photoJpeg(QSize(64, 64), false);
    return photo;
}

const QByteArray& smallProgressivePhoto() {
    static const QByteArray photo = photoJpeg(QSize(64, 64), true);
    return photo;
}

QByteArray segment(int marker, const QByteArray& content) {
    // The length counts its own 2 bytes but not the marker, high byte first, so empty content
    // gives ff, the marker, then 00 02.
    const int length = int(content.size()) + 2;
    return QByteArray("\xff").append(char(marker)).append(char(length >> 8)).append(char(length)) +
           content;
}

// `jpeg` with `unit` put `at` over and over, until it is about `bytes` long.
QByteArray withRepeated(const QByteArray& jpeg, const QByteArray& unit, qsizetype bytes,
                        qsizetype at = 2) {
    // Adds enough copies to fill what the photo leaves, and at least one even when `bytes` is
    // under the photo's size. For example, 10,000 bytes, a 2,000-byte photo and a 4-byte unit give
    // 2,000 copies. The default `at` of 2 puts them right after the start marker.
    const qsizetype count = std::max<qsizetype>(1, (bytes - jpeg.size()) / unit.size());
    return QByteArray(jpeg).insert(at, unit.repeated(count));
}

QByteArray sameSmallPhoto(const QByteArray&) {
    return smallPhoto();
}

const QByteArray kExif("Exif\0\0MM\0\x2a\0\0\0\x08\0\0\0\0\0\0", 20);

}  // namespace

std::vector<Door> jpegDoors() {
    return {
        {"JPEG", "COM segments", "left out before any decoder reads them", "JpegSegments",
         [](qsizetype bytes) { return withRepeated(smallPhoto(), segment(0xfe, {}), bytes); },
         sameSmallPhoto},
        {"JPEG", "APP1 segments after the first (Exif or not)",
         "left out before any decoder reads them; the first, which records the orientation, is "
         "kept",
         "JpegSegments",
         [](qsizetype bytes) { return withRepeated(smallPhoto(), segment(0xe1, kExif), bytes); },
         sameSmallPhoto},
        {"JPEG", "APP2 segments (colour profiles)", "left out before any decoder reads them",
         "JpegSegments",
         [](qsizetype bytes) {
             return withRepeated(smallPhoto(),
                                 segment(0xe2, QByteArray("ICC_PROFILE\0\x01\x01", 14)), bytes);
         },
         sameSmallPhoto},
        {"JPEG", "segments between a progressive photo's scans",
         "left out before any decoder reads them", "JpegSegments",
         [](qsizetype bytes) {
             const QByteArray& photo = smallProgressivePhoto();
             // The second start-of-scan marker, searched for from past the first, so the padding
             // lands between the first two scans.
             const qsizetype secondScan = photo.indexOf("\xff\xda", photo.indexOf("\xff\xda") + 2);
             return withRepeated(photo, segment(0xfe, {}), bytes, secondScan);
         },
         [](const QByteArray&) { return smallProgressivePhoto(); }},
        {"JPEG", "other APPn segments (APP0, APP3 to APP15)",
         "read by the decoder's marker reader, a few bytes of each: linear", "libjpeg",
         [](qsizetype bytes) { return withRepeated(smallPhoto(), segment(0xe5, {}), bytes); },
         sameSmallPhoto},
        {"JPEG", "tables (DQT, DHT) and restart intervals (DRI) given again",
         "each read once as it comes: linear", "libjpeg",
         [](qsizetype bytes) {
             const QByteArray& photo = smallPhoto();
             // The unit is everything from the first DQT marker up to the frame header, followed
             // by a DRI segment. Its copies go in where the tables begin, so the tables come again
             // before the originals.
             const qsizetype tables = photo.indexOf("\xff\xdb");
             const qsizetype frame = photo.indexOf("\xff\xc0");
             return withRepeated(
                 photo, photo.mid(tables, frame - tables) + segment(0xdd, QByteArray("\0\0", 2)),
                 bytes, tables);
         },
         sameSmallPhoto},
        {"JPEG", "fill bytes and stray bytes before markers",
         "stepped over as they come: linear; one warning a marker, the picture's warnings one "
         "line",
         "libjpeg, DecodeScope",
         [](qsizetype bytes) {
             // Each unit is one stray byte, two fill bytes, then an empty APP5 segment.
             return withRepeated(smallPhoto(), "\x01\xff\xff" + segment(0xe5, {}), bytes);
         },
         sameSmallPhoto},
        {"JPEG", "data after the end of picture",
         "never read: the walks and the decoder stop at the end marker", "JpegMarkers, libjpeg",
         [](qsizetype bytes) {
             return smallPhoto() + QByteArray(bytes - smallPhoto().size(), '\x5a');
         },
         sameSmallPhoto},
        {"JPEG", "scans and their passes over the blocks",
         "at most 64 scans and 12 passes over the frame's blocks, and 2 million blocks past 6 "
         "passes; the coefficients held at most 200 MB; a progressive photo's thumbnail read "
         "from its DC scans (and its colour's AC scans at half resolution both ways), 2 bytes a "
         "block (8 a block of such colour)",
         "JpegScans, JpegEighth (ImageReader)",
         [](qsizetype) {
             // The most passes that 8,192 x 8,192 grey may have, each refining every block: 7.
             return standin::FlatJpeg::progressive(
                 QSize(8192, 8192), standin::FlatJpeg::Pixels::Grey, std::vector<int>(6, 0), true);
         },
         [](const QByteArray&) {
             // Built on the first call and kept for later runs.
             static const QByteArray photo = photoJpeg(QSize(8192, 8192), true, true);
             return photo;
         }},
    };
}

}  // namespace bench::doors
