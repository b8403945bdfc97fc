#include "ReferenceImage.h"

#include "platform/pictures/image_reader.h"
#include "platform/pictures/jpeg/jpeg_segments.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <utility>

namespace {

using pictures::ImageReader;
using pictures::JpegSegments;

QByteArray photoJpeg(bool progressive) {
    QImage photo(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x * 2, y * 3, x ^ y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(photo));
    return bytes;
}

QByteArray segment(int marker, const QByteArray& content) {
    const int length = int(content.size()) + 2;
    return QByteArray("\xff").append(char(marker)).append(char(length >> 8)).append(char(length)) +
           content;
}

// An Exif segment whose one entry, the orientation, is 6: turned a quarter clockwise.
const QByteArray kExif = segment(0xe1, QByteArray("Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08"
                                                  "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00"
                                                  "\x06\x00\x00\x00\x00\x00\x00",
                                                  32));
const QByteArray kXmp = segment(0xe1, "http://ns.adobe.com/xap/1.0/\0<x/>");
const QByteArray kComment = segment(0xfe, "made by hand");
const QByteArray kProfile =
    segment(0xe2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(200, 'p'));

QImage decoded(const QByteArray& bytes) {
    return ImageReader(bytes).read();
}

TEST(JpegSegmentsTest, SegmentsNoneReadsAreLeftOutWhereverTheyStand) {
    const QByteArray plain = photoJpeg(false);
    const QByteArray progressive = photoJpeg(true);
    const qsizetype firstScan = progressive.indexOf("\xff\xda");
    const qsizetype secondScan = progressive.indexOf("\xff\xda", firstScan + 2);
    ASSERT_GT(secondScan, 0);
    // The first APP1 stays, wherever it stands; the other segments the decoder would keep go.
    const QByteArray many =
        kXmp + kComment.repeated(500) + kProfile.repeated(40) + kXmp.repeated(30);
    struct Case {
        const char* what;
        QByteArray withSegments;
        QByteArray kept;
    };
    const Case cases[] = {
        {"before the frame", QByteArray(plain).insert(2, many), QByteArray(plain).insert(2, kXmp)},
        {"with fill bytes", QByteArray(plain).insert(2, "\xff\xff\xff" + kComment), plain},
        {"between scans", QByteArray(progressive).insert(secondScan, many),
         QByteArray(progressive).insert(secondScan, kXmp)},
        {"with no end marker", QByteArray(plain).insert(2, many).chopped(2),
         QByteArray(plain).insert(2, kXmp).chopped(2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JpegSegments::kept(c.withSegments), c.kept) << c.what;
        EXPECT_TRUE(picturesMatch(decoded(c.withSegments), decoded(c.kept), {0, 0})) << c.what;
        // The platform's decoder keeps the comments as the picture's texts.
        EXPECT_TRUE(decoded(c.withSegments).textKeys().isEmpty()) << c.what;
    }
    // Nothing to leave out, or nothing the decoder reads: the bytes themselves.
    for (const QByteArray& bytes : {plain, plain + many, QByteArray("GIF89a")}) {
        EXPECT_TRUE(JpegSegments::kept(bytes).isSharedWith(bytes));
    }
}

TEST(JpegSegmentsTest, TheFirstApp1KeepsTheOrientationItGaveAndTablesEndingInFillStayWhole) {
    const QByteArray plain = photoJpeg(false);
    // The orientation comes from the first APP1 alone, as the platform's decoder reads it: an
    // Exif one first turns the picture; one after an XMP segment does not.
    for (const auto& [first, second] : {std::pair(kExif, kXmp), std::pair(kXmp, kExif)}) {
        const QByteArray jpeg = QByteArray(plain).insert(2, first + kComment + second);
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader platform(&buffer, "jpeg");
        EXPECT_EQ(ImageReader(jpeg).transformation(), platform.transformation());
        EXPECT_EQ(JpegSegments::kept(jpeg), QByteArray(plain).insert(2, first));
    }
    // A table whose last values are 0xff, then a comment after fill bytes: the table keeps them.
    const QByteArray table = segment(0xdb, QByteArray(1, '\x11') + QByteArray(128, '\xff'));
    const QByteArray jpeg = QByteArray(plain).insert(2, table + "\xff\xff" + kComment);
    EXPECT_EQ(JpegSegments::kept(jpeg), QByteArray(plain).insert(2, table));
}

}  // namespace
