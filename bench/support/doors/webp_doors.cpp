/*
 * Builds WebP inputs through WebpWriter, each with an ordinary WebP beside it. They cover lossless
 * and alpha pictures of 1,024 x 1,024 with many groups of prefix codes, animations with a huge
 * canvas or many frames, metadata chunks and trailing bytes. groupsIn turns a byte budget into a
 * group count. noiseFrame encodes seeded noise through Qt's WebP writer, giving the frame the
 * many-frame case is compared with.
 */
#include "bench/support/doors/door.h"

#include "standin/FlatPicture.h"
#include "standin/WebpWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <random>

namespace bench::doors {

namespace {

using standin::WebpWriter;

constexpr QSize kSide(1024, 1024);

// The groups of codes a file of about `bytes` bytes names: each group's five codes take 20
// bits, each tile's group 16 (at most one group a tile of 4 x 4 pixels, 65,536 in all).
int groupsIn(qsizetype bytes) {
    // 36 bits a group, clamped to 65,536, the number of 4 x 4 tiles in 1,024 x 1,024: 36,000 bytes
    // give 8,000 groups. Past about 288 KB the clamp holds, so at 300 KB, where the lossless case
    // turns on its colour cache, the count is already 65,536.
    return int(std::clamp<qsizetype>(bytes * 8 / 36, 1, 65536));
}

// A lossy frame of noise of `size`, as cameras' animations hold.
QByteArray noiseFrame(QSize size) {
    // A fixed seed, so every run encodes the same frame.
    std::mt19937 noise(11);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Setting the top byte makes each pixel opaque.
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, noise() | 0xff000000);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(50);
    writer.write(image);
    return bytes;
}

}  // namespace

std::vector<Door> webpDoors() {
    return {
        {"WebP", "groups of prefix codes of a lossless picture",
         "the tables libwebp builds for them refused past the decode's allowance of memory (what "
         "the picture holds, twice, and 16 MB)",
         "AllocationMeter (DecodeScope)",
         [](qsizetype bytes) {
             // Past 65,536 groups, a colour cache of 11 bits makes each group's tables larger.
             return WebpWriter::losslessWithGroups(kSide, groupsIn(bytes),
                                                   bytes > 300 * 1024 ? 11 : 0);
         },
         [](const QByteArray&) { return WebpWriter::losslessWithGroups(kSide, 1); }},
        {"WebP", "groups of prefix codes of a lossy picture's alpha plane",
         "refused past the decode's allowance of memory", "AllocationMeter (DecodeScope)",
         [](qsizetype bytes) { return WebpWriter::alphaWithGroups(kSide, groupsIn(bytes)); },
         [](const QByteArray&) { return WebpWriter::alphaWithGroups(kSide, 1); }},
        {"WebP", "an animation's canvas (5,790 x 5,790, two frames of 1 x 1)",
         "made only once the decode's share of the budget, which counts it twice, is taken; "
         "its size told from the header; the first frame shown",
         "WebpHeader, DecodingBudget",
         [](qsizetype) {
             const QByteArray pixel = standin::FlatPicture::webp(QSize(1, 1));
             // Two 1 x 1 frames keep the file tiny while the canvas stays 5,790 x 5,790.
             return WebpWriter::animation(QSize(5790, 5790), {pixel, pixel});
         },
         [](const QByteArray&) {
             // The comparison holds two frames of the full canvas size.
             const QByteArray whole = standin::FlatPicture::webp(QSize(5790, 5790));
             return WebpWriter::animation(QSize(5790, 5790), {whole, whole});
         }},
        {"WebP", "frames of an animation (1 x 1, on a 64 x 64 canvas)",
         "none counted: their headers walked as they come, the first frame shown (the app "
         "plays animated GIFs, not WebPs)",
         "libwebp's demuxer",
         [](qsizetype bytes) {
             const QByteArray pixel = standin::FlatPicture::webp(QSize(1, 1));
             // One frame for each 64 bytes: 6,400 bytes give 100 frames.
             return WebpWriter::animation(QSize(64, 64), QByteArrayList(int(bytes / 64), pixel));
         },
         [](const QByteArray& hostile) {
             const QByteArray frame = noiseFrame(QSize(64, 64));
             // As many noise frames as fit in the hostile file's size, and at least one.
             return WebpWriter::animation(
                 QSize(64, 64),
                 QByteArrayList(int(std::max<qsizetype>(1, hostile.size() / frame.size())), frame));
         }},
        {"WebP", "metadata chunks (a colour profile, Exif, XMP)",
         "read by libwebp's demuxer as it walks the chunks; a colour profile that parses as none "
         "left out: linear",
         "libwebp, the platform's decoder",
         [](qsizetype bytes) {
             return WebpWriter::withMetadata(WebpWriter::losslessWithGroups(kSide, 1), kSide,
                                             bytes / 3);
         },
         [](const QByteArray&) { return WebpWriter::losslessWithGroups(kSide, 1); }},
        {"WebP", "data after the file's chunks",
         "never read: libwebp reads the chunks the file's header counts", "libwebp",
         [](qsizetype bytes) {
             // The 0x5a bytes come after the file's chunks.
             return WebpWriter::losslessWithGroups(kSide, 1) + QByteArray(bytes, '\x5a');
         },
         [](const QByteArray&) { return WebpWriter::losslessWithGroups(kSide, 1); }},
    };
}

}  // namespace bench::doors
