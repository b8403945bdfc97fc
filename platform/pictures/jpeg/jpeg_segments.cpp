#include "platform/pictures/jpeg/jpeg_segments.h"

#include "platform/pictures/jpeg/jpeg_markers.h"

#include <utility>
#include <vector>

namespace pictures {

namespace {

constexpr int kComment = 0xfe;
constexpr int kApp1 = 0xe1;
constexpr int kApp2 = 0xe2;

}  // namespace

QByteArray JpegSegments::kept(const QByteArray& data) {
    // The spans left out, from the first fill byte before a marker to the segment's end.
    std::vector<std::pair<qsizetype, qsizetype>> leftOut;
    bool firstApp1 = true;
    // The end of the segment before, whose last bytes may be 0xff too: what lies between it and
    // the next marker is fill bytes or a scan's data, which never ends in a lone 0xff.
    qsizetype lastEnd = 2;
    JpegMarkers::walk(data, [&](int marker, qsizetype segment, int length) {
        const bool app1 = marker == kApp1;
        const qsizetype end = segment - 2 + length;
        if (marker == kComment || marker == kApp2 || (app1 && !firstApp1)) {
            // The marker's two bytes and its length's two lie before the segment's first byte,
            // the fill bytes of 0xff before them.
            qsizetype from = segment - 4;
            while (from > lastEnd && quint8(data[from - 1]) == 0xff) --from;
            leftOut.emplace_back(from, end);
        }
        firstApp1 = firstApp1 && !app1;
        lastEnd = end;
        return true;
    });
    if (leftOut.empty()) return data;
    QByteArray kept;
    kept.reserve(data.size());
    qsizetype from = 0;
    for (const auto& [start, end] : leftOut) {
        kept.append(data.constData() + from, start - from);
        from = end;
    }
    kept.append(data.constData() + from, data.size() - from);
    return kept;
}

}  // namespace pictures
