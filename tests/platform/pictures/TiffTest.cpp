#include "platform/pictures/image_reader.h"
#include "platform/pictures/jpeg/jpeg_scans.h"
#include "platform/pictures/tiff/tiff_directory.h"
#include "platform/pictures/tiff/tiff_tags.h"

#include "standin/FlatJpeg.h"
#include "standin/FlatTiff.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using pictures::ImageReader;
using pictures::JpegScans;
using pictures::TiffDirectory;
using pictures::TiffTags;
using standin::FlatJpeg;
using standin::FlatTiff;
using Type = FlatTiff::Type;

constexpr QSize kSize(16, 16);

// The tags of the directory the decoder is given and their counts, and whether another follows.
std::pair<std::vector<std::pair<int, quint32>>, bool> layoutGiven(const QByteArray& tiff) {
    const QByteArray kept = TiffTags::kept(tiff);
    const TiffDirectory directory = TiffDirectory::read(kept);
    std::vector<std::pair<int, quint32>> tags;
    for (const TiffDirectory::Entry& entry : directory.entries()) {
        tags.emplace_back(entry.tag, entry.count);
    }
    return {tags, kept.mid(directory.nextAt(), 4) != QByteArray(4, '\0')};
}

// `tiff` with its first entry of `tag` given `value` (held in the entry, or where its values lie)
// or the tag `retagged`.
QByteArray patched(QByteArray tiff, quint16 tag, quint32 value, quint16 retagged = 0) {
    const TiffDirectory directory = TiffDirectory::read(tiff);
    const TiffDirectory::Entry* entry = directory.find(tag);
    if (entry == nullptr) return {};
    if (retagged != 0) {
        qToLittleEndian(retagged, tiff.data() + entry->at);
    } else if (entry->valueBytes == 2 && entry->count == 1) {
        qToLittleEndian(quint16(value), tiff.data() + entry->at + 8);
    } else {
        qToLittleEndian(value, tiff.data() + entry->at + 8);
    }
    return tiff;
}

// `tiff` with its first entry of `tag` of the type `type`.
QByteArray retyped(QByteArray tiff, quint16 tag, quint16 type) {
    const TiffDirectory directory = TiffDirectory::read(tiff);
    qToLittleEndian(type, tiff.data() + directory.find(tag)->at + 2);
    return tiff;
}

QImage readWhole(const QByteArray& bytes) {
    return ImageReader(bytes).read();
}

// A palette picture of `colours` entries a channel, each of the same grey.
QByteArray palette(int colours) {
    return FlatTiff::grey(kSize)
        .set(262, Type::Short, {3})
        .set(320, Type::Short, std::vector<quint32>(std::size_t(colours) * 3, 0x6000))
        .bytes();
}

TEST(TiffTest, TheDecoderReadsOfTheFirstDirectoryOnlyWhatMakesItsPicture) {
    const QByteArray plain = FlatTiff::grey(kSize).bytes();
    struct Case {
        const char* what;
        QByteArray hostile;
        QByteArray twin;
    };
    const Case cases[] = {
        {"4,080 unknown tags of 75,000 values at one offset",
         FlatTiff::grey(kSize).unknownTags(4080, 75000).bytes(), plain},
        {"4,080 unknown tags of a value", FlatTiff::grey(kSize).unknownTags(4080, 1).bytes(),
         plain},
        {"a sample's bits given 10,000 times",
         FlatTiff::grey(kSize).set(258, Type::Short, std::vector<quint32>(10000, 8)).bytes(),
         plain},
        {"eight strips named for one",
         patched(FlatTiff::jpeg(kSize, FlatJpeg::baseline(kSize), 2).bytes(), 278, 16),
         FlatTiff::jpeg(kSize, FlatJpeg::baseline(kSize)).bytes()},
        {"a palette of 16 bits' colours for 8 bits", palette(65536), palette(256)},
        {"a colour profile and texts",
         FlatTiff::grey(kSize)
             .setBytes(34675, QByteArray(65536, 'p'))
             .setBytes(305, "a writer")
             .bytes(),
         plain},
        {"50 directories after it", FlatTiff::grey(kSize).moreDirectories(50).bytes(), plain},
        // A later entry of a tag, out of order too, is not the one the decoder takes.
        {"the colour model given again, white for nothing",
         patched(FlatTiff::grey(kSize).unknownTags(1, 1).bytes(), FlatTiff::kFirstUnknownTag, 0,
                 262),
         plain},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layoutGiven(c.hostile), layoutGiven(c.twin)) << c.what;
        const QImage picture = readWhole(c.hostile);
        EXPECT_FALSE(picture.isNull()) << c.what;
        EXPECT_EQ(picture, readWhole(c.twin)) << c.what;
    }
    // RGB in planes of their own, three strips: none left out.
    const QByteArray rgb =
        FlatTiff::grey(kSize, 0, {}, 3).remove(338).set(262, Type::Short, {2}).bytes();
    EXPECT_FALSE(readWhole(rgb).isNull());
    EXPECT_EQ(readWhole(FlatTiff::grey(kSize, 6, {}, 3)
                            .remove(338)
                            .set(262, Type::Short, {2})
                            .set(278, Type::Long, {16})
                            .set(284, Type::Short, {2})
                            .bytes()),
              readWhole(rgb));
    // Values that lie past the bytes reach the decoder as they are, which gives nothing.
    EXPECT_TRUE(readWhole(patched(FlatTiff::grey(kSize).set(258, Type::Short, {8, 8, 8}).bytes(),
                                  258, 1'000'000))
                    .isNull());
    // A directory of those tags alone, and the last, reaches the decoder as it is.
    EXPECT_TRUE(TiffTags::kept(plain).isSharedWith(plain));
    EXPECT_EQ(TiffTags::kept("no TIFF"), "no TIFF");
}

