#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace pictures {

// Reads a progressive JPEG at an eighth of its size across and down from the DC coefficients
// of its blocks: a block's DC coefficient is its average, the pixel a decoder scaling by an
// eighth makes of it. The platform's decoder holds every coefficient of a progressive JPEG's
// whole picture until its last scan, whatever size it is asked for (192 MB for a photo of 8,192 x
// 8,192 pixels, a thumbnail's read as much as the whole's); this holds 2 bytes a block, reads the
// scans of DC coefficients and steps over the others by their markers. Colour at half the
// resolution of the brightness both ways (as cameras write it) the decoder brings into its
// eighth at 2 x 2 samples a block, the averages of the block's quarters, from the block's
// AC coefficients of odd frequencies as well: for such a component this reads its scans of AC
// coefficients too, in step block by block (a refinement needs to know which of a block's
// coefficients earlier scans made other than zero), and keeps of each block what its quarters
// differ by across, down and both ways (6 bytes more). A component coarser one way only gives
// its blocks' averages to the pixels they cover, as the decoder does at an eighth.
class JpegEighth {
public:
    // Whether this reads `data`, from its markers up to its first scan: a progressive JPEG of
    // Huffman codes and samples of 8 bits whose frame is grey, or brightness and two colours
    // as the decoder tells them (not RGB: an Adobe segment that says so, or no segment and the
    // components named R, G and B), each component's sampling a whole division of the largest.
    // The others (CMYK, RGB, 12 bits, arithmetic codes, sequential) are the platform
    // decoder's.
    [[nodiscard]] static bool reads(const QByteArray& data);
    // Whether a picture of `size` is made from what this reads of `data` as well as from the
    // platform decoder's eighth: reads() holds, and the decoder reads the picture at an eighth
    // (it is an eighth of the whole or smaller both ways; one of 8,191 x 3 within 16 x 1 the
    // decoder reads at three eighths). Where a colour component is coarser than the brightness
    // by four or more both ways (which the decoder brings in at 4 x 4 samples a block, where
    // this has 2 x 2), the picture must be smaller by half as much again.
    [[nodiscard]] static bool readsFor(const QByteArray& data, QSize size);
    // The picture at an eighth of its size, its sides rounded up: grey of 8 bits, or RGB32.
    // Null where reads() does not hold, or its tables, its scans' parameters or the
    // components they name are not what a decoder can read (as the platform's decoder gives no
    // picture for them). A scan's data reads as zero bits past its end (a marker, or the end of
    // the bytes where a download was cut off); the units after the one that ran past it are left
    // as they were, as the decoder leaves them: where no scan reached them, mid grey.
    [[nodiscard]] static QImage read(const QByteArray& data);
    // The size read() makes of a picture of `full` pixels.
    [[nodiscard]] static QSize eighthOf(QSize full) {
        return {(full.width() + 7) / 8, (full.height() + 7) / 8};
    }
    // The bytes read() holds beside the picture it makes of `data`: 2 bytes a block, and 6 more
    // a block of a component brought in from its quarters.
    [[nodiscard]] static std::int64_t heldBytes(const QByteArray& data);
};

}  // namespace pictures
