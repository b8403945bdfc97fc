/*
 * Tests DecodeScope, which gives decodes a time allowance, nests, and gathers the decoders'
 * warnings. spent() holds whenever any enclosing scope's time has run out. A spent scope makes
 * ImageReader give null pictures and invalid sizes in every format. Warnings raised inside a scope
 * reach the log as one prefixed line when the outermost scope ends, while warnings outside any
 * scope pass through unchanged. LogLines captures log lines for its lifetime and restores the
 * previous log afterwards.
 */
#include "platform/pictures/decode_scope.h"
#include "platform/pictures/image_reader.h"

#include "standin/FlatJpeg.h"
#include "standin/FlatTiff.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using pictures::DecodeScope;
using pictures::ImageReader;

// The lines the pictures write while one lives.
class LogLines {
public:
    // setLog returns the previous log for the destructor to restore. The kept lines are static and
    // survive between tests, so they are cleared here.
    LogLines() : previous_(DecodeScope::setLog(keep)) { lines().clear(); }
    ~LogLines() { DecodeScope::setLog(previous_); }
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(const QString& line) { lines() << line; }
    DecodeScope::Log previous_;
};

// A 24 × 16 picture of one colour, encoded in `format`. A failed write fails the test but still
// returns the bytes.
QByteArray encoded(const char* format) {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

TEST(DecodeScopeTest, AnAllowanceIsSpentOnceItsTimeHasRunAndInTheScopesWithin) {
    EXPECT_FALSE(DecodeScope::spent());
    {
        const DecodeScope generous(1h);
        EXPECT_FALSE(DecodeScope::spent());
        {
            const DecodeScope none(0ns);
            EXPECT_TRUE(DecodeScope::spent());
        }
        EXPECT_FALSE(DecodeScope::spent());
        const DecodeScope none(0ns);
        // A generous scope nested inside a spent one does not restore the allowance.
        const DecodeScope within(1h);
        EXPECT_TRUE(DecodeScope::spent());
    }
    EXPECT_FALSE(DecodeScope::spent());
    EXPECT_GT(DecodeScope::allowanceFor(8192 * 8192), DecodeScope::allowanceFor(0));
    // Negative pixel counts get the same allowance as zero.
    EXPECT_EQ(DecodeScope::allowanceFor(-5), DecodeScope::allowanceFor(0));
}

TEST(DecodeScopeTest, ADecodePastItsAllowanceGivesNothingInEveryFormat) {
    for (const char* format : {"jpeg", "png", "bmp", "tiff", "webp", "ico"}) {
        const QByteArray bytes = encoded(format);
        EXPECT_FALSE(ImageReader(bytes).read().isNull()) << format;
        EXPECT_FALSE(ImageReader(bytes, QSize(6, 4)).read().isNull()) << format;
        const DecodeScope none(0ns);
        EXPECT_TRUE(ImageReader(bytes).read().isNull()) << format;
        EXPECT_TRUE(ImageReader(bytes, QSize(6, 4)).read().isNull()) << format;
        // Under a spent scope, even asking for the size gives nothing.
        EXPECT_FALSE(ImageReader(bytes).size().isValid()) << format;
    }
}

TEST(DecodeScopeTest, ThePicturesWarningsReachTheLogAsOneLine) {
    const LogLines log;
    {
        const DecodeScope scope(1h);
        qWarning("first complaint");
        for (int complaint = 0; complaint < 100; ++complaint) DecodeScope::warn("again");
        // Warnings are held back until the scope ends. 101 warnings become the first one plus
        // "(and 100 more…)".
        EXPECT_TRUE(LogLines::lines().isEmpty());
    }
    {
        const DecodeScope scope(1h);
        // Nested scopes write a single line, when the outer one ends.
        const DecodeScope within(1h);
        DecodeScope::warn("alone");
    }
    { const DecodeScope quiet(1h); }
    DecodeScope::warn("outside");
    EXPECT_EQ(LogLines::lines(),
              QStringList({"picture decoder: first complaint (and 100 more warnings about this "
                           "picture)",
                           "picture decoder: alone", "outside"}));
}

TEST(DecodeScopeTest, LibtiffsWarningsAboutAPictureReachTheLogAsItsOneLine) {
    // Four strips whose JPEGs end after their scan's header, each warned of.
    const QByteArray jpeg = standin::FlatJpeg::baseline(QSize(16, 16));
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // Keeps the jpeg through its scan header: the 2-byte marker plus the segment length taken from
    // its low byte.
    const QByteArray cut = jpeg.left(scan + 2 + jpeg[scan + 3]);
    const LogLines log;
    // A 64-pixel-high picture in strips of 16 makes four strips, each warned about, which arrive
    // as one line.
    EXPECT_FALSE(
        ImageReader(standin::FlatTiff::jpeg(QSize(16, 64), cut, 16).bytes()).read().isNull());
    ASSERT_EQ(LogLines::lines().size(), 1);
    EXPECT_TRUE(LogLines::lines()[0].startsWith("picture decoder: JPEGLib: "))
        << LogLines::lines()[0].toStdString();
    EXPECT_TRUE(LogLines::lines()[0].endsWith("(and 3 more warnings about this picture)"));
    // Its warning of two lines about a progressive JPEG in a strip.
    const QByteArray progressive =
        standin::FlatJpeg::progressive(QSize(16, 16), standin::FlatJpeg::Pixels::Grey, {0});
    EXPECT_FALSE(
        ImageReader(standin::FlatTiff::jpeg(QSize(16, 16), progressive).bytes()).read().isNull());
    ASSERT_EQ(LogLines::lines().size(), 2);
    // A warning spanning two lines is joined into one log line.
    EXPECT_FALSE(LogLines::lines()[1].contains('\n')) << LogLines::lines()[1].toStdString();
}

}  // namespace
