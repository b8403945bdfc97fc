// The bounds of a decode that hold whatever structure its bytes make a decoder keep: what its
// thread allocates (AllocationMeter), what it inflates (InflateMeter), and the structures the
// decoders would otherwise keep or inflate for no picture (a PNG's texts and the data after its
// last row, a lossless WebP's groups of codes, an animation's canvas), each beside the
// well-formed shape that must still decode.
#include "fuzz/cpu_ceiling.h"
#include "platform/foundation/allocation_meter.h"
#include "platform/pictures/decode_scope.h"
#include "platform/pictures/image_reader.h"
#include "platform/pictures/inflate_meter.h"
#include "platform/pictures/png/png_chunks.h"
#include "standin/FlatJpeg.h"
#include "standin/FlatPicture.h"
#include "standin/PngWriter.h"
#include "standin/WebpWriter.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <time.h>

namespace {

using ns::AllocationMeter;
using pictures::DecodeScope;
using pictures::ImageReader;
using pictures::InflateMeter;
using pictures::PngChunks;
using standin::PngWriter;
using standin::WebpWriter;

constexpr std::int64_t kMegabyte = 1024 * 1024;

// An allocation the compiler may not leave out.
void* allocate(std::size_t bytes) {
    void* volatile block = std::malloc(bytes);
    return block;
}

TEST(DecodeBoundsTest, AMeterRefusesWhatWouldTakeItsThreadPastItsLimitAndCountsTheRest) {
    if (!AllocationMeter::counts()) GTEST_SKIP() << "a sanitizer's allocator counts nothing";
    const AllocationMeter outer(8 * kMegabyte);
    void* volatile half = allocate(4 * kMegabyte);
    ASSERT_NE(half, nullptr);
    EXPECT_GE(outer.held(), 4 * kMegabyte);
    {
        // Within: no more than the outer one leaves, whatever its own limit.
        const AllocationMeter inner(64 * kMegabyte);
        EXPECT_EQ(allocate(5 * kMegabyte), nullptr);
        EXPECT_TRUE(inner.refused());
        // A block that cannot grow stays as it was.
        void* volatile grown = std::realloc(half, 9 * kMegabyte);
        EXPECT_EQ(grown, nullptr);
        volatile std::size_t many = std::size_t(1) << 62;
        void* volatile overflowing = std::calloc(many, 4);
        EXPECT_EQ(overflowing, nullptr);
        // Small ones pass the limit by up to the overdraft, so that a failure can be reported.
        std::vector<void*> small;
        for (int block = 0; block < 96; ++block) small.push_back(allocate(64 * 1024));
        EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](void* b) { return b != nullptr; }));
        EXPECT_EQ(allocate(AllocationMeter::kSmallOverdraft), nullptr);
        for (void* block : small) std::free(block);
    }
    // Aligned blocks are counted and refused alike; an alignment that is no power of two is
    // refused as the C library refuses it.
    void* aligned = nullptr;
    EXPECT_EQ(posix_memalign(&aligned, 64, 5 * kMegabyte), ENOMEM);
    EXPECT_EQ(posix_memalign(&aligned, 48, 64), EINVAL);
    ASSERT_EQ(posix_memalign(&aligned, 64, kMegabyte), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    EXPECT_GE(outer.held(), 5 * kMegabyte);
    std::free(aligned);
    EXPECT_TRUE(outer.refused());
    EXPECT_GE(outer.peak(), 10 * kMegabyte);
    std::free(half);
    EXPECT_LT(outer.held(), kMegabyte);
    void* again = allocate(6 * kMegabyte);
    EXPECT_NE(again, nullptr);
    std::free(again);
}

// `bytes` deflated as one zlib stream, inflated within `meter`'s thread: what came out and how
// the stream ended.
std::pair<std::int64_t, int> inflateAll(const QByteArray& bytes) {
    QByteArray compressed = qCompress(bytes).mid(4);
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());
    QByteArray out(64 * 1024, '\0');
    std::int64_t made = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        made += out.size() - std::int64_t(stream.avail_out);
    }
    inflateEnd(&stream);
    return {made, status};
}

TEST(DecodeBoundsTest, AStreamEndsWhereItsThreadReachesWhatItMayInflate) {
    const QByteArray zeros(8 * kMegabyte, '\0');
    EXPECT_EQ(inflateAll(zeros), std::pair(std::int64_t(zeros.size()), int(Z_STREAM_END)));
    const InflateMeter outer(3 * kMegabyte);
    {
        const InflateMeter inner(2 * kMegabyte);
        EXPECT_EQ(inflateAll(zeros), std::pair(2 * kMegabyte, int(Z_STREAM_END)));
        EXPECT_TRUE(inner.reached());
    }
    EXPECT_EQ(inflateAll(zeros), std::pair(kMegabyte, int(Z_STREAM_END)));
    EXPECT_EQ(outer.inflated(), 3 * kMegabyte);
    EXPECT_EQ(inflateAll(zeros).first, 0);
}

