// Every structure of every picture format whose count or size the bytes choose (the doors of
// bench/support/doors/), each at the worst file within its bound, written at about 100 KB and at
// about 1 MB, beside an honest picture of the same declared size (its twin). For each it prints
// a row of the table of docs/input-limits.md:
//  - the processor time of one decode on its thread (ImageReader, whole within the app's bound,
//    and as a list's thumbnail within 16 pixels), the hostile file's and its twin's, and their
//    difference, which is to stay under 200 ms;
//  - the process's peak resident memory while 8 decodes of the hostile file run at once (whole),
//    in a process of its own, which is to stay under 400 MB.
//   pictures_doors_bench [TEXT]    the doors whose format or structure holds TEXT (all without)
//   pictures_doors_bench --write FOLDER [TEXT]   writes their files there instead, hostile and
//                                  twin at each size, to weigh them with another build
// A row ends in "ok" or in what it is over.
#include "bench/support/doors/door.h"

#include "platform/pictures/decoding_budget.h"
#include "platform/pictures/image_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include <time.h>

namespace {

using bench::doors::Door;

constexpr qsizetype kSizes[] = {100 * 1024, 1024 * 1024};
constexpr int kAtOnce = 8;
constexpr double kMostMoreMilliseconds = 200;
constexpr double kMostPeakMegabytes = 400;

std::vector<Door> allDoors() {
    std::vector<Door> doors;
    for (auto&& format :
         {bench::doors::jpegDoors(), bench::doors::pngDoors(), bench::doors::gifDoors(),
          bench::doors::webpDoors(), bench::doors::tiffDoors(), bench::doors::bmpDoors(),
          bench::doors::iconDoors(), bench::doors::xbmDoors()}) {
        doors.insert(doors.end(), format.begin(), format.end());
    }
    return doors;
}

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What an animation's frames may hold decoded, as the app's animated images hold them
// (src/ui/image): the frames after it are not read.
constexpr qsizetype kLargestAnimationBytes = 40 * 1024 * 1024;

// Decodes `bytes` within `covered` (whole for none): the first frame, or, whole, the frames of
// an animation as the app holds them (a thumbnail shows the first frame).
void decode(const QByteArray& bytes, QSize covered, bool animation) {
    pictures::ImageReader reader(bytes, covered);
    if (!animation || !covered.isEmpty()) {
        (void)reader.read();
        return;
    }
    std::vector<QImage> frames;
    qsizetype held = 0;
    for (QImage frame = reader.read(); !frame.isNull() && held <= kLargestAnimationBytes;
         frame = reader.read()) {
        held += frame.sizeInBytes();
        frames.push_back(std::move(frame));
    }
}

// The least processor time of a few decodes.
double decodeMilliseconds(const QByteArray& bytes, QSize covered, bool animation) {
    double least = 1e12;
    for (int round = 0; round < 3; ++round) {
        const double start = threadMilliseconds();
        decode(bytes, covered, animation);
        const double spent = threadMilliseconds() - start;
        least = std::min(least, spent);
        // A slow decode is measured once: it is what the row shows.
        if (spent > 500) break;
    }
    return least;
}

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

// In a process of its own: decodes `bytes` whole on 8 threads at once, and prints the peak.
int printPeakOfEightAtOnce(const QByteArray& bytes, bool animation) {
    std::vector<std::thread> decodes;
    for (int started = 0; started < kAtOnce; ++started) {
        decodes.emplace_back([&bytes, animation] { decode(bytes, QSize(), animation); });
    }
    for (std::thread& decoding : decodes) decoding.join();
    std::printf("%.0f\n", peakMegabytes());
    return 0;
}

double peakOfEightAtOnce(int door, qsizetype bytes) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-of"), QString::number(door), QString::number(bytes)});
    if (!child.waitForFinished(600'000)) return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pictures::DecodingBudget::setAllocatorRule();
    const std::vector<Door> doors = allDoors();
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--peak-of")) {
        const Door& door = doors.at(std::size_t(arguments[2].toInt()));
        return printPeakOfEightAtOnce(door.hostile(arguments[3].toLongLong()), door.animation);
    }
    const bool writing = arguments.value(1) == QLatin1String("--write");
    const QString folder = writing ? arguments.value(2) : QString();
    const QString only = arguments.value(writing ? 3 : 1);
    if (!writing) {
        std::printf(
            "| format | structure | bound | enforced by | size | hostile whole / 16 px (ms) | "
            "twin whole / 16 px (ms) | peak of 8 at once (MB) | |\n"
            "|---|---|---|---|---|---|---|---|---|\n");
    }
    for (std::size_t index = 0; index < doors.size(); ++index) {
        const Door& door = doors[index];
        if (!only.isEmpty() && !QString::fromUtf8(door.format).contains(only) &&
            !QString::fromUtf8(door.structure).contains(only)) {
            continue;
        }
        for (const qsizetype size : kSizes) {
            const QByteArray hostile = door.hostile(size);
            const QByteArray twin = door.twin(hostile);
            if (writing) {
                const QString name = QStringLiteral("%1/%2-%3-%4k")
                                         .arg(folder, QString::fromUtf8(door.format).toLower())
                                         .arg(index)
                                         .arg(size / 1024);
                for (const auto& [file, bytes] :
                     {std::pair(name + ".hostile", hostile), std::pair(name + ".twin", twin)}) {
                    QFile out(file);
                    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                        return 1;
                    }
                }
                continue;
            }
            const double hostileWhole = decodeMilliseconds(hostile, QSize(), door.animation);
            const double hostileThumbnail =
                decodeMilliseconds(hostile, QSize(16, 16), door.animation);
            const double twinWhole = decodeMilliseconds(twin, QSize(), door.animation);
            const double twinThumbnail = decodeMilliseconds(twin, QSize(16, 16), door.animation);
            const double peak = peakOfEightAtOnce(int(index), size);
            QStringList over;
            if (hostileWhole - twinWhole > kMostMoreMilliseconds ||
                hostileThumbnail - twinThumbnail > kMostMoreMilliseconds) {
                over << QStringLiteral("CPU");
            }
            if (peak < 0 || peak > kMostPeakMegabytes) over << QStringLiteral("memory");
            std::printf("| %s | %s | %s | %s | %.0f KB | %.1f / %.1f | %.1f / %.1f | %.0f | %s |\n",
                        door.format, door.structure, door.bound, door.enforcedBy,
                        double(hostile.size()) / 1024, hostileWhole, hostileThumbnail, twinWhole,
                        twinThumbnail, peak,
                        over.isEmpty() ? "ok"
                                       : qPrintable(over.join(QStringLiteral(", ")) +
                                                    QStringLiteral(" over")));
            std::fflush(stdout);
        }
    }
    return 0;
}