TEST(TiffTest, PicturesThatCostMoreThanTheirSizeOrCannotBeCountedAreNotDecoded) {
    const QByteArray plain = FlatTiff::grey(kSize).bytes();
    const QByteArray jpeg = FlatTiff::jpeg(kSize, FlatJpeg::baseline(kSize)).bytes();
    struct Case {
        const char* what;
        QByteArray refused;
        QByteArray decoded;
    };
    const Case cases[] = {
        {"old-style JPEG", patched(jpeg, 259, 6), jpeg},
        {"a compression of another codec", patched(plain, 259, 34925), plain},
        {"9 samples a pixel", FlatTiff::grey(kSize, 0, {}, 9).bytes(),
         FlatTiff::grey(kSize, 0, {}, 8).bytes()},
        {"tiles of 8 x 8", FlatTiff::grey(kSize, 0, {8, 8}).bytes(),
         FlatTiff::grey(kSize, 0, {16, 16}).bytes()},
        {"tiles that share more bytes than the file holds",
         FlatTiff::jpeg({64, 64}, FlatJpeg::baseline(kSize), 0, kSize).piecesAtOneOffset().bytes(),
         FlatTiff::jpeg({64, 64}, FlatJpeg::baseline(kSize), 0, kSize).bytes()},
        {"a strip past the bytes", patched(plain, 273, 1'000'000), plain},
        {"strip offsets given as floating point", retyped(plain, 273, 11), retyped(plain, 273, 3)},
        {"strip offsets lying past the bytes",
         patched(FlatTiff::grey(kSize, 8).bytes(), 273, 1'000'000),
         FlatTiff::grey(kSize, 8).bytes()},
        // Uncompressed strips are read by their rows.
        {"JPEG strips without their byte counts", patched(jpeg, 279, 0, 65000),
         patched(plain, 279, 0, 65000)},
        {"262,145 strips", FlatTiff::grey({1, TiffTags::kMostPieces + 1}, 1).bytes(),
         FlatTiff::grey({1, TiffTags::kMostPieces}, 1).bytes()},
        // Of them 9 are the picture's.
        {"a directory of 4,097 entries", FlatTiff::grey(kSize).unknownTags(4097 - 9, 1).bytes(),
         FlatTiff::grey(kSize).unknownTags(4096 - 9, 1).bytes()},
        {"no directory within the bytes", plain.left(plain.size() - 20), plain},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(TiffTags::kept(c.refused).isEmpty()) << c.what;
        EXPECT_TRUE(readWhole(c.refused).isNull()) << c.what;
        EXPECT_FALSE(readWhole(c.decoded).isNull()) << c.what;
    }
}

TEST(TiffTest, TheJpegsOfItsStripsAndTilesMeetTheRulesOfAJpegAlone) {
    const auto progressive = [](QSize size, int acScans) {
        return FlatJpeg::progressive(size, FlatJpeg::Pixels::Grey, std::vector<int>(acScans, 0),
                                     true);
    };
    const QSize size(64, 64);
    const QSize tile(16, 16);
    struct Case {
        const char* what;
        QByteArray tiff;
        bool decodes;
    };
    const Case cases[] = {
        {"81 baseline tiles", FlatTiff::jpeg({144, 144}, FlatJpeg::baseline(tile), 0, tile).bytes(),
         true},
        {"uncompressed pixels that read as a JPEG of 13 passes",
         patched(FlatTiff::jpeg(size, progressive(size, 12) + QByteArray(4096, '\0')).bytes(), 259,
                 1),
         true},
        {"a strip of 12 passes", FlatTiff::jpeg(size, progressive(size, 11)).bytes(), true},
        {"a strip of 13 passes", FlatTiff::jpeg(size, progressive(size, 12)).bytes(), false},
        // 16 tiles of 4 scans: 1 + 16 x 3 scans; of 5 scans, 1 + 16 x 4.
        {"tiles of 49 scans in all", FlatTiff::jpeg(size, progressive(tile, 3), 0, tile).bytes(),
         true},
        {"tiles of 65 scans in all", FlatTiff::jpeg(size, progressive(tile, 4), 0, tile).bytes(),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(!readWhole(c.tiff).isNull(), c.decodes) << c.what;

    // Pieces count the first scans of all as one, and the passes and coefficients of the piece
    // that has most, wherever it lies.
    JpegScans pieces = JpegScans::read(FlatJpeg::baseline(size));
    pieces.addPiece(JpegScans::read(progressive(size, 12)));
    pieces.addPiece(JpegScans::read(FlatJpeg::baseline(size)));
    EXPECT_EQ(pieces.count(), 13);
    EXPECT_DOUBLE_EQ(pieces.passes(), 13);
    EXPECT_EQ(pieces.coefficientBytes(), 64 * 64 * 2);

    // Its share holds the coefficients of the strip that holds most, one strip at a time.
    const QSize large(512, 512);
    const std::int64_t picture = std::int64_t(512) * 512 * 4;
    for (const auto& [rows, coefficients] : {std::pair(512, 512 * 512 * 2), {128, 128 * 512 * 2}}) {
        ImageReader reader(FlatTiff::jpeg(large, progressive({512, rows}, 11), rows).bytes());
        EXPECT_FALSE(reader.read().isNull()) << rows;
        EXPECT_EQ(reader.decodingBytes(), picture + coefficients) << rows;
    }
}

}  // namespace