TEST(DecodeBoundsTest, ADecodeRefusedMemoryByTheAppsOwnRoadsGivesNothingAndGoesOn) {
    if (!AllocationMeter::counts()) GTEST_SKIP() << "a sanitizer's allocator counts nothing";
    // A progressive photo's thumbnail holds its blocks' averages in a container of its own
    // reader, 2 MB here, which is refused: its allocation throws, and the read gives nothing.
    const QByteArray photo = standin::FlatJpeg::progressive(
        QSize(8192, 8192), standin::FlatJpeg::Pixels::Grey, std::vector<int>{});
    {
        const AllocationMeter meter(kMegabyte);
        EXPECT_TRUE(ImageReader(photo, QSize(16, 16)).read().isNull());
        EXPECT_FALSE(ImageReader(photo, QSize(16, 16)).skip());
        EXPECT_TRUE(meter.refused());
    }
    EXPECT_EQ(ImageReader(photo, QSize(16, 16)).read().size(), QSize(16, 16));
}

TEST(DecodeBoundsTest, APictureHarnessEndsAnInputPastItsCeilingOfProcessorTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const fuzz::CpuCeiling ceiling("a harness");
            timespec now{};
            const auto spent = [&] {
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
            };
            const auto from = spent();
            while (spent() - from <= fuzz::CpuCeiling::ceiling()) {
            }
        },
        "a harness: an input took [0-9]+ ms of processor time, past its ceiling");
}

