// Progressive JPEGs read at an eighth from their blocks (JpegEighth, the road the
// image reader takes for a progressive JPEG's thumbnail): any bytes give nothing or a picture,
// never a crash; bytes that it does not read give nothing; a picture is grey of 8 bits or
// opaque RGB32 of the frame's eighth, and reading the same bytes again gives the same pixels.
// As the image reader does before it reads, JPEGs of more scans or passes than it allows are
// left out (JpegScans); a frame's sides longer than 1,024 pixels are folded within them first,
// so that a run costs what a thumbnail's read costs rather than the most a frame may declare,
// which the image reader refuses.
#include "platform/pictures/jpeg/jpeg_eighth.h"
#include "fuzz/cpu_ceiling.h"
#include "platform/pictures/image_reader.h"
#include "platform/pictures/jpeg/jpeg_markers.h"
#include "platform/pictures/jpeg/jpeg_scans.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kMostSide = 1024;

// `bytes` with its first frame's sides folded within kMostSide; the frame's size.
QSize foldFrame(QByteArray& bytes) {
    QSize size;
    pictures::JpegMarkers::walk(bytes, [&](int marker, qsizetype segment, int length) {
        if (!pictures::JpegMarkers::isFrame(marker)) return marker != 0xda;
        if (length < 8) return false;
        for (const qsizetype at : {segment + 1, segment + 3}) {
            int side = pictures::JpegMarkers::wordAt(bytes, at);
            if (side > kMostSide) side = 1 + (side - 1) % kMostSide;
            bytes[at] = char(side >> 8);
            bytes[at + 1] = char(side & 0xff);
        }
        size = {pictures::JpegMarkers::wordAt(bytes, segment + 3),
                pictures::JpegMarkers::wordAt(bytes, segment + 1)};
        return false;
    });
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CpuCeiling ceiling("jpeg_eighth");
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QSize frame = foldFrame(bytes);
    const pictures::JpegScans scans = pictures::JpegScans::read(bytes);
    if (scans.count() > pictures::ImageReader::kMostJpegScans ||
        scans.passes() > pictures::ImageReader::kMostJpegPasses) {
        return 0;
    }
    const QImage eighth = pictures::JpegEighth::read(bytes);
    if (eighth.isNull()) return 0;
    if (!pictures::JpegEighth::reads(bytes) ||
        eighth.size() != pictures::JpegEighth::eighthOf(frame)) {
        std::abort();
    }
    if (eighth.format() != QImage::Format_Grayscale8 && eighth.format() != QImage::Format_RGB32) {
        std::abort();
    }
    if (pictures::JpegEighth::read(bytes) != eighth) std::abort();
    return 0;
}
