// A progressive photo's thumbnail (4,096 x 4,096 pixels, its colour at half resolution both
// ways, as cameras write it; the platform's writer) within a row's 170 x 170 pixels, read as
// pictures::ImageReader reads it (from its blocks' averages, pictures::JpegEighth), side by side
// with the platform's decoder reading the same bytes at the same size (every coefficient of the
// whole picture held until its last scan). Prints each read's time, its ratio to the platform
// decoder's, and the process's resident peak during each.
//
// Then the colour of such reads beside the platform decoder's, each against an exact area
// average of the whole picture decoded (pictures::RowScaler::scaled): thumbnails within a row's
// 124 x 92 pixels of photos of smooth colour and of patches of saturated colour with hard edges
// (2,000 x 1,500 and 4,000 x 3,000), and strips of 8,191 x 3 within 16 pixels; mean and largest
// difference in levels of red, green and blue. And a 1,024 x 768 photo cut off halfway into its
// first scan, as a download that stopped: its eighth beside the platform decoder's eighth of the
// same bytes, and its thumbnail within 16 pixels beside the platform decoder's.
#include "bench/support/offscreen.h"
#include "bench/support/peak_memory.h"

#include "platform/pictures/image_reader.h"
#include "platform/pictures/jpeg/jpeg_eighth.h"
#include "platform/pictures/scaling/row_scaler.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {

const QSize kRow(170, 170);

// `picture` as a progressive JPEG of the platform's writer (its colour at half resolution both
// ways).
QByteArray progressiveOf(const QImage& picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    return buffer.data();
}

const QByteArray& photo() {
    static const QByteArray bytes = [] {
        QImage picture(4096, 4096, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                line[x] = qRgb(x / 16, y / 16, int(128 + 100 * std::sin((x ^ y) / 300.0)));
            }
        }
        return progressiveOf(picture);
    }();
    return bytes;
}

// Smooth colour: long waves of each channel, crossing.
QImage smoothPhoto(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            line[x] = qRgb(int(128 + 100 * std::sin(7 * u + 3 * v)),
                           int(128 + 90 * std::sin(5 * v - 4 * u + 1)),
                           int(128 + 110 * std::sin(9 * u * v + 2 * u)));
        }
    }
    return picture;
}

// Patches of saturated colour, of 6 to 70 pixels, with hard edges over a grey slope.
QImage edgesPhoto(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = qRgb(90, 100 + x * 60 / size.width(), 110);
    }
    constexpr QRgb kSaturated[] = {qRgb(255, 0, 0),   qRgb(0, 190, 0),   qRgb(0, 0, 255),
                                   qRgb(255, 220, 0), qRgb(230, 0, 200), qRgb(0, 200, 230)};
    std::mt19937 random(7);
    const auto next = [&](int below) { return int(random() % unsigned(below)); };
    const int patches = size.width() * size.height() / 900;
    for (int patch = 0; patch < patches; ++patch) {
        const QRgb colour = kSaturated[next(6)];
        const int side = 6 + next(65);
        const int left = next(size.width()), top = next(size.height());
        for (int y = top; y < std::min(size.height(), top + side * 2 / 3); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = left; x < std::min(size.width(), left + side); ++x) line[x] = colour;
        }
    }
    return picture;
}

struct Errors {
    double mean = 0;
    int most = 0;
};

// How far `made` is from `exact`, in levels of red, green and blue.
Errors errorsOf(const QImage& made, const QImage& exact) {
    const QImage a = made.convertToFormat(QImage::Format_RGB32);
    const QImage b = exact.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) return {256, 256};
    Errors errors;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int apart :
                 {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                errors.mean += std::abs(apart);
                errors.most = std::max(errors.most, std::abs(apart));
            }
        }
    }
    errors.mean /= 3.0 * a.width() * a.height();
    return errors;
}

// What the platform's decoder makes of `bytes` at `size`.
QImage platformRead(QByteArray bytes, QSize size) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(size);
    return reader.read();
}

