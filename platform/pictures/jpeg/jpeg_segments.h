#pragma once

#include <QByteArray>

namespace pictures {

// The segments of a JPEG that its decoders are given. The platform's decoder keeps every comment
// and every APP1 and APP2 segment it meets, each appended at the end of a list it walks from its
// start (a file of 80,000 empty comments, 321 KB, took 6 s), and reads the header again for each
// thing asked of it. Of them the app reads only the first APP1, where a camera's Exif segment
// records which way up the picture is: the others (comments, later APP1s such as XMP, the APP2s of
// a colour profile, which would only tag the pixels) never change a pixel, and are left out.
class JpegSegments {
public:
    // `data` without its comments, its APP1 segments after the first and its APP2 segments,
    // each with the fill bytes before its marker; the rest (the frame, the tables, the scans and
    // their data, the other APPn segments, anything after the end of picture or after a segment
    // longer than what is left) as it is, found in one pass over the markers. `data` itself,
    // shared, where there is nothing to leave out, or it is no JPEG.
    [[nodiscard]] static QByteArray kept(const QByteArray& data);
};

}  // namespace pictures
