#pragma once

#include <QByteArray>

#include <cstdint>

namespace pictures {

// The tags of a TIFF that its decoder is given. libtiff reads every entry of a directory it is
// led to, and keeps a copy of the values of each, those of the tags it does not know among them
// (with a warning for each): 4,080 tags of 75,000 values each at one offset, a file of 349 KB,
// had 8 reads at once hold up to 1.3 GB. It copies each array a tag names however much longer
// than the picture needs it. The app shows the first picture of a file (the directories after it
// hold other pages), and needs of its directory only the tags that lay out and colour its pixels.
class TiffTags {
public:
    // The most samples a pixel may hold: the four colour samples of CMYK, the most any colour
    // model the decoder shows has, an alpha and more. Every sample of a pixel is decoded, shown
    // or not, and two bytes of a directory may name 65,535 of them.
    static constexpr int kMostSamples = 8;
    // The most strips or tiles a picture may be in: tiles of 16 x 16, the smallest, of the
    // largest picture (8,192 x 8,192), or a strip a row of a picture of up to as many rows. The
    // decoder holds an offset and a byte count of 8 bytes each for every piece, whatever the
    // file spends on them (a 20 MB file of 2,000,000 strips: 83 MB a read).
    static constexpr std::int64_t kMostPieces = 262'144;

    // `data` with a directory of its own for the decoder, put after its bytes, which the header
    // then names: of the first directory's entries, the first of each tag that lays out or colours
    // the picture (its size, samples, compression and their settings, strips or tiles, colour
    // model, palette, orientation, resolution), in the order the directory holds them; each with no
    // more values than the picture needs (a value a sample, a strip or tile, a palette's entries
    // for its depth), the values still where they lie; and no directory after it. Unknown tags,
    // texts, colour profiles, further directories and pictures are left out. `data` itself, shared,
    // where its first directory is such already, or it is no TIFF. Nothing where the picture could
    // only be decoded at a cost past what its size declares, or not as other TIFFs are: a
    // compression other than none, the fax codings, LZW, Deflate, PackBits and JPEG (old-style JPEG
    // among them, whose scans cannot be counted); more than kMostSamples samples a pixel, or than
    // kMostPieces strips or tiles; tiles whose sides are not multiples of 16, as the format
    // requires; strips or tiles compressed without their byte counts, or that lie past the bytes,
    // or whose bytes add up to more than the file (pieces that share their bytes, each decoded
    // over again); or no first directory within the bytes.
    [[nodiscard]] static QByteArray kept(const QByteArray& data);
};

}  // namespace pictures