void printColourFigures() {
    std::printf("\nColour against an exact area average of the whole (mean / largest, levels):\n");
    const std::pair<const char*, QImage> photos[] = {
        {"smooth 2,000 x 1,500", smoothPhoto({2000, 1500})},
        {"smooth 4,000 x 3,000", smoothPhoto({4000, 3000})},
        {"hard edges 2,000 x 1,500", edgesPhoto({2000, 1500})},
        {"hard edges 4,000 x 3,000", edgesPhoto({4000, 3000})},
        {"smooth strip 8,191 x 3", smoothPhoto({8191, 3})},
        {"hard-edged strip 8,191 x 3", edgesPhoto({8191, 3})}};
    for (const auto& [name, picture] : photos) {
        const QByteArray bytes = progressiveOf(picture);
        const bool strip = picture.height() < 8;
        std::optional<pictures::ImageReader> reader;
        if (strip) {
            reader.emplace(bytes, 16);
        } else {
            reader.emplace(bytes, QSize(124, 92));
        }
        const QImage read = reader->read();
        const QImage exact =
            pictures::RowScaler::scaled(QImage::fromData(bytes, "JPEG"), read.size());
        const Errors ours = errorsOf(read, exact);
        const Errors platform = errorsOf(platformRead(bytes, read.size()), exact);
        std::printf(
            "  %-28s to %3d x %2d: the app's read %5.2f / %3d, the platform decoder's %5.2f / "
            "%3d\n",
            name, read.width(), read.height(), ours.mean, ours.most, platform.mean, platform.most);
    }
    const QByteArray whole = progressiveOf(smoothPhoto({1024, 768}));
    const qsizetype scan = whole.indexOf("\xff\xda");
    qsizetype end = scan + 2 + ((quint8(whole[scan + 2]) << 8) | quint8(whole[scan + 3]));
    const qsizetype data = end;
    while (end + 1 < whole.size() && (quint8(whole[end]) != 0xff || whole[end + 1] == 0)) ++end;
    const QByteArray cut = whole.left((data + end) / 2);
    const QImage eighth = pictures::JpegEighth::read(cut);
    const Errors eighths = errorsOf(eighth, platformRead(cut, eighth.size()));
    pictures::ImageReader reader(cut, 16);
    const QImage thumbnail = reader.read();
    const Errors thumbnails = errorsOf(thumbnail, platformRead(cut, thumbnail.size()));
    std::printf(
        "  1,024 x 768 cut halfway into its first scan: its eighth %.2f / %d from the "
        "platform decoder's, within 16 pixels (%d x %d) %.2f / %d\n",
        eighths.mean, eighths.most, thumbnail.width(), thumbnail.height(), thumbnails.mean,
        thumbnails.most);
}

std::map<std::string, double> gPeakMB;

void BM_FromBlocksAverages(benchmark::State& state) {
    const QByteArray& bytes = photo();
    bench::resetPeakResident();
    for (auto _ : state) {
        pictures::ImageReader reader(bytes, kRow);
        const QImage thumbnail = reader.read();
        if (thumbnail.isNull()) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(thumbnail);
    }
    gPeakMB["BM_FromBlocksAverages"] = bench::peakResidentMegabytes();
}

void BM_PlatformDecoder(benchmark::State& state) {
    QByteArray bytes = photo();
    bench::resetPeakResident();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(kRow);
        const QImage thumbnail = reader.read();
        if (thumbnail.isNull()) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(thumbnail);
    }
    gPeakMB["BM_PlatformDecoder"] = bench::peakResidentMegabytes();
}

BENCHMARK(BM_PlatformDecoder)->Unit(benchmark::kMillisecond)->Apply(bench::fastestOf<3>);
BENCHMARK(BM_FromBlocksAverages)->Unit(benchmark::kMillisecond)->Apply(bench::fastestOf<3>);

}  // namespace

int main(int argc, char** argv) {
    return bench::runOffscreen(argc, argv, [](const bench::FastestTimes& reporter) {
        const auto platform = reporter.seconds("BM_PlatformDecoder");
        const auto averages = reporter.seconds("BM_FromBlocksAverages");
        if (!platform || !averages) return;
        std::printf("\nA progressive 4,096 x 4,096 photo (%.0f KB) within 170 x 170:\n",
                    double(photo().size()) / 1024);
        std::printf("  the platform's decoder      %8.1f ms, peak %5.0f MB\n", *platform * 1e3,
                    gPeakMB["BM_PlatformDecoder"]);
        std::printf(
            "  from its blocks' averages   %8.1f ms, peak %5.0f MB, %.3f times the "
            "platform decoder's time\n",
            *averages * 1e3, gPeakMB["BM_FromBlocksAverages"], *averages / *platform);
        printColourFigures();
    });
}
