#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QSize>

namespace standin {

// WebP files written chunk by chunk and bit by bit, for what a decoder must do beside the
// picture they declare: a lossless picture whose prefix codes come in many groups, which
// libwebp builds tables for before it reads a pixel; an animation whose canvas is far larger
// than its frames.
class WebpWriter {
public:
    // A black lossless picture of `size` (at most 16,384 a side) whose pixels name `groups`
    // groups of prefix codes (at most 65,536, and no more than its tiles of 4 x 4 pixels), each
    // group's five codes of one symbol, so that its pixels take no bits; with a colour cache of
    // `cacheBits` (0 for none, else 1 to 11), whose codes are as many symbols longer.
    [[nodiscard]] static QByteArray losslessWithGroups(QSize size, int groups, int cacheBits = 0);
    // The same groups in the alpha plane of a lossy picture of `size` (its lossy part black,
    // written by the platform's writer), compressed losslessly as alpha planes are.
    [[nodiscard]] static QByteArray alphaWithGroups(QSize size, int groups);
    // The still WebP `still` of `size` with a colour profile, Exif and XMP chunks of `bytesEach`
    // bytes of one letter each, as its extended header says.
    [[nodiscard]] static QByteArray withMetadata(const QByteArray& still, QSize size,
                                                 qsizetype bytesEach);
    // An animation on a canvas of `canvas`, its frames the still WebPs `frames` (each one
    // picture's file) at its corner, each shown 100 ms over what was there.
    [[nodiscard]] static QByteArray animation(QSize canvas, const QByteArrayList& frames);
};

}  // namespace standin