TEST(DecodeBoundsTest, APngReachesItsDecodersWithTheChunksThatMakeItsPicture) {
    const QByteArray grey = PngWriter::withDataPastRows(QSize(64, 64), 0);
    const QByteArray end = PngWriter::chunk("IEND", {});
    const QByteArray transparency = PngWriter::chunk("tRNS", QByteArray("\0\0", 2));
    const QByteArray text = PngWriter::chunk("tEXt", "Comment\0x");
    const qsizetype afterHeader = 8 + 25;
    const QByteArray withTransparency = QByteArray(grey).insert(afterHeader, transparency);
    const QByteArray misnamed = QByteArray(grey).insert(afterHeader, PngWriter::chunk("tIM9", {}));
    const QByteArray runs = PngWriter::withDataSplit(grey, 16);
    const struct {
        const char* shape;
        QByteArray png;
        QByteArray kept;
    } cases[] = {
        {"plain", grey, grey},
        {"texts before and after",
         PngWriter::withCompressedTexts(grey, 2, 100, false, true)
             .insert(afterHeader, text + PngWriter::chunk("iCCP", "x")),
         grey},
        {"transparency", withTransparency, withTransparency},
        {"a chunk of no name", misnamed, misnamed},
        {"cut in a text", grey.left(afterHeader) + text.left(10), grey.left(afterHeader) + end},
        {"a text after the end", grey + text, grey + text},
        // Between two runs of picture data, which the decoders take apart, a text stays.
        {"a text between runs of picture data",
         QByteArray(runs).insert(runs.indexOf("IDAT", runs.indexOf("IDAT") + 4) - 4, text),
         QByteArray(runs).insert(runs.indexOf("IDAT", runs.indexOf("IDAT") + 4) - 4, text)},
    };
    for (const auto& each : cases) EXPECT_EQ(PngChunks::kept(each.png), each.kept) << each.shape;

    // What the picture data inflates to: a filter byte a row, then its samples.
    EXPECT_EQ(PngChunks::inflatedBytes(grey), 64 * 65);
    EXPECT_EQ(PngChunks::inflatedBytes(standin::FlatPicture::png(QSize(3, 2))), 2 * (1 + 3 * 3));
    // Interlaced 8 x 8 RGB: the seven passes' rows, of 1, 1, 2, 2, 4, 4 and 8 pixels.
    const QByteArray interlaced = standin::FlatPicture::png(QSize(8, 8), true);
    EXPECT_EQ(PngChunks::inflatedBytes(interlaced), 4 + 4 + 7 + 2 * 7 + 2 * 13 + 4 * 13 + 4 * 25);
    EXPECT_EQ(PngChunks::inflatedBytes("GIF89a"), -1);
    // Sides of 2^32 - 1 at 64 bits a pixel: more than can be counted, counted as the most.
    QByteArray huge = grey;
    huge.replace(16, 10, QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\x10\x06", 10));
    EXPECT_EQ(PngChunks::inflatedBytes(huge), std::numeric_limits<std::int64_t>::max());
    huge[28] = 1;
    EXPECT_EQ(PngChunks::inflatedBytes(huge), std::numeric_limits<std::int64_t>::max());
}

// The reads of `bytes` whole and within 16 pixels: their pictures, and the most any inflated.
struct Decoded {
    QImage whole;
    QImage thumbnail;
    std::int64_t mostInflated = 0;
};

Decoded decoded(const QByteArray& bytes) {
    Decoded decoded;
    for (const QSize covered : {QSize(), QSize(16, 16)}) {
        const InflateMeter meter(DecodeScope::kUnbounded);
        (covered.isEmpty() ? decoded.whole : decoded.thumbnail) =
            ImageReader(bytes, covered).read();
        decoded.mostInflated = std::max(decoded.mostInflated, meter.inflated());
    }
    return decoded;
}

TEST(DecodeBoundsTest, APngsTextsAndDataPastItsLastRowAreNotInflated) {
    const QByteArray twin = PngWriter::withDataPastRows(QSize(64, 64), 0);
    const Decoded honest = decoded(twin);
    ASSERT_FALSE(honest.whole.isNull());
    const QByteArray texts = PngWriter::withCompressedTexts(twin, 4, 4 * kMegabyte);
    for (const QByteArray& hostile :
         {texts, PngWriter::withCompressedTexts(twin, 4, 4 * kMegabyte, false, true),
          PngWriter::withCompressedTexts(twin, 4, 4 * kMegabyte, true),
          PngWriter::withDataPastRows(QSize(64, 64), 32 * kMegabyte),
          standin::FlatPicture::icon({texts}),
          standin::FlatPicture::icon(
              {PngWriter::withDataPastRows(QSize(64, 64), 32 * kMegabyte)})}) {
        const Decoded read = decoded(hostile);
        EXPECT_EQ(read.whole, honest.whole) << hostile.size() << " bytes";
        EXPECT_FALSE(read.thumbnail.isNull()) << hostile.size() << " bytes";
        EXPECT_LE(read.mostInflated, DecodeScope::kBaseInflated + PngChunks::inflatedBytes(twin))
            << hostile.size() << " bytes";
    }
}

TEST(DecodeBoundsTest, AWebpsCodesAndAnAnimationsCanvasAreAllowedWhatThePictureHolds) {
    if (!AllocationMeter::counts()) GTEST_SKIP() << "a sanitizer's allocator counts nothing";
    const QSize size(1024, 1024);
    // One group, and as many as honest encoders write, decode; as many as the tiles hold are
    // refused their tables, a few hundred megabytes, in a lossless picture or an alpha plane.
    for (const int groups : {1, 1024}) {
        EXPECT_EQ(ImageReader(WebpWriter::losslessWithGroups(size, groups)).read().size(), size)
            << groups << " groups";
    }
    EXPECT_FALSE(ImageReader(WebpWriter::alphaWithGroups(size, 1)).read().isNull());
    for (const QByteArray& hostile :
         {WebpWriter::losslessWithGroups(size, 65536), WebpWriter::alphaWithGroups(size, 65536)}) {
        const AllocationMeter meter(DecodeScope::kUnbounded);
        EXPECT_TRUE(ImageReader(hostile).read().isNull());
        EXPECT_TRUE(ImageReader(hostile, QSize(16, 16)).read().isNull());
        EXPECT_LT(meter.peak(), 64 * kMegabyte);
    }

    // An animation's canvas is made once its share is taken, which counts it, not when the
    // reader is asked its size.
    QByteArray frame;
    QBuffer buffer(&frame);
    buffer.open(QIODevice::WriteOnly);
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::red);
    ASSERT_TRUE(QImageWriter(&buffer, "webp").write(pixel));
    const QSize canvas(2048, 2048);
    const QByteArray animation = WebpWriter::animation(canvas, {frame, frame});
    ImageReader reader(animation);
    const AllocationMeter meter(DecodeScope::kUnbounded);
    EXPECT_EQ(reader.size(), canvas);
    EXPECT_LT(meter.peak(), kMegabyte);
    EXPECT_EQ(reader.read().size(), canvas);
    EXPECT_GE(reader.decodingBytes() + kMegabyte, meter.peak());
}

}  // namespace
